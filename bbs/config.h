// The BBS's general configuration: the first record of "RENEGADE.DAT", of which only the answer
// directory and the node directory are read.
#pragma once

#include <cstdint>

#include "support/console.h"
#include "support/fileio.h"

inline constexpr std::uint32_t kBbsConfigRecordSize = 9471;

struct BbsConfigRecord {
    std::uint8_t bytes[kBbsConfigRecordSize] = {};
};

// Directory texts are prefixes: a file name is joined to them with nothing inserted.
CountedString AnswerDirectory(const BbsConfigRecord& record);
CountedString NodeDirectory(const BbsConfigRecord& record);

Ending ReadBbsConfig(Console& console, OpenMode shareMode, BbsConfigRecord& record);
