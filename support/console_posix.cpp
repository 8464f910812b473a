// The console on a POSIX terminal: ANSI/VT sequences on the controlling terminal, never on
// standard output. A whole run's drawing is gathered and handed over in as few writes as fit.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/terminal.h"

namespace {

// Code page 437 glyphs; 0x00 shows as a space.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// PC colour order (blue is 1, red is 4) to ANSI order (red is 1, blue is 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class VtTerminal final : public Terminal {
public:
    VtTerminal() {
        fd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        // Started in the background of a terminal that stops background writers, the run would
        // stop at its first drawing and never end.
        if (fd_ >= 0) std::signal(SIGTTOU, SIG_IGN);
    }

    void Size(int& columns, int& rows) override {
        winsize size{};
        if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0) {
            columns = size.ws_col;
            rows = size.ws_row;
        }
        // The console takes a standard text screen where the terminal reports no size.
        width_ = columns > 0 ? columns : 80;
        rows_ = rows > 0 ? rows : 25;
    }

    // A VT cannot report the cell under its cursor: light grey on black.
    std::uint8_t AttributeAtCursor() override { return 7; }

    void GetCursor(int& row, int& column) override {
        row = 0;
        column = 0;
    }

    void SetCursor(int row, int column, std::uint8_t attribute) override {
        MoveTo(row, column);
        Pen(attribute);
    }

    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars,
              int count) override {
        MoveTo(row, column);
        Pen(attribute);
        for (int i = 0; i < count; ++i) Glyph(kGlyphs[chars[i]]);
        column_ += count;
        // At the right edge the terminal waits to wrap; only a fresh position is certain.
        if (column_ >= width_) row_ = -1;
    }

    void ScrollUp(int lines, std::uint8_t attribute) override {
        // Freed cells take the pen's background, so the pen comes first. Line feeds on the bottom
        // row scroll on every VT, the Linux console included, and keep the lines in the history.
        Pen(attribute);
        if (lines >= rows_) {
            Put("\x1b[2J");
        } else {
            MoveTo(rows_ - 1, 0);
            for (int i = 0; i < lines; ++i) Put("\n");
        }
        row_ = -1;
    }

    void Bell() override { Put("\a"); }

    // Console output never fails: what the terminal refuses is dropped.
    void Flush() override {
        int done = 0;
        while (done < used_) {
            const ssize_t n = write(fd_, buffer_ + done, static_cast<std::size_t>(used_ - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<int>(n);
        }
        used_ = 0;
    }

private:
    static int Decimal(char* out, int value) {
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
    static int Format(char* out, const char* prefix, int value, char close) {
        int n = 0;
        for (const char* p = prefix; *p; ++p) out[n++] = *p;
        n += Decimal(out + n, value);
        out[n++] = close;
        return n;
    }

    void MoveTo(int row, int column) {
        if (row == row_ && column == column_) return;
        char sequence[32];
        int n = Format(sequence, "\x1b[", row + 1, ';');
        n += Format(sequence + n, "", column + 1, 'H');
        Put(sequence, n);
        row_ = row;
        column_ = column;
    }

    // Always from a reset pen, so that no brightness or blink carries over.
    void Pen(std::uint8_t attribute) {
        if (attribute == pen_) return;
        const int fg = attribute & 0x0F;
        const int bg = (attribute >> 4) & 0x07;
        char sequence[24];
        int n = Format(sequence, "\x1b[0;", (fg < 8 ? 30 : 90) + kAnsiColour[fg & 7], ';');
        n += Format(sequence + n, "", 40 + kAnsiColour[bg], (attribute & 0x80) ? ';' : 'm');
        if (attribute & 0x80) n += Format(sequence + n, "", 5, 'm');
        Put(sequence, n);
        pen_ = attribute;
    }

    void Glyph(char32_t c) {
        char utf8[4];
        int n = 0;
        if (c < 0x80) {
            utf8[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
            utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
            utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        Put(utf8, n);
    }

    void Put(const char* bytes) { Put(bytes, static_cast<int>(std::strlen(bytes))); }

    void Put(const char* bytes, int count) {
        if (fd_ < 0) return;
        if (used_ + count > static_cast<int>(sizeof buffer_)) Flush();
        std::memcpy(buffer_ + used_, bytes, static_cast<std::size_t>(count));
        used_ += count;
    }

    int fd_ = -1;
    int width_ = 80;
    int rows_ = 25;
    int row_ = -1;  // where the terminal's cursor stands; -1 when unknown
    int column_ = -1;
    int pen_ = -1;  // the attribute last set on the terminal; -1 before the first
    char buffer_[4096];
    int used_ = 0;
};

}  // namespace

Terminal& SystemTerminal() {
    static VtTerminal terminal;
    return terminal;
}
