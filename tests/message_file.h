// Reads a node message file the way the BBS does: a length byte, then that many characters.
#pragma once

#include <string>
#include <vector>

struct MessageFile {
    std::vector<std::string> entries;
    bool whole = true;  // false when the last entry runs past the end of the file
};

inline MessageFile ParseMessageFile(const std::string& bytes) {
    MessageFile file;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = static_cast<unsigned char>(bytes[i]);
        if (i + 1 + length > bytes.size()) {
            file.whole = false;
            break;
        }
        file.entries.push_back(bytes.substr(i + 1, length));
        i += 1 + length;
    }
    return file;
}
