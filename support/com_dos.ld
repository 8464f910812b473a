/* A .COM program: the file is the image DOS loads at offset 0x100 of one 64 KB segment, in which
   code, data, zero-filled storage and the stack all live (CS = DS = ES = SS). The start-up code
   comes first, as DOS starts the program at 0x100; the zero-filled storage follows the file and
   is cleared by the start-up code; the stack grows down from the top of the segment. The link
   writes the flat image (--oformat binary). */
ENTRY(_start)

/* The least room left for the stack between the zero-filled storage and the top of the segment. */
__stack_reserve = 0x3000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Constructors of static objects: the start-up code runs none, so there must be none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __file_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    __stack_limit = __bss_end + __stack_reserve;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor at start-up")
ASSERT(__file_end - 0x100 <= 65280, "the program is larger than a .COM file may be")
ASSERT(__stack_limit <= 0xFFFE, "code, data and stack do not fit one segment")
