#include <csignal>

#include <unistd.h>

#include "support/process.h"

void PrepareProcess() {
    // Past a file size limit a write then fails with EFBIG instead of killing the run with a
    // half-written entry.
    std::signal(SIGXFSZ, SIG_IGN);
    // Started in the background of a terminal that stops background writers, the run would stop
    // at its first drawing and never end.
    std::signal(SIGTTOU, SIG_IGN);
    // Standard error may be a pipe that nobody reads any more.
    std::signal(SIGPIPE, SIG_IGN);
}

void WriteStandardError(const char* text, int length) {
    if (write(STDERR_FILENO, text, static_cast<std::size_t>(length)) < 0) {
    }
}
