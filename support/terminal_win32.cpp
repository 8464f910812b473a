// The terminal on Windows: the process's console screen buffer ("CONOUT$", whatever standard
// output is), drawn through the classic console API in PC attributes, with code page 437 glyphs
// written as Unicode from the program's own table. No console draws nothing.
#include "support/syscalls_win32.h"

#include "support/cp437.h"
#include "support/terminal.h"

namespace {

class ConsoleTerminal final : public Terminal {
public:
    ConsoleTerminal()
        : out_(win::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr)) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (Present() && win::GetConsoleScreenBufferInfo(out_, &info)) own_ = info.wAttributes;
    }

    void Size(int& columns, int& rows) override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (Present() && win::GetConsoleScreenBufferInfo(out_, &info)) {
            columns = info.srWindow.Right - info.srWindow.Left + 1;
            rows = info.srWindow.Bottom - info.srWindow.Top + 1;
            top_ = info.srWindow.Top;
            left_ = info.srWindow.Left;
            columns_ = columns;
            rows_ = rows;
        }
    }

    // A console, unlike a VT, can say what stands under its cursor.
    std::uint8_t AttributeAtCursor() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        WORD attribute = 7;
        DWORD read = 0;
        if (Present() && win::GetConsoleScreenBufferInfo(out_, &info) &&
            !win::ReadConsoleOutputAttribute(out_, &attribute, 1, info.dwCursorPosition, &read)) {
            attribute = info.wAttributes;
        }
        return static_cast<std::uint8_t>(attribute);
    }

    void GetCursor(int& row, int& column) override {
        row = 0;
        column = 0;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (Present() && win::GetConsoleScreenBufferInfo(out_, &info)) {
            row = info.dwCursorPosition.Y - top_;
            column = info.dwCursorPosition.X - left_;
        }
    }

    // The console's own attributes after each operation, and so after the program: each drawing
    // sets its own.
    void SetCursor(int row, int column, std::uint8_t) override {
        if (!Present()) return;
        win::SetConsoleCursorPosition(out_, At(row, column));
        win::SetConsoleTextAttribute(out_, own_);
    }

    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars, int count) override {
        if (!Present()) return;
        wchar_t glyphs[256];
        int n = 0;
        for (int i = 0; i < count && n < 256; ++i) glyphs[n++] = static_cast<wchar_t>(Cp437Glyph(chars[i]));
        win::SetConsoleCursorPosition(out_, At(row, column));
        win::SetConsoleTextAttribute(out_, attribute);
        DWORD written = 0;
        win::WriteConsoleW(out_, glyphs, static_cast<DWORD>(n), &written, nullptr);
    }

    void ScrollUp(int lines, std::uint8_t attribute) override {
        if (!Present()) return;
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = L' ';
        blank.Attributes = attribute;
        if (lines >= rows_) {
            const DWORD cells = static_cast<DWORD>(columns_) * static_cast<DWORD>(rows_);
            DWORD done = 0;
            win::FillConsoleOutputCharacterW(out_, L' ', cells, At(0, 0), &done);
            win::FillConsoleOutputAttribute(out_, attribute, cells, At(0, 0), &done);
            return;
        }
        const SMALL_RECT window{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                                static_cast<SHORT>(left_ + columns_ - 1), static_cast<SHORT>(top_ + rows_ - 1)};
        win::ScrollConsoleScreenBufferW(out_, &window, &window, At(-lines, 0), &blank);
    }

    void Bell() override {
        if (!Present()) return;
        DWORD written = 0;
        win::WriteConsoleW(out_, L"\a", 1, &written, nullptr);
    }

    // Every console call above is on the screen when it returns.
    void Flush() override {}

private:
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not as null.
    bool Present() const { return out_ != INVALID_HANDLE_VALUE; }

    COORD At(int row, int column) const {
        return COORD{static_cast<SHORT>(left_ + column), static_cast<SHORT>(top_ + row)};
    }

    HANDLE out_;
    WORD own_ = 7;  // the console's attributes when the program started
    // These values serve until Size first succeeds.
    int top_ = 0;
    int left_ = 0;
    int columns_ = 80;
    int rows_ = 25;
};

}  // namespace

Terminal& SystemTerminal() {
    static ConsoleTerminal terminal;
    return terminal;
}
