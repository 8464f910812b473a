// Where the fuzzers keep their scratch files: in TMPDIR, or /tmp without one.
#pragma once

#include <cstdlib>
#include <string>

inline std::string ScratchName(const char* pattern) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + pattern;
}
