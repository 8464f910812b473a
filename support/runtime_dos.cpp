// The few functions of a C library and of the compiler's own runtime that compiled code calls by
// itself (copies and clears of objects, searches in strings, 64-bit division), on DOS where no
// library is linked. Copies and clears are string instructions, four bytes a step and the rest
// one at a time (each step costs an emulator such as DOSBox as much as an instruction): a loop
// written here could be turned by the compiler into a call of the very function.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    void* to = destination;
    std::size_t steps = count >> 2;
    asm volatile("rep movsl" : "+D"(to), "+S"(source), "+c"(steps) : : "memory");
    steps = count & 3;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(steps) : : "memory");
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    void* to = destination;
    const std::uint32_t byte = static_cast<std::uint8_t>(value);
    const std::uint32_t four = byte * 0x01010101u;
    std::size_t steps = count >> 2;
    asm volatile("rep stosl" : "+D"(to), "+c"(steps) : "a"(four) : "memory");
    steps = count & 3;
    asm volatile("rep stosb" : "+D"(to), "+c"(steps) : "a"(four) : "memory");
    return destination;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

const void* memchr(const void* bytes, int value, std::size_t count) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (b[i] == static_cast<unsigned char>(value)) return b + i;
    }
    return nullptr;
}

// A string instruction too: one step a character.
std::size_t strlen(const char* text) {
    const char* at = text;
    std::uint32_t left = 0xFFFF;
    asm volatile("repne scasb" : "+D"(at), "+c"(left) : "a"(0) : "cc", "memory");
    return static_cast<std::size_t>(at - text - 1);
}

// The 64-bit unsigned division of the decimal texts, which the processor cannot do in one step:
// bit by bit. (A missing function here shows as an undefined symbol at the link.)
std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor) {
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = rest << 1 | (dividend >> bit & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= std::uint64_t{1} << bit;
        }
    }
    return quotient;
}

// A call of a pure virtual function cannot happen in this program; it would end it.
[[noreturn]] void __cxa_pure_virtual() {
    asm volatile("movw $0x4CFF, %%ax\n\tint $0x21" : : : "ax");
    __builtin_unreachable();
}

}  // extern "C"
