// The colour console: a screen of cells with a cursor and one current attribute, written by the
// character rules of a PC text screen, with "|nn" colour codes read by WriteColoured.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"
#include "support/terminal.h"

// Bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using TextAttribute = std::uint8_t;

struct Console {
    Terminal* terminal = nullptr;
    int width = 80;
    int height = 25;
    int row = 0;     // from 0, top line
    int column = 0;  // from 0, left edge
    TextAttribute attribute = 7;
};

void InitConsole(Console& console, Terminal& terminal);
void ClearScreen(Console& console);
void WriteColoured(Console& console, const CountedString& text);
void WritePlain(Console& console, const CountedString& text);
void EndLine(Console& console);
// Every operation puts its characters on the screen before it returns; this hands over whatever
// a terminal might still hold, before a report on standard error follows.
void FlushConsole(Console& console);
void SetTextColour(Console& console, std::uint8_t colour);
// The attribute after a colour code of that value: the background kept, the value's low four
// bits as the foreground, blink for values above 15.
TextAttribute WithTextColour(TextAttribute attribute, std::uint8_t colour);
// The number written in at most two characters, or 0 when they hold none.
std::int32_t ColourCodeValue(std::string_view text);
// Where the text goes on after the colour code whose bar is at the position: the bar hides itself
// and the two characters after it, but a bar among those two is a code of its own.
std::size_t AfterColourCode(std::string_view text, std::size_t bar);
