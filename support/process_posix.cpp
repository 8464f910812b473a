#include <csignal>

#include <unistd.h>

#include "support/process.h"

void PrepareProcess() {
    // Past a file size limit a write then fails with EFBIG instead of killing the run with a
    // half-written entry.
    std::signal(SIGXFSZ, SIG_IGN);
}

int FinishProcess(const Ending& ending) {
    if (ending.kind != Ending::Kind::Report) return ending.status;
    const RuntimeErrorReport report = FormatRuntimeError(ending.status, ending.site);
    // A failure to write the report changes nothing about the ending, not even when standard
    // error is a pipe that nobody reads any more.
    std::signal(SIGPIPE, SIG_IGN);
    if (write(STDERR_FILENO, report.text, static_cast<std::size_t>(report.length)) < 0) {
    }
    return ending.status;
}
