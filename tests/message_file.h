// Reads a node message file the way the BBS does: a length byte, then that many characters.
#pragma once

#include <string>
#include <vector>

#include "bbs/nodes.h"

struct MessageFile {
    std::vector<std::string> entries;
    bool whole = true;  // false when the last entry runs past the end of the file
};

inline MessageFile ParseMessageFile(const std::string& bytes) {
    MessageFile file;
    EntryReader reader{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    for (std::string_view entry; reader.Next(entry);) file.entries.emplace_back(entry);
    file.whole = !reader.Cut();
    return file;
}
