// The text reader against a plain statement of its line rules, on any bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "support/fileio.h"

namespace {

// The lines as the rules give them: a line ends at CR (with an LF right after it), before a
// Ctrl-Z, which is never passed, or at the end; 255 characters are kept of each.
std::vector<std::string> ExpectedLines(const std::string& bytes, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (lines.size() < count) {
        std::string line;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1a') {
            if (line.size() < 255) line += bytes[i];
            ++i;
        }
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
            if (i < bytes.size() && bytes[i] == '\n') ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

// A file of the run's own in TMPDIR (or /tmp), removed when the fuzzer ends.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        path = ScratchName("yellix-fuzz-text-XXXXXX");
        const int fd = mkstemp(path.data());
        if (fd < 0) std::abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
    }
    const std::size_t count = bytes.size() / 2 + 3;
    const std::vector<std::string> expected = ExpectedLines(bytes, count);
    TextFile file;
    if (OpenTextForReading(file, Text(path)) != kIoOk) std::abort();
    for (std::size_t n = 0; n < count; ++n) {
        CountedString line;
        // Every other line is skipped, to check both ways of passing a line.
        if (n % 3 == 1) {
            if (SkipLine(file) != kIoOk) std::abort();
            continue;
        }
        if (ReadLine(file, line) != kIoOk) std::abort();
        if (line.View() != expected[n]) std::abort();
    }
    if (CloseFile(file) != kIoOk) std::abort();
    return 0;
}
