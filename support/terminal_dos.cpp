// The terminal on DOS: the PC text screen itself, through the video BIOS, so that it works in
// every text mode and page, on every adapter, and under DESQview, Windows and the emulators,
// which all watch the BIOS. Bytes are drawn as the screen's own code page 437 glyphs.
#include "support/syscalls_dos.h"
#include "support/terminal.h"

namespace {

std::uint16_t Position(int row, int column) {
    return static_cast<std::uint16_t>((row & 0xFF) << 8 | (column & 0xFF));
}

class PcScreen final : public Terminal {
public:
    void Size(int& columns, int& rows) override {
        DosRegisters r;
        r.ax = 0x0F00;  // the mode, the columns and the active page
        VideoCall(r);
        columns_ = r.ax >> 8;
        page_ = static_cast<std::uint8_t>(r.bx >> 8);
        // The rows less one, where the BIOS keeps them (EGA and later); 25 before.
        const std::uint8_t lastRow = BiosDataByte(0x84);
        rows_ = lastRow != 0 ? lastRow + 1 : 25;
        columns = columns_;
        rows = rows_;
    }

    std::uint8_t AttributeAtCursor() override {
        DosRegisters r;
        r.ax = 0x0800;
        r.bx = Page();
        VideoCall(r);
        return static_cast<std::uint8_t>(r.ax >> 8);
    }

    void GetCursor(int& row, int& column) override {
        DosRegisters r;
        r.ax = 0x0300;
        r.bx = Page();
        VideoCall(r);
        row = r.dx >> 8;
        column = r.dx & 0xFF;
    }

    // What follows the program takes the attributes of the cells it lands on: there is no pen.
    void SetCursor(int row, int column, std::uint8_t /*attribute*/) override { MoveCursor(row, column); }

    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars, int count) override {
        // Each run of one character in one call: the rule line is one.
        for (int i = 0; i < count;) {
            int run = 1;
            while (i + run < count && chars[i + run] == chars[i]) ++run;
            MoveCursor(row, column + i);
            DosRegisters r;
            r.ax = static_cast<std::uint16_t>(0x0900 | chars[i]);
            r.bx = static_cast<std::uint16_t>(Page() | attribute);
            r.cx = static_cast<std::uint16_t>(run);
            VideoCall(r);
            i += run;
        }
    }

    void ScrollUp(int lines, std::uint8_t attribute) override {
        DosRegisters r;
        // 0 lines clears the whole window.
        r.ax = static_cast<std::uint16_t>(0x0600 | (lines >= rows_ ? 0 : lines));
        r.bx = static_cast<std::uint16_t>(attribute << 8);
        r.cx = 0;
        r.dx = Position(rows_ - 1, columns_ - 1);
        VideoCall(r);
    }

    void Bell() override {
        DosRegisters r;
        r.ax = 0x0E07;  // the teletype's bell moves no cursor
        r.bx = Page();
        VideoCall(r);
    }

    // Every BIOS call above is on the screen when it returns.
    void Flush() override {}

private:
    std::uint16_t Page() const { return static_cast<std::uint16_t>(page_ << 8); }

    void MoveCursor(int row, int column) {
        DosRegisters r;
        r.ax = 0x0200;
        r.bx = Page();
        r.dx = Position(row, column);
        VideoCall(r);
    }

    std::uint8_t page_ = 0;
    int columns_ = 80;
    int rows_ = 25;
};

}  // namespace

Terminal& SystemTerminal() {
    static PcScreen screen;
    return screen;
}
