// The code page 437 glyphs held against the system's own table: iconv's CP437 on POSIX, and on
// Windows the code page with its glyphs for the control bytes (MB_USEGLYPHCHARS).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/cp437.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// The system's character for the byte, or 0 where it has none to give.
char32_t Reference(std::uint8_t byte) {
#ifdef _WIN32
    const char in = static_cast<char>(byte);
    wchar_t out[2] = {};
    if (MultiByteToWideChar(437, MB_USEGLYPHCHARS, &in, 1, out, 2) != 1) return 0;
    return out[0];
#else
    static const iconv_t convert = iconv_open("UTF-32LE", "CP437");
    if (convert == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* from = &in;
    char* to = reinterpret_cast<char*>(out);
    std::size_t left = 1, room = sizeof out;
    if (iconv(convert, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || room != 0) return 0;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
#endif
}

// The bytes the system's table gives as themselves where a PC screen shows a glyph: the control
// bytes and DEL (on POSIX), and 0x00, which a PC screen shows as a blank.
bool GlyphOfItsOwn(std::uint8_t byte) {
#ifdef _WIN32
    return byte == 0;
#else
    return byte < 0x20 || byte == 0x7F;
#endif
}

TEST(CodePage437, GlyphsAreTheSystemsOwn) {
    int compared = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (GlyphOfItsOwn(byte)) continue;
        const char32_t reference = Reference(byte);
        ASSERT_NE(reference, 0u) << "the system gives no character for byte " << b;
        EXPECT_EQ(static_cast<std::uint32_t>(Cp437Glyph(byte)), static_cast<std::uint32_t>(reference)) << "byte " << b;
        ++compared;
    }
#ifdef _WIN32
    EXPECT_EQ(compared, 255);
#else
    EXPECT_EQ(compared, 223);
#endif
    EXPECT_EQ(Cp437Glyph(0), U' ');
}

// The UTF-8 form is the glyph's own, in one to three bytes.
TEST(CodePage437, Utf8FormOfEveryGlyph) {
    for (int b = 0; b < 256; ++b) {
        char out[3] = {};
        const int n = Cp437ToUtf8(static_cast<std::uint8_t>(b), out);
        const char32_t c = Cp437Glyph(static_cast<std::uint8_t>(b));
        char32_t decoded = 0;
        if (n == 1) decoded = static_cast<unsigned char>(out[0]);
        if (n == 2) decoded = (static_cast<char32_t>(out[0] & 0x1F) << 6) | (out[1] & 0x3F);
        if (n == 3) decoded = (static_cast<char32_t>(out[0] & 0x0F) << 12) | (static_cast<char32_t>(out[1] & 0x3F) << 6) | (out[2] & 0x3F);
        EXPECT_EQ(decoded, c) << "byte " << b;
        EXPECT_EQ(n, c < 0x80 ? 1 : c < 0x800 ? 2 : 3) << "byte " << b;
    }
}

}  // namespace
