// The DOS and BIOS calls as the DOS files make them: the registers in and out, and the carry flag,
// which DOS sets on failure with the DOS error number in AX. The program is one segment, so an
// object's address is its offset in DS, as DOS takes it in DX, SI or DI.
#pragma once

#include <cstdint>

struct DosRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
};

// The software interrupt with the registers, for the calls that report failure in the carry
// flag; false where it is set.
template <std::uint8_t kInterrupt>
inline bool CarryCall(DosRegisters& r) {
    std::uint8_t failed = 0;
    asm volatile("int %[number]\n\tsetc %[failed]"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), [failed] "=m"(failed)
                 : [number] "i"(kInterrupt)
                 : "cc", "memory");
    return failed == 0;
}

// INT 21h; false where DOS reports a failure.
inline bool DosCall(DosRegisters& r) { return CarryCall<0x21>(r); }

// INT 10h, the video BIOS. Some BIOSes change BP in their scrolling calls: it is kept here.
inline void VideoCall(DosRegisters& r) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
                 :
                 : "cc", "memory");
}

// INT 16h, the keyboard BIOS.
inline void KeyboardCall(DosRegisters& r) {
    asm volatile("int $0x16" : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "cc", "memory");
}

// The key first in the keyboard's buffer, left there; false when none waits.
inline bool KeyWaiting(std::uint16_t& key) {
    std::uint8_t none = 0;
    key = 0x0100;
    asm volatile("int $0x16\n\tsetz %[none]" : "+a"(key), [none] "=m"(none) : : "cc", "memory");
    return none == 0;
}

// INT 15h; false where the BIOS reports a failure or has no such function.
inline bool SystemServiceCall(DosRegisters& r) { return CarryCall<0x15>(r); }

inline std::uint16_t Near(const void* object) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(object));
}

// A byte of memory outside the program's segment, through FS, which compiled code never uses.
inline std::uint8_t FarByte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value = 0;
    asm volatile("movw %[segment], %%fs\n\tmovb %%fs:(%%bx), %[value]"
                 : [value] "=q"(value)
                 : [segment] "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

// The BIOS data area at 0040:0000.
inline std::uint8_t BiosDataByte(std::uint16_t offset) { return FarByte(0x40, offset); }

// The program's own segment (CS = DS = ES = SS in a .COM).
inline std::uint16_t OwnSegment() {
    std::uint16_t segment = 0;
    asm volatile("movw %%ds, %[segment]" : [segment] "=r"(segment));
    return segment;
}

// INT 21h 3Fh into memory at segment:0000, outside the program's segment; false where DOS reports
// a failure (its number in got).
inline bool ReadIntoSegment(std::uint16_t segment, std::uint16_t handle, std::uint16_t count, std::uint16_t& got) {
    std::uint8_t failed = 0;
    std::uint16_t ax = 0x3F00;
    asm volatile("pushw %%ds\n\tmovw %[segment], %%ds\n\tint $0x21\n\tpopw %%ds\n\tsetc %[failed]"
                 : "+a"(ax), [failed] "=m"(failed)
                 : [segment] "S"(segment), "b"(handle), "c"(count), "d"(0)
                 : "cc", "memory");
    got = ax;
    return failed == 0;
}

// Copies bytes from segment:from into the program's own memory, four bytes a step.
inline void CopyFromSegment(void* to, std::uint16_t segment, std::uint16_t from, std::uint16_t count) {
    std::uint32_t steps = count >> 2;
    std::uint32_t source = from;
    asm volatile("pushw %%ds\n\tmovw %[segment], %%ds\n\trep movsl\n\tmovl %[rest], %%ecx\n\trep movsb\n\tpopw %%ds"
                 : "+D"(to), "+S"(source), "+c"(steps)
                 : [segment] "a"(segment), [rest] "b"(static_cast<std::uint32_t>(count & 3))
                 : "memory");
}
