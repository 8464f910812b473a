// The BBS's general configuration: the first record of "RENEGADE.DAT". Three families of
// releases lay it out differently; the file's size tells them apart, since the BBS pads the file
// to its own record size at every start and never shortens it.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fileio.h"

enum class ReleaseFamily : std::uint8_t {
    A,  // the releases before the Y2K fix: a record of 9471 bytes
    B,  // the Y2K releases: 9473 bytes (9499 where a compiler stored one set in more bytes)
    C,  // 1.19 to 1.40 and on: 11392 bytes and more, a record of another layout
};

// Where a family keeps what the run reads, and how it names the node files.
struct BbsLayout {
    ReleaseFamily family;
    std::uint32_t recordSize;          // the bytes of the record that are read
    std::uint32_t answerDirectoryAt;   // the answer files
    std::uint32_t nodeDirectoryAt;     // the node table
    std::uint32_t messageDirectoryAt;  // the node message files
    std::uint32_t nodeRecordSize;
    std::string_view messagePrefix;  // a message file's name: prefix, node number, suffix
    std::string_view messageSuffix;
};

// The family of a "RENEGADE.DAT" of this many bytes. Every size but the B and C sizes is read by
// family A's rules, a short file included.
const BbsLayout& LayoutForSize(std::uint64_t fileSize);

// The sizes of "RENEGADE.DAT" that the releases write: family A's, family B's (and the wider one
// of one compiler), and family C's, which later releases pad further.
inline constexpr std::uint32_t kFamilyASize = 9471;
inline constexpr std::uint32_t kFamilyBSize = 9473;
inline constexpr std::uint32_t kFamilyBWideSize = 9499;
inline constexpr std::uint32_t kLargestConfigRecord = 11392;
// Whether a known release writes a file of this size.
constexpr bool ReleaseWritesSize(std::uint64_t fileSize) {
    return fileSize == kFamilyASize || fileSize == kFamilyBSize || fileSize == kFamilyBWideSize ||
           fileSize >= kLargestConfigRecord;
}

// A field of the record as stored: its length byte and the 255 bytes behind it. The BBS's own
// fields hold 40 characters; a longer length is taken as it stands.
inline constexpr std::uint32_t kFieldBytes = 256;

// The record's fields that the run reads, kept from the whole record that ReadBbsConfig reads.
struct BbsConfigRecord {
    const BbsLayout* layout = nullptr;  // set by ReadBbsConfig
    std::uint64_t fileSize = 0;         // the size that told the family
    std::uint8_t answerField[kFieldBytes] = {};
    std::uint8_t nodeField[kFieldBytes] = {};
    std::uint8_t messageField[kFieldBytes] = {};
    std::uint8_t versionField[kFieldBytes] = {};  // family C only
};

// Fills the fields of the layout from the record's first bytes, as many as are given: for a
// record that is only in memory.
void KeepFields(const BbsLayout& layout, const std::uint8_t* bytes, std::uint32_t count, BbsConfigRecord& record);

// Directory texts are prefixes: a file name is joined to them with nothing inserted. Each is the
// length byte as stored and exactly that many characters.
CountedString AnswerDirectory(const BbsConfigRecord& record);
CountedString NodeDirectory(const BbsConfigRecord& record);
CountedString MessageDirectory(const BbsConfigRecord& record);
// The release's version text, which only family C keeps (installers write it, the BBS never
// does); empty for the other families.
CountedString VersionText(const BbsConfigRecord& record);

struct ConfigOutcome {
    enum class Step : std::uint8_t { Done, NotFound, Read, Close };
    Step step = Step::Done;    // where it stopped
    IoErrorCode code = kIoOk;  // the failure there
};

// Reads the record from "RENEGADE.DAT" in the current directory; one that cannot be opened is
// NotFound.
ConfigOutcome ReadBbsConfig(OpenMode shareMode, BbsConfigRecord& record);
