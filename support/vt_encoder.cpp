#include "support/vt_encoder.h"

#include <cstring>

#include "support/cp437.h"

namespace {

// PC colour order (blue is 1, red is 4) to ANSI order (red is 1, blue is 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Decimal(char* out, int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// The prefix, the value's digits, then the closing character.
int Format(char* out, const char* prefix, int value, char close) {
    int n = 0;
    for (const char* p = prefix; *p; ++p) out[n++] = *p;
    n += Decimal(out + n, value);
    out[n++] = close;
    return n;
}

// The SGR sequence that sets the attribute, always from a reset pen, so that no brightness or
// blink carries over; gives its length.
int PenSequence(char* out, std::uint8_t attribute) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    int n = Format(out, "\x1b[0;", (fg < 8 ? 30 : 90) + kAnsiColour[fg & 7], ';');
    n += Format(out + n, "", 40 + kAnsiColour[bg], blink ? ';' : 'm');
    if (blink) n += Format(out + n, "", 5, 'm');
    return n;
}

// The glyph of the byte as the terminal's character set takes it.
int Glyph(char* out, std::uint8_t byte, bool cp437) {
    if (!cp437) return Cp437ToUtf8(byte, out);
    out[0] = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F) ? '?' : static_cast<char>(byte);
    return 1;
}

}  // namespace

void VtEncoder::Resize(int columns, int rows) {
    width_ = columns;
    rows_ = rows;
}

void VtEncoder::SetCursor(int row, int column, std::uint8_t) {
    MoveTo(row, column);
    // The terminal's own colours between two operations and after the program; the next drawing
    // sets its pen again.
    if (pen_ >= 0) Put("\x1b[0m", 4);
    pen_ = -1;
}

void VtEncoder::Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars,
                     int count) {
    MoveTo(row, column);
    Pen(attribute);
    for (int i = 0; i < count; ++i) {
        char glyph[3];
        Put(glyph, Glyph(glyph, chars[i], cp437_));
    }
    column_ += count;
    // At the right edge the terminal waits to wrap; only a fresh position is certain.
    if (column_ >= width_) row_ = -1;
}

void VtEncoder::ScrollUp(int lines, std::uint8_t attribute) {
    // Freed cells take the pen's background, so the pen comes first. Line feeds on the bottom row
    // scroll on every VT, the Linux console included, and keep the lines in the history.
    Pen(attribute);
    if (lines >= rows_) {
        Put("\x1b[2J", 4);
    } else {
        MoveTo(rows_ - 1, 0);
        for (int i = 0; i < lines; ++i) Put("\n", 1);
    }
    row_ = -1;
}

void VtEncoder::Bell() { Put("\a", 1); }

void SinkBuffer::Put(const char* bytes, int count) {
    if (used_ + count > static_cast<int>(sizeof buffer_)) Flush();
    std::memcpy(buffer_ + used_, bytes, static_cast<std::size_t>(count));
    used_ += count;
}

void SinkBuffer::Flush() {
    if (used_ > 0) sink_.Write(buffer_, used_);
    used_ = 0;
}

void VtEncoder::Flush() { out_.Flush(); }

void VtEncoder::MoveTo(int row, int column) {
    if (row == row_ && column == column_) return;
    char sequence[32];
    int n = Format(sequence, "\x1b[", row + 1, ';');
    n += Format(sequence + n, "", column + 1, 'H');
    Put(sequence, n);
    row_ = row;
    column_ = column;
}

void VtEncoder::Pen(std::uint8_t attribute) {
    if (attribute == pen_) return;
    char sequence[24];
    Put(sequence, PenSequence(sequence, attribute));
    pen_ = attribute;
}

void VtEncoder::Put(const char* bytes, int count) { out_.Put(bytes, count); }

void VtStream::Write(std::uint8_t attribute, const std::uint8_t* chars, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = chars[i];
        if (attribute != pen_) {
            char sequence[24];
            Put(sequence, PenSequence(sequence, attribute));
            pen_ = attribute;
        }
        char glyph[3];
        Put(glyph, Glyph(glyph, byte, cp437_));
    }
}

void VtStream::LineEnd() {
    OwnColours();
    Put("\r\n", 2);
}

void VtStream::Finish() {
    OwnColours();
    Flush();
}

void VtStream::Flush() { out_.Flush(); }

void VtStream::OwnColours() {
    if (pen_ < 0) return;
    Put("\x1b[0m", 4);
    pen_ = -1;
}

void VtStream::Put(const char* bytes, int count) { out_.Put(bytes, count); }
