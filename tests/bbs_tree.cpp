/*
 * Composes the BBS's binary and text files as strings and puts them on disk. The record builders
 * start from zero-filled strings and set length-prefixed fields at fixed offsets; the others
 * return bytes that a caller can join into longer files. The two tree writers hand these results
 * to one file writer, which creates parent directories and throws when a write fails. Calls share
 * no state, so a builder can be used alone, without a directory.
 */
#include "tests/bbs_tree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// The field must end within the record: there replace swaps equal lengths, but near the end it
// would lengthen the string. "ans/" at 41 puts 4 into byte 41 and the characters into 42 to 45.
void PutField(std::string& record, std::size_t offset, std::string_view text) {
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string ConfigRecord(std::string_view answerDirectory, std::string_view nodeDirectory) {
    std::string record(9471, '\0');
    PutField(record, 41, answerDirectory);
    PutField(record, 5908, nodeDirectory);
    return record;
}

std::string ConfigRecordOfRelease(std::size_t fileSize, std::string_view answers, std::string_view nodes,
                                  std::string_view messages) {
    std::string record(fileSize, '\0');
    const bool y2k = fileSize == 9473 || fileSize == 9499;
    if (fileSize >= 11392) {
        PutField(record, 41, "decoy41/");
        PutField(record, 275, nodes);
        PutField(record, 316, answers);
        PutField(record, 480, messages);
        PutField(record, 603, "decoy603/");  // the language directory
        PutField(record, 880, "1.40/DOS");   // the version text, written by installers only
        PutField(record, 5908, "decoy5908/");
        return record;
    }
    PutField(record, 41, answers);
    // The Y2K fix widened the date at 5891 from 8 to 10 characters and moved what follows.
    PutField(record, 5891, y2k ? "02/18/2000" : "02/18/00");
    // The two extra date characters move the directory from 5908 to 5910. A reader that keeps the
    // older offset takes the 7 below for a length byte and gets a wrong name.
    if (y2k) {
        record[5908] = 7;  // the user count in front of the directory: 7 users
        record[5909] = 0;
        PutField(record, 5910, nodes);
    } else if (fileSize >= 5909 + nodes.size()) {
        // Length byte and name fill bytes 5908 to 5908 + nodes.size(), so "node/" fits from 5914
        // bytes on; a smaller file goes without the directory.
        PutField(record, 5908, nodes);
    }
    PutField(record, 316, "decoy316/");
    return record;
}

std::string NodeTableOf(const std::vector<std::uint16_t>& users, std::size_t recordSize) {
    std::string table;
    for (std::uint16_t user : users) {
        std::string record(recordSize, '\0');
        record[0] = static_cast<char>(user & 0xFF);
        // User 256 becomes the bytes 0 and 1, so a reader that looks at the low byte alone takes
        // its node for empty.
        record[1] = static_cast<char>(user >> 8);
        table += record;
    }
    return table;
}

std::string Entry(std::string_view text) {
    return std::string(1, static_cast<char>(text.size())) + std::string(text);
}

std::string AnswerFileOf(std::string_view user, std::string_view date, std::string_view answer) {
    return "User: " + std::string(user) + "\r\nDate: " + std::string(date) + "\r\n\r\nEnter: " +
           std::string(answer) + "\r\n";
}

void WriteSampleBbs(const std::string& directory) {
    const std::filesystem::path root(directory);
    WriteFile(root / "RENEGADE.DAT", ConfigRecord("ans/", "node/"));
    WriteFile(root / "node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
    WriteFile(root / "node/MESSAGE.2",
              Entry("\r\n^5Message from Joe Sysop on node 1:^1\r\n") + Entry("^1Hello from node 1"));
    WriteFile(root / "ans/YLLIX1.ASW",
              AnswerFileOf("Joe Sysop", "5:43 PM  Fri Feb 18, 2000", "Hello all nodes"));
    WriteFile(root / "ans/YLLIX2.ASW",
              AnswerFileOf("Alice Older", "9:05 AM  Thu Feb 17, 2000", "older entry, still first in the file") +
                  AnswerFileOf("Bob Newer", "5:43 PM  Fri Feb 18, 2000", "newer entry, appended after"));
}

void WriteSizedBbs(const std::string& directory, int records, int occupied) {
    const std::filesystem::path root(directory);
    std::vector<std::uint16_t> users(static_cast<std::size_t>(records), 0);
    for (int i = 0; i < occupied && records > 0; ++i) {
        // Multiplying before dividing spreads the nodes: 10 records with 4 occupied fill indexes
        // 0, 2, 5 and 7. Users count from 1 because 0 marks a free node.
        users[static_cast<std::size_t>(static_cast<long>(i) * records / occupied)] = static_cast<std::uint16_t>(i + 1);
    }
    WriteFile(root / "RENEGADE.DAT", ConfigRecord("ans/", "node/"));
    WriteFile(root / "yellix.cfg", "says\r\n");
    WriteFile(root / "node/MULTNODE.DAT", NodeTableOf(users));
    WriteFile(root / "ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
}
