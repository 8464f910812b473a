// Builds the BBS's own files byte for byte: the configuration record, the node table, message
// files and answer files, for tests, the demo and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One configuration record of 9471 bytes: the answer directory at offset 41, the node directory
// at offset 5908, each a length byte and its characters; every other byte 0.
std::string ConfigRecord(std::string_view answerDirectory, std::string_view nodeDirectory);
// "RENEGADE.DAT" as a release of the given file size writes it: the first record of its family
// (9473 and 9499 bytes: the Y2K releases; 11392 and more: 1.19 and later; every other size the
// releases before), padded with zeros to the size. answers is the answer (MISC) directory, nodes
// the node table's (MULT, or DATA in the later releases), messages that of the message files
// (MULT, or TEMP). Places that another family uses hold decoys, so that a reader of the wrong
// family finds other directories.
std::string ConfigRecordOfRelease(std::size_t fileSize, std::string_view answers, std::string_view nodes,
                                  std::string_view messages);
// Node records of 198 bytes (or recordSize), each starting with its user number, least
// significant byte first.
std::string NodeTableOf(const std::vector<std::uint16_t>& users, std::size_t recordSize = 198);
// One message file entry: the length byte, then the characters.
std::string Entry(std::string_view text);
// An answer file as the BBS writes it, with CR LF line ends.
std::string AnswerFileOf(std::string_view user, std::string_view date, std::string_view answer);

// Writes the sample BBS into an existing directory: "RENEGADE.DAT" naming "ans/" and "node/",
// a node table whose users are 0, 5, 0 and 256, a message file for node 2 with two entries, and
// the answer files "YLLIX1.ASW" and "YLLIX2.ASW".
void WriteSampleBbs(const std::string& directory);

// Writes a BBS with a node table of the given size, the occupied nodes spread evenly, a settings
// file, and the answer file "YLLIX1.ASW".
void WriteSizedBbs(const std::string& directory, int records, int occupied);
