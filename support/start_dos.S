// The start of a .COM program. DOS has loaded the file at CS:0100h with DS, ES and SS equal to
// CS and the stack at the top of the program's memory; the code after this is 32-bit code
// (clang -m16) that uses 32-bit registers and returns with a 32-bit return address.
        .code16
        .section .text.start,"ax"
        .globl _start
_start:
        cld
        // Room for the stack above the zero-filled storage: where DOS gave less memory than the
        // segment, SP sits lower, and the program cannot run.
        movw %sp, %ax
        cmpw $__stack_limit, %ax
        jb no_memory
        movzwl %sp, %esp            // addresses are 32-bit: the upper half must be 0
        // DOS loads only the file: the zero-filled storage is cleared here, four bytes a step.
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        movw %cx, %dx
        shrw $2, %cx
        xorl %eax, %eax
        rep stosl
        movw %dx, %cx
        andw $3, %cx
        rep stosb
        calll DosCommandWords       // the words of the command tail: their count in EAX
        pushl $DosArguments
        pushl %eax
        calll main                  // int main(int, char**)
        movb $0x4C, %ah             // the exit status in AL
        int $0x21
no_memory:
        movw $not_enough_memory, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4C08, %ax           // DOS error 8: insufficient memory
        int $0x21
not_enough_memory:
        .ascii "Not enough memory\r\n$"

// INT 23h, Ctrl-C or Ctrl-Break: noted as a request to end, and DOS goes on with the call it was
// in. DS may be anything here; the flag is reached through CS.
        .globl DosBreakHandler
DosBreakHandler:
        movb $1, %cs:DosBreakRequested
        iret

// INT 24h, a critical error (a drive not ready, a write-protected disk): the call fails with
// its error number instead of asking "Abort, Retry, Fail?" on the screen.
        .globl DosCriticalErrorHandler
DosCriticalErrorHandler:
        movb $3, %al
        iret

        .section .bss
        .globl DosBreakRequested
DosBreakRequested:
        .byte 0
