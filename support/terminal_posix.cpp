// The terminal on POSIX: VT sequences on the controlling terminal, so that a door runner's
// redirections see nothing of the drawing. A process without one (a door that a DOS emulator
// starts as a host program) draws on standard output or standard error where that is a terminal;
// into a pipe or a file nothing is drawn. No terminal draws nothing. The terminal is written
// without waiting: one stopped by XOFF, or a slow line whose buffer is full, takes what it takes
// and the rest is dropped, so that drawing never holds up the file work (nor keeps a run that
// holds the run lock from letting go). The terminal is opened anew for that, so the flag changes
// nothing for the other users of the terminal.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/cp437.h"
#include "support/syscalls_posix.h"
#include "support/terminal.h"
#include "support/vt_encoder.h"

namespace {

int OpenWithoutWaiting(const char* name) { return sys::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0); }

int OpenTerminal() {
    const int tty = OpenWithoutWaiting("/dev/tty");
    if (tty >= 0) return tty;
    const int standards[] = {STDOUT_FILENO, STDERR_FILENO};
    for (const int standard : standards) {
        if (!sys::isatty(standard)) continue;
        // Opened again by its name: the descriptor itself is shared with the caller.
        char name[128];
        const int own = sys::ttyname(standard, name, sizeof name) == 0 ? OpenWithoutWaiting(name) : -1;
        return own >= 0 ? own : standard;
    }
    return -1;
}

class PosixTerminal final : public Terminal, private ByteSink {
public:
    PosixTerminal() : fd_(OpenTerminal()) {}

    void Size(int& columns, int& rows) override {
        winsize size{};
        if (fd_ >= 0 && sys::windowSize(fd_, &size) == 0) {
            columns = size.ws_col;
            rows = size.ws_row;
        }
        // The console takes a standard text screen where the terminal reports no size.
        vt_.Resize(columns > 0 ? columns : 80, rows > 0 ? rows : 25);
    }

    // A VT cannot report the cell under its cursor: light grey on black.
    std::uint8_t AttributeAtCursor() override { return 7; }

    void GetCursor(int& row, int& column) override {
        row = 0;
        column = 0;
    }

    void SetCursor(int row, int column, std::uint8_t attribute) override {
        if (fd_ >= 0) vt_.SetCursor(row, column, attribute);
    }
    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars,
              int count) override {
        if (fd_ >= 0) vt_.Draw(row, column, attribute, chars, count);
    }
    void ScrollUp(int lines, std::uint8_t attribute) override {
        if (fd_ >= 0) vt_.ScrollUp(lines, attribute);
    }
    void Bell() override {
        if (fd_ >= 0) vt_.Bell();
    }
    void Flush() override { vt_.Flush(); }

private:
    // What the terminal refuses, or has no room for now, is dropped.
    void Write(const char* bytes, int count) override {
        int done = 0;
        while (done < count) {
            const ssize_t n = RetryOnInterrupt(
                [&] { return sys::write(fd_, bytes + done, static_cast<std::size_t>(count - done)); });
            if (n <= 0) break;
            done += static_cast<int>(n);
        }
    }

    int fd_;
    VtEncoder vt_{*this, LocaleIsCp437()};
};

}  // namespace

Terminal& SystemTerminal() {
    static PosixTerminal terminal;
    return terminal;
}
