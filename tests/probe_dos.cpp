// PROBE.COM, for the tests under DOSBox. "PROBE.COM SCREEN FILE" writes the text screen as the
// program before it left it into FILE: the rows, the columns, the cursor's row and column (a byte
// each), then every cell of the active page, its character and its attribute. "PROBE.COM CTRLC"
// puts a Ctrl-C into the keyboard's buffer, as if it were typed, for the program after it.
// "PROBE.COM PAUSE MS FILE" writes the BIOS tick count before and after the run's pause of MS
// milliseconds into FILE, four bytes each, least significant first.
// "PROBE.COM FIND NAME FILE" searches for NAME as the BBS looks for a node's messages (a
// find-first, 4Eh, of files and directories) and writes "found" or "missing" into FILE. "PROBE.COM WAIT NAME" waits until a
// file of that name opens (at most about a minute), while a test does a step elsewhere.
#include <cstdint>

#include "support/process.h"
#include "support/syscalls_dos.h"

namespace {

std::uint8_t cells[2 * 132 * 60];

bool WriteAll(std::uint16_t file, const void* data, int size) {
    DosRegisters r;
    r.ax = 0x4000;
    r.bx = file;
    r.cx = static_cast<std::uint16_t>(size);
    r.dx = Near(data);
    return DosCall(r) && r.ax == size;
}

bool WriteFile(const char* name, const void* data, int size) {
    DosRegisters r;
    r.ax = 0x3C00;
    r.dx = Near(name);
    if (!DosCall(r)) return false;
    const std::uint16_t file = r.ax;
    const bool written = WriteAll(file, data, size);
    r = {};
    r.ax = 0x3E00;
    r.bx = file;
    return DosCall(r) && written;
}

int Find(const char* name, const char* file) {
    std::uint8_t area[43] = {};
    DosRegisters r;
    r.ax = 0x1A00;
    r.dx = Near(area);
    DosCall(r);
    r = {};
    r.ax = 0x4E00;
    r.cx = 0x10;  // directories too
    r.dx = Near(name);
    const bool found = DosCall(r);
    return WriteFile(file, found ? "found" : "missing", found ? 5 : 7) ? 0 : 3;
}

int WaitFor(const char* name) {
    // 18.2 ticks a second: a minute is about 1092 of them.
    for (int ticks = 0; ticks < 1092; ++ticks) {
        DosRegisters r;
        r.ax = 0x3D00;
        r.dx = Near(name);
        if (DosCall(r)) {
            r.bx = r.ax;
            r.ax = 0x3E00;
            DosCall(r);
            return 0;
        }
        const std::uint8_t tick = BiosDataByte(0x6C);
        while (BiosDataByte(0x6C) == tick) {
        }
    }
    return 2;
}

}  // namespace

bool Is(const char* word, const char* name) {
    while (*word != '\0' && *word == *name) ++word, ++name;
    return *word == *name;
}

int WriteScreen(const char* name) {
    DosRegisters r;
    r.ax = 0x0F00;
    VideoCall(r);
    const int columns = r.ax >> 8;
    const std::uint8_t page = static_cast<std::uint8_t>(r.bx >> 8);
    const std::uint8_t lastRow = BiosDataByte(0x84);
    const int rows = lastRow != 0 ? lastRow + 1 : 25;
    r = {};
    r.ax = 0x0300;
    r.bx = static_cast<std::uint16_t>(page << 8);
    VideoCall(r);
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(rows), static_cast<std::uint8_t>(columns),
                                    static_cast<std::uint8_t>(r.dx >> 8), static_cast<std::uint8_t>(r.dx)};
    const int count = rows * columns * 2;
    if (count > static_cast<int>(sizeof cells)) return 2;
    // The page's cells from the start the BIOS keeps for it; the colour screen's memory at B800h.
    const std::uint16_t start = static_cast<std::uint16_t>(BiosDataByte(0x4E) | BiosDataByte(0x4F) << 8);
    for (int i = 0; i < count; ++i) cells[i] = FarByte(0xB800, static_cast<std::uint16_t>(start + i));
    r = {};
    r.ax = 0x3C00;
    r.dx = Near(name);
    if (!DosCall(r)) return 3;
    const std::uint16_t file = r.ax;
    if (!WriteAll(file, header, sizeof header) || !WriteAll(file, cells, count)) return 4;
    r = {};
    r.ax = 0x3E00;
    r.bx = file;
    if (!DosCall(r)) return 5;
    return 0;
}

void TickCount(std::uint8_t* count) {
    for (int i = 0; i < 4; ++i) count[i] = BiosDataByte(static_cast<std::uint16_t>(0x6C + i));
}

int WritePause(const char* milliseconds, const char* name) {
    std::uint32_t pause = 0;
    for (; *milliseconds >= '0' && *milliseconds <= '9'; ++milliseconds) pause = pause * 10 + (*milliseconds - '0');
    std::uint8_t counts[8];
    TickCount(counts);
    PauseBriefly(pause);
    TickCount(counts + 4);
    DosRegisters r;
    r.ax = 0x3C00;
    r.dx = Near(name);
    if (!DosCall(r)) return 3;
    const std::uint16_t file = r.ax;
    if (!WriteAll(file, counts, sizeof counts)) return 4;
    r = {};
    r.ax = 0x3E00;
    r.bx = file;
    return DosCall(r) ? 0 : 5;
}

int main(int argc, char** argv) {
    if (argc == 4 && Is(argv[1], "PAUSE")) return WritePause(argv[2], argv[3]);
    if (argc == 3 && Is(argv[1], "SCREEN")) return WriteScreen(argv[2]);
    if (argc == 4 && Is(argv[1], "FIND")) return Find(argv[2], argv[3]);
    if (argc == 3 && Is(argv[1], "WAIT")) return WaitFor(argv[2]);
    if (argc == 2 && Is(argv[1], "CTRLC")) {
        DosRegisters r;
        r.ax = 0x0500;   // store a key: the C key's scan code, and character 3
        r.cx = 0x2E03;
        KeyboardCall(r);
        return r.ax & 0xFF;
    }
    return 1;
}
