// The process on Windows. A Ctrl-C, a Ctrl-Break, the console window closing, a logoff or a
// shutdown is a request to end, held back as on POSIX: the handler only notes it, and for the
// requests after which the system ends the process anyway it waits, a bounded time, for the run
// to be past its file work. A process started with Ctrl-C ignored is never told of one: the
// system keeps that setting for the process, so it stays ignored here too.
#include "support/syscalls_win32.h"

#include <atomic>

#include "support/process.h"

namespace {

std::atomic<int> requested{0};

BOOL WINAPI NoteRequest(DWORD event) {
    int expected = 0;
    requested.compare_exchange_strong(expected, static_cast<int>(event) + 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process when this returns; a run takes milliseconds.
        win::Sleep(3000);
    }
    return TRUE;
}

}  // namespace

void PrepareProcess() {
    // No system error boxes: a failure is the run's own to report.
    win::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    win::SetConsoleCtrlHandler(NoteRequest, TRUE);
}

void EndAtOnceWhenAsked() {
    // Without the handler the system's own ends the process, as for any console program.
    win::SetConsoleCtrlHandler(NoteRequest, FALSE);
    if (requested.load() != 0) EndAsRequested(requested.load());
}

int TerminationRequested() { return requested.load(); }

void EndAsRequested(int /*request*/) {
    // The status Windows gives a process ended by Ctrl-C.
    win::ExitProcess(static_cast<UINT>(0xC000013AL));
}

void PauseBriefly(std::uint32_t milliseconds) { win::Sleep(milliseconds); }

std::uint64_t MonotonicMilliseconds() { return win::GetTickCount64(); }

void WriteStandardError(const char* text, int length) {
    DWORD written = 0;
    const HANDLE error = win::GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        win::WriteFile(error, text, static_cast<DWORD>(length), &written, nullptr);
    }
}

namespace {

// The text, UTF-8, onto a console in its own characters: the console would take the bytes in its
// code page. Cut into pieces between two characters, so that none is split.
bool WriteConsoleText(HANDLE console, const char* text, std::size_t length) {
    constexpr std::size_t kPiece = 1024;
    wchar_t wide[kPiece];
    while (length > 0) {
        std::size_t n = length < kPiece ? length : kPiece;
        while (n < length && n > 1 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        const int count = win::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), wide, static_cast<int>(kPiece));
        DWORD written = 0;
        if (count <= 0 || !win::WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr)) return false;
        text += n;
        length -= n;
    }
    return true;
}

}  // namespace

bool WriteStandardOutput(const char* text, std::size_t length) {
    DWORD written = 0;
    const HANDLE output = win::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (win::GetConsoleMode(output, &mode)) return WriteConsoleText(output, text, length);
    return length == 0 || (win::WriteFile(output, text, static_cast<DWORD>(length), &written, nullptr) && written > 0);
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return win::GetConsoleMode(win::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The classic console takes colours as attributes, not as escape sequences.
bool StandardOutputTakesColour() { return false; }
