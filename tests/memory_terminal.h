// A terminal that keeps its cells in memory, for tests of the console model.
#pragma once

#include <string>
#include <vector>

#include "support/terminal.h"

// Keeps a grid of characters and attributes that drawing and scrolling change directly, so a test
// can read the result back at once. The cursor is separate state: only SetCursor moves it, and
// Draw takes its own position and attribute.
struct Cell {
    unsigned char ch = ' ';
    std::uint8_t attribute = 0;
};

class MemoryTerminal final : public Terminal {
public:
    MemoryTerminal(int columns, int rows, std::uint8_t startAttribute = 7)
        : columns_(columns), rows_(rows), start_(startAttribute),
          cells_(static_cast<std::size_t>(columns * rows)) {}

    void Size(int& columns, int& rows) override {
        columns = columns_;
        rows = rows_;
    }
    // Stays at the constructor's value, whatever is drawn or set as pen later.
    std::uint8_t AttributeAtCursor() override { return start_; }
    void GetCursor(int& row, int& column) override {
        row = row_;
        column = column_;
    }
    void SetCursor(int row, int column, std::uint8_t attribute) override {
        row_ = row;
        column_ = column;
        pen = attribute;
    }
    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars,
              int count) override {
        for (int i = 0; i < count; ++i) At(row, column + i) = Cell{chars[i], attribute};
        ++draws;
    }
    void ScrollUp(int lines, std::uint8_t attribute) override {
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                At(r, c) = r + lines < rows_ ? At(r + lines, c) : Cell{' ', attribute};
            }
        }
    }
    void Bell() override { ++bells; }
    void Flush() override {}

    // Row by row, zero-based and unchecked: with 80 columns, (1, 2) is cell 82.
    Cell& At(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    std::string RowText(int row) {
        std::string text;
        for (int c = 0; c < columns_; ++c) text += static_cast<char>(At(row, c).ch);
        // On a blank row npos + 1 wraps to 0, giving an empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }

    int bells = 0;
    int draws = 0;
    std::uint8_t pen = 0;

private:
    int columns_;
    int rows_;
    std::uint8_t start_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
};
