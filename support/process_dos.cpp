// The process on DOS. Ctrl-C and Ctrl-Break are requests to end, held back as on POSIX: the
// program's INT 23h handler only notes those that DOS finds, and DOS goes on with its call. A critical error
// (a drive not ready) fails the call that met it instead of asking the user. DOS puts the
// parent's INT 22h to 24h back when the program ends. The start-up code ends the process with
// main's status through INT 21h 4Ch.
#include "support/process.h"
#include "support/syscalls_dos.h"

extern "C" {
void DosBreakHandler();
void DosCriticalErrorHandler();
extern volatile std::uint8_t DosBreakRequested;  // set by DosBreakHandler

// The words of the command tail for main, then a null: at most 63 words fit its 126 characters.
char* DosArguments[66];
int DosCommandWords();
}

namespace {

constexpr std::uint16_t kInvalidHandle = 6;
// The request that Ctrl-C and Ctrl-Break make; a run ended by it exits with 128 + 2, the status
// a shell shows for a program ended by the interrupt key.
constexpr int kInterruptKey = 2;

char programName[] = "YELLIX";

bool DeviceInformation(std::uint16_t handle, std::uint16_t& information) {
    DosRegisters r;
    r.ax = 0x4400;
    r.bx = handle;
    const bool known = DosCall(r);
    information = known ? r.dx : r.ax;
    return known;
}

void SetInterruptVector(std::uint8_t number, void (*handler)()) {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(0x2500 | number);
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler));
    DosCall(r);
}

[[noreturn]] void ExitToDos(std::uint8_t status) {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | status);
    DosCall(r);
    __builtin_unreachable();
}

void WriteHandle(std::uint16_t handle, const char* text, std::uint16_t length, std::uint16_t& written) {
    DosRegisters r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = length;
    r.dx = Near(text);
    written = DosCall(r) ? r.ax : 0;
}

}  // namespace

// The command tail in the PSP (a length byte at 80h, the characters from 81h on) split into
// words at every byte up to 20h, as the run counts words; each word ends in a NUL in place.
int DosCommandWords() {
    auto* tail = reinterpret_cast<char*>(static_cast<std::uintptr_t>(0x81));
    int length = *reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(0x80));
    if (length > 126) length = 126;  // DOS keeps at most 126 characters and the CR
    int count = 0;
    DosArguments[count++] = programName;
    bool inWord = false;
    for (int i = 0; i < length; ++i) {
        const bool separates = static_cast<unsigned char>(tail[i]) <= 0x20;
        if (separates) tail[i] = '\0';
        if (!separates && !inWord) DosArguments[count++] = tail + i;
        inWord = !separates;
    }
    tail[length] = '\0';  // in place of the CR after the tail
    DosArguments[count] = nullptr;
    return count;
}

void PrepareProcess() {
    // A closed standard handle gets NUL, the lowest free handle being the one that is missing.
    for (std::uint16_t handle = 0; handle < 3; ++handle) {
        std::uint16_t information = 0;
        if (!DeviceInformation(handle, information) && information == kInvalidHandle) {
            static const char kNul[] = "NUL";
            DosRegisters r;
            r.ax = 0x3D42;
            r.dx = Near(kNul);
            DosCall(r);
        }
    }
    SetInterruptVector(0x23, DosBreakHandler);
    SetInterruptVector(0x24, DosCriticalErrorHandler);
}

int TerminationRequested() {
    // DOS looks for a Ctrl-C or Ctrl-Break only in its console calls (in every call with BREAK
    // ON), and the run makes none: the keyboard's buffer is looked at here, as DOS looks at it. A
    // Ctrl-C (character 3) or the empty key that Ctrl-Break leaves is taken; any other key stays.
    std::uint16_t key = 0;
    if (KeyWaiting(key) && ((key & 0xFF) == 3 || key == 0)) {
        DosRegisters r;
        KeyboardCall(r);  // AH 0: the key is read
        DosBreakRequested = 1;
    }
    return DosBreakRequested != 0 ? kInterruptKey : 0;
}

void EndAsRequested(int request) { ExitToDos(static_cast<std::uint8_t>(128 + request)); }

void PauseBriefly(std::uint32_t milliseconds) {
    // The BIOS counts timer ticks of 54.9 ms. The first tick may come at once, so the pause waits
    // for one tick more than the time asked takes, rounded up: at least the time asked.
    const std::uint32_t ticks = milliseconds / 55 + 2;
    std::uint8_t last = BiosDataByte(0x6C);
    for (std::uint32_t moved = 0; moved < ticks;) {
        const std::uint8_t tick = BiosDataByte(0x6C);
        moved += static_cast<std::uint8_t>(tick - last);
        last = tick;
    }
}

std::uint64_t MonotonicMilliseconds() {
    // The BIOS counts timer ticks (about 18.2 a second) from midnight and starts again there:
    // each new day that the count shows by running backwards is added.
    constexpr std::uint32_t kTicksPerDay = 0x1800B0;
    static std::uint32_t lastTick = 0;
    static std::uint64_t earlierDays = 0;
    std::uint32_t tick = 0;
    // Read until two reads agree: the timer interrupt may change the count between its bytes.
    for (std::uint32_t again = 1; tick != again;) {
        again = tick;
        tick = 0;
        for (int i = 3; i >= 0; --i) tick = tick << 8 | BiosDataByte(static_cast<std::uint16_t>(0x6C + i));
    }
    if (tick < lastTick) earlierDays += kTicksPerDay;
    lastTick = tick;
    // 18.2 ticks a second: 10000 / 182 ms a tick. The ticks of a day, times 10000, overflow 32
    // bits, and a division of 64 bits is a long loop here: divided in two steps of 32 bits.
    const std::uint64_t ticks = earlierDays + tick;
    if (ticks > 0xFFFFFFFFu) return ticks * 10000 / 182;
    const auto small = static_cast<std::uint32_t>(ticks);
    return std::uint64_t{small / 91} * 5000 + (small % 91) * 5000 / 91;
}

void WriteStandardError(const char* text, int length) {
    std::uint16_t written = 0;
    WriteHandle(2, text, static_cast<std::uint16_t>(length), written);
}

// Text in DOS's line ends: the console and TYPE move to the next line's start only at CR LF, so
// each LF the text ends a line with goes out after a CR.
bool WriteStandardOutput(const char* text, std::size_t length) {
    char piece[128];
    std::size_t done = 0;
    while (done < length) {
        std::uint16_t n = 0;
        for (; done < length && n + 2 <= sizeof piece; ++done) {
            if (text[done] == '\n' && (done == 0 || text[done - 1] != '\r')) piece[n++] = '\r';
            piece[n++] = text[done];
        }
        std::uint16_t written = 0;
        WriteHandle(1, piece, n, written);
        if (written != n) return false;  // a full disk, a closed handle
    }
    return true;
}

bool StandardOutputIsTerminal() {
    // A character device that is the console's output.
    std::uint16_t information = 0;
    return DeviceInformation(1, information) && (information & 0x82) == 0x82;
}

// Whether ANSI.SYS is loaded cannot be told: plain text.
bool StandardOutputTakesColour() { return false; }
