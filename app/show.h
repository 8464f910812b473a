// yellix-show: what the users on a node will be shown, read from its message file the way the
// BBS reads it, with the "|nn" colour codes drawn in colour and "%LF" as a line break.
#pragma once

#include <cstdint>

#include "support/console.h"
#include "support/fileio.h"

struct ShowResult {
    IoErrorCode failure = kIoOk;  // the failure to open or read, if any
    std::uint32_t entries = 0;   // whole entries shown
    bool damaged = false;        // the last entry runs past the end of the file
    std::uint32_t damagedAt = 0;  // byte offset of that entry's length byte
    std::uint32_t claimed = 0;   // the characters it claims
    std::uint32_t present = 0;   // the characters that follow it
};

ShowResult ShowMessageFile(Console& console, const CountedString& name);
// One line of the viewer's own, in one colour.
void SayLine(Console& console, std::uint8_t colour, std::initializer_list<std::string_view> pieces);
