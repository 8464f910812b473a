// Code page 437, the character set of a PC text screen, as Unicode: every back end that draws on
// a screen of another character set shows the same glyphs.
#pragma once

#include <cstdint>

char32_t Cp437Glyph(std::uint8_t byte);
// The glyph of the byte in UTF-8, in 1 to 3 bytes; gives how many.
int Cp437ToUtf8(std::uint8_t byte, char out[3]);

// Whether the locale's character set is code page 437 (LC_ALL, LC_CTYPE or LANG naming IBM437,
// CP437 or 437): then the glyphs go out as their own bytes. Under any other character set, the C
// locale included, they go out in UTF-8, as nearly every terminal of today expects.
bool LocaleIsCp437();
