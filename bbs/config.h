// The BBS's general configuration: the first record of "RENEGADE.DAT", of which only the answer
// directory and the node directory are read.
#pragma once

#include <cstdint>

#include "support/fileio.h"

inline constexpr std::uint32_t kBbsConfigRecordSize = 9471;

struct BbsConfigRecord {
    std::uint8_t bytes[kBbsConfigRecordSize] = {};
};

// Directory texts are prefixes: a file name is joined to them with nothing inserted.
CountedString AnswerDirectory(const BbsConfigRecord& record);
CountedString NodeDirectory(const BbsConfigRecord& record);

struct ConfigOutcome {
    enum class Step : std::uint8_t { Done, NotFound, Read, Close };
    Step step = Step::Done;  // where it stopped
    IoErrorCode code = kIoOk;  // the failure there
};

// Reads the record from "RENEGADE.DAT" in the current directory; one that cannot be opened is
// NotFound.
ConfigOutcome ReadBbsConfig(OpenMode shareMode, BbsConfigRecord& record);
