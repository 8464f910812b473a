// A byte string of 0 to 255 characters held in fixed storage: one length byte, then the
// characters. Every join keeps the first 255 characters; nothing here allocates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

inline constexpr int kMaxLength = 255;

struct CountedString {
    std::uint8_t length = 0;
    char text[kMaxLength] = {};

    constexpr std::string_view View() const { return {text, length}; }
    constexpr bool operator==(const CountedString& other) const { return View() == other.View(); }
};

// The part of s from pos on, at most n characters; never more than s holds. (The library's own
// substr can throw, which would bring the whole exception runtime into the program.)
constexpr std::string_view Slice(std::string_view s, std::size_t pos, std::size_t n = std::string_view::npos) {
    if (pos > s.size()) pos = s.size();
    if (n > s.size() - pos) n = s.size() - pos;
    return std::string_view(s.data() + pos, n);
}

static_assert(sizeof(CountedString) == 1 + kMaxLength, "stored as a length byte and characters");

// The bytes of the stored form: the length byte, then the characters.
inline const unsigned char* StoredForm(const CountedString& s) {
    return reinterpret_cast<const unsigned char*>(&s);
}

// The text cut to its first 255 characters.
constexpr CountedString Text(std::string_view s) {
    CountedString out;
    const std::size_t n = s.size() < kMaxLength ? s.size() : kMaxLength;
    for (std::size_t i = 0; i < n; ++i) out.text[i] = s[i];
    out.length = static_cast<std::uint8_t>(n);
    return out;
}

// Appends b to a, keeping the first 255 characters of the whole.
constexpr void Append(CountedString& a, std::string_view b) {
    std::size_t n = a.length;
    for (std::size_t i = 0; i < b.size() && n < kMaxLength; ++i) a.text[n++] = b[i];
    a.length = static_cast<std::uint8_t>(n);
}

constexpr CountedString Join(std::initializer_list<std::string_view> pieces) {
    CountedString out;
    for (std::string_view piece : pieces) Append(out, piece);
    return out;
}

// Joins the pieces only when the whole fits: a name cut at 255 characters would name another
// file, so a caller building a name must never use a cut one.
// Written in place, with no string cleared or copied whole (on DOS each costs hundreds of
// instructions): the first piece may be out's own text, which then stays where it is; no later
// piece may be.
constexpr bool JoinWhole(CountedString& out, std::initializer_list<std::string_view> pieces) {
    std::size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    if (total > kMaxLength) return false;
    std::size_t n = 0;
    for (std::string_view piece : pieces) {
        if (n == 0 && piece.data() == out.text) {
            n = piece.size();
            continue;
        }
        for (char c : piece) out.text[n++] = c;
    }
    out.length = static_cast<std::uint8_t>(n);
    return true;
}

// Puts a NUL after the characters where there is room, so that the file layer can hand the text
// to the system as it stands. The stored form does not change.
constexpr void EndedForSystem(CountedString& s) {
    if (s.length < kMaxLength) s.text[s.length] = '\0';
}

// The k characters from position i on (positions count from 1), or fewer where s ends sooner.
constexpr CountedString Copy(const CountedString& s, int i, int k) {
    if (i < 1) i = 1;
    if (k < 0) k = 0;
    return Text(Slice(s.View(), static_cast<std::size_t>(i - 1), static_cast<std::size_t>(k)));
}

// s without the k characters from position i on.
constexpr CountedString Delete(const CountedString& s, int i, int k) {
    if (k <= 0) return s;
    CountedString out = Copy(s, 1, i - 1);
    Append(out, Copy(s, i + k, kMaxLength).View());
    return out;
}

// "-" for a negative n, then the digits of its magnitude without leading zeros.
constexpr CountedString DecimalText(std::int64_t n) {
    char digits[24] = {};
    int count = 0;
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // The digits above 32 bits in 64-bit steps, the rest in 32-bit ones: where the processor has
    // no 64-bit division (the DOS build), each 64-bit step is a long loop of its own.
    while (magnitude > 0xFFFFFFFFu) {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    auto rest = static_cast<std::uint32_t>(magnitude);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    CountedString out;
    if (n < 0) Append(out, "-");
    while (count > 0) Append(out, std::string_view(&digits[--count], 1));
    return out;
}
