#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "support/process.h"
#include "support/syscalls_posix.h"

namespace {

// Requests to end the process, held back until the run asks for them.
constexpr int kHeldBack[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
// Signals that would stop or kill the run for what is a plain failure or nothing at all. Blocked,
// each leaves the call that caused it to fail or to go on: past a file size limit a write fails
// with EFBIG instead of killing the run with a half-written entry; a write to a pipe that nobody
// reads fails with EPIPE; a door started in the background of a terminal that stops background
// writers draws instead of stopping for ever.
constexpr int kNeverTaken[] = {SIGXFSZ, SIGPIPE, SIGTTOU};

// Whether the caller set the signal to be ignored (nohup, a background job, a BBS that ignores
// Ctrl-C for its doors): asked only of a signal found pending, so that a run that nobody signals
// makes no call for it.
bool IgnoredByCaller(int signal) {
    struct sigaction inherited {};
    return sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

}  // namespace

void PrepareProcess() {
    // Held back before anything else, so that from the program's first step on no request ends it
    // by the system's default (a SIGQUIT would leave a core file); only the instants of the start
    // before the program's own code runs are the system's.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : kHeldBack) sigaddset(&blocked, signal);
    for (int signal : kNeverTaken) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    // One call tells which of the three are closed; the lowest free descriptor is the one that
    // is missing, so each open fills the next gap.
    pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (sys::poll(standard, 3, 0) > 0) {
        for (const pollfd& fd : standard) {
            if (fd.revents & POLLNVAL) sys::open("/dev/null", O_RDWR | O_NOCTTY, 0);
        }
    }
}

void EndAtOnceWhenAsked() {
    // The dispositions are the inherited ones: an ignored signal stays ignored, any other ends the
    // process as it is unblocked.
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kHeldBack) sigaddset(&held, signal);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

int TerminationRequested() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return 0;
    for (int signal : kHeldBack) {
        if (sigismember(&pending, signal) != 1) continue;
        if (!IgnoredByCaller(signal)) return signal;
        // Blocked, an ignored signal is kept pending: it is no request to end. Let through, it is
        // dropped, and one that comes later is dropped as it comes.
        sigset_t ignored;
        sigemptyset(&ignored);
        sigaddset(&ignored, signal);
        sigprocmask(SIG_UNBLOCK, &ignored, nullptr);
    }
    return 0;
}

void EndAsRequested(int request) {
    // Taken as if it had never been held back: the parent sees the process ended by the signal.
    // A quit key asks for an end, not for a core file in the BBS's directory (nor for one handed to
    // a crash collector, which Linux does whatever the limit says).
    if (request == SIGQUIT) {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    }
    std::signal(request, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, request);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::_Exit(128 + request);  // a fallback: the signal ends the process as it is unblocked
}

void PauseBriefly(std::uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

std::uint64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void WriteStandardError(const char* text, int length) {
    if (sys::write(STDERR_FILENO, text, static_cast<std::size_t>(length)) < 0) {
    }
}

bool WriteStandardOutput(const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = RetryOnInterrupt([&] { return sys::write(STDOUT_FILENO, text + done, length - done); });
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StandardOutputIsTerminal() { return sys::isatty(STDOUT_FILENO) == 1; }

bool StandardOutputTakesColour() {
    const char* term = std::getenv("TERM");
    return StandardOutputIsTerminal() && term != nullptr && std::string_view(term) != "dumb";
}
