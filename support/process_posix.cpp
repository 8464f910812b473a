#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "support/process.h"

namespace {

constexpr int kHeldBack[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

sigset_t HeldBack() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kHeldBack) sigaddset(&set, signal);
    return set;
}

}  // namespace

void PrepareProcess() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lowest free descriptor is the one that is missing.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR | O_NOCTTY);
    }
    const sigset_t held = HeldBack();
    sigprocmask(SIG_BLOCK, &held, nullptr);
    // Past a file size limit a write then fails with EFBIG instead of killing the run with a
    // half-written entry.
    std::signal(SIGXFSZ, SIG_IGN);
    // Started in the background of a terminal that stops background writers, the run would stop
    // at its first drawing and never end.
    std::signal(SIGTTOU, SIG_IGN);
    // Standard error may be a pipe that nobody reads any more.
    std::signal(SIGPIPE, SIG_IGN);
}

int TerminationRequested() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return 0;
    for (int signal : kHeldBack) {
        if (sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

void EndAsRequested(int request) {
    // Taken as if it had never been held back: the parent sees the process ended by the signal.
    std::signal(request, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, request);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::_Exit(128 + request);  // reached only where the signal is ignored from outside
}

void PauseBriefly(std::uint32_t milliseconds) {
    timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void WriteStandardError(const char* text, int length) {
    if (write(STDERR_FILENO, text, static_cast<std::size_t>(length)) < 0) {
    }
}
