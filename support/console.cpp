/*
 * Turns counted strings into drawing and cursor calls on a Terminal, with the cursor and current
 * attribute kept in the Console the caller passes. Text goes through Put, which obeys four control
 * bytes, wraps at the right edge and scrolls at the bottom; the writing calls then end in
 * ReportCursor, which places the terminal's cursor and flushes. WriteColoured cuts its text at the
 * bars and changes the attribute between the pieces. InitConsole has to come first, since the
 * drawing calls use the terminal pointer without a check.
 */
#include "support/console.h"

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr char kBar = '|';

constexpr bool Interpreted(std::uint8_t byte) {
    return byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn;
}

void LineFeed(Console& c) {
    if (c.row + 1 < c.height) {
        ++c.row;
    } else {
        c.terminal->ScrollUp(1, c.attribute);
    }
}

// The character rules, without the final cursor report.
void Put(Console& c, const std::uint8_t* bytes, int count) {
    int i = 0;
    while (i < count) {
        const std::uint8_t byte = bytes[i];
        if (Interpreted(byte)) {
            if (byte == kCarriageReturn) c.column = 0;
            if (byte == kLineFeed) LineFeed(c);
            if (byte == kBackspace && c.column > 0) --c.column;
            if (byte == kBell) c.terminal->Bell();
            ++i;
            continue;
        }
        // Runs of drawable bytes on one row go to the terminal in one piece.
        int run = 1;
        while (i + run < count && run < c.width - c.column && !Interpreted(bytes[i + run])) ++run;
        // A run has at least one byte and stops at the right edge: five letters from column 78 of
        // 80 go out as two here and three on the next row.
        c.terminal->Draw(c.row, c.column, c.attribute, bytes + i, run);
        c.column += run;
        i += run;
        // Wrapping at once keeps the column below the width, so a CR LF after an exactly full row
        // leaves a blank row.
        if (c.column == c.width) {
            c.column = 0;
            LineFeed(c);
        }
    }
}

void Put(Console& c, std::string_view text) {
    Put(c, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// Ends every console operation: when it returns, its characters are on the screen.
void ReportCursor(Console& c) {
    c.terminal->SetCursor(c.row, c.column, c.attribute);
    c.terminal->Flush();
}

int DigitValue(char ch, bool hex) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (hex && ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (hex && ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

}  // namespace

void InitConsole(Console& c, Terminal& terminal) {
    c.terminal = &terminal;
    int columns = 0;
    int rows = 0;
    terminal.Size(columns, rows);
    c.width = columns > 0 ? columns : 80;
    c.height = rows > 0 ? rows : 25;
    terminal.GetCursor(c.row, c.column);
    c.attribute = terminal.AttributeAtCursor() & 0x7F;
}

void ClearScreen(Console& c) {
    c.terminal->ScrollUp(c.height, c.attribute);
    c.row = 0;
    c.column = 0;
    ReportCursor(c);
}

void WritePlain(Console& c, const CountedString& text) {
    Put(c, text.View());
    ReportCursor(c);
}

void EndLine(Console& c) {
    Put(c, "\r\n");
    ReportCursor(c);
}

void FlushConsole(Console& c) { c.terminal->Flush(); }

void SetTextColour(Console& c, std::uint8_t colour) { c.attribute = WithTextColour(c.attribute, colour); }

TextAttribute WithTextColour(TextAttribute attribute, std::uint8_t colour) {
    // Colour 20 becomes 4 with the blink bit, 0x84; on attribute 0x17 the result is 0x94.
    if (colour > 15) colour = static_cast<std::uint8_t>((colour & 15) | 0x80);
    return static_cast<TextAttribute>((attribute & 0x70) | colour);
}

void WriteColoured(Console& c, const CountedString& text) {
    const std::string_view s = text.View();
    std::size_t shownFrom = 0;  // start of the run of shown characters not yet drawn
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == kBar) {
            // The text before the bar still belongs to the old colour, so it must be drawn before
            // the attribute changes.
            Put(c, Slice(s, shownFrom, i - shownFrom));
            // The slice may take in a second bar, which is no digit: in "|1|14" the first code
            // counts as 0, and the second bar then sets 14.
            SetTextColour(c, static_cast<std::uint8_t>(ColourCodeValue(Slice(s, i + 1, 2))));
            i = shownFrom = AfterColourCode(s, i);
            continue;
        }
        ++i;
    }
    Put(c, Slice(s, shownFrom));
    ReportCursor(c);
}

std::size_t AfterColourCode(std::string_view text, std::size_t bar) {
    std::size_t next = bar + 1;
    while (next < text.size() && next <= bar + 2 && text[next] != kBar) ++next;
    return next;
}

// Accepts leading spaces, a sign and "$" for hexadecimal, but nothing after the digits: "$F" gives
// 15, "-1" gives -1, and "7 " gives 0.
std::int32_t ColourCodeValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        if (++i == text.size()) return 0;
    }
    const bool hex = text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return 0;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0) return 0;
        value = value * (hex ? 16 : 10) + digit;
    }
    return negative ? -value : value;
}
