// What the console needs of a terminal, and nothing more. Rows and columns count from 0 here;
// the console model keeps its own cursor and tells the terminal where it stands.
#pragma once

#include <cstdint>

class Terminal {
public:
    // The screen size; 0 where the terminal reports none.
    virtual void Size(int& columns, int& rows) = 0;
    // The attribute byte of the cell under the cursor, as far as the terminal can tell.
    virtual std::uint8_t AttributeAtCursor() = 0;
    virtual void GetCursor(int& row, int& column) = 0;
    // Ends every console operation: where the cursor stands, and the attribute the text drawn last
    // was in. A DOS screen shows what follows the program in it; a terminal or a console window of
    // colours of its own gets those back, so that the shell's prompt shows as it did before.
    virtual void SetCursor(int row, int column, std::uint8_t attribute) = 0;
    // Draws the bytes as code page 437 glyphs from (row, column) on, all in one attribute. The
    // run never passes the right edge and holds no byte that the console interprets.
    virtual void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars,
                      int count) = 0;
    // Scrolls the whole screen up; the freed lines at the bottom are blank in the attribute.
    virtual void ScrollUp(int lines, std::uint8_t attribute) = 0;
    virtual void Bell() = 0;
    // Hands over whatever the terminal still holds back.
    virtual void Flush() = 0;

protected:
    ~Terminal() = default;  // never deleted through this interface
};

// The process's own console: the controlling terminal, or one that draws nothing when there is
// none. Opened on first use and kept until the process ends.
Terminal& SystemTerminal();
