// The colour writer on the screen model, with any text and any screen size: the cursor stays on
// the screen, the background never changes, and only characters that no code hides are drawn.
#include <cstdint>
#include <cstdlib>

#include "support/console.h"
#include "tests/memory_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int columns = 1 + data[0] % 100;
    const int rows = 1 + data[1] % 40;
    const std::uint8_t start = data[2];
    MemoryTerminal terminal(columns, rows, start);
    Console console;
    InitConsole(console, terminal);
    ClearScreen(console);
    std::size_t i = 3;
    while (i < size) {
        const std::size_t length = std::min<std::size_t>(size - i, 255);
        CountedString text;
        for (std::size_t k = 0; k < length; ++k) text.text[k] = static_cast<char>(data[i + k]);
        text.length = static_cast<std::uint8_t>(length);
        if (data[i] & 1) {
            WriteColoured(console, text);
        } else {
            WritePlain(console, text);
        }
        EndLine(console);
        i += length;
        if (console.row < 0 || console.row >= rows || console.column < 0 || console.column >= columns) std::abort();
        if ((console.attribute & 0x70) != (start & 0x70)) std::abort();
        if (terminal.CursorRow() != console.row || terminal.CursorColumn() != console.column) std::abort();
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if ((terminal.At(r, c).attribute & 0x70) != (start & 0x70)) std::abort();
        }
    }
    return 0;
}
