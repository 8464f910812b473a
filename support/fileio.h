// Files as the program uses them: text files read line by line, files of fixed-size records,
// and the one rule by which every failure is either handled by its caller or ends the run with
// the fatal report. Every open takes no lock, so the BBS and other runs may hold the same files.
#pragma once

#include <cstdint>

#include "support/check_sites.h"
#include "support/counted_string.h"

// 0 is success; the system's own numbers, negated above 88, and the layer's own below.
using IoErrorCode = std::int32_t;
inline constexpr IoErrorCode kIoOk = 0;
inline constexpr IoErrorCode kIoFileNotFound = 2;
inline constexpr IoErrorCode kIoShortRead = 100;
inline constexpr IoErrorCode kIoNotOpen = 103;
inline constexpr IoErrorCode kIoNotOpenForReading = 104;

// The code that a failed system call carries.
IoErrorCode CodeFromSystemError(int systemError);

// Open modes as one byte: access in bits 0-2, what other openers are denied in bits 4-6.
using OpenMode = std::uint8_t;
inline constexpr OpenMode kReadOnlyDenyNone = 0x40;
inline constexpr OpenMode kReadWriteDenyNone = 0x42;

struct TextFile {
    enum class State : std::uint8_t { Closed, Reading, Writing };
    CountedString name;
    State state = State::Closed;
    int handle = -1;
    std::uint8_t buffer[128] = {};
    std::uint8_t fill = 0;      // bytes the last read put into the buffer
    std::uint8_t position = 0;  // bytes of those consumed
};

struct RecordFile {
    CountedString name;
    bool open = false;
    int handle = -1;
    std::uint32_t recordSize = 1;
    std::uint32_t position = 0;  // byte offset of the next read or write
};

IoErrorCode OpenTextForReading(TextFile& file, const CountedString& name);
// Creates the file, or empties one that exists, for writing.
IoErrorCode CreateText(TextFile& file, const CountedString& name);
// The next line without its line end, cut to 255 characters; empty at the end of the text.
IoErrorCode ReadLine(TextFile& file, CountedString& line);
IoErrorCode SkipLine(TextFile& file);

IoErrorCode OpenRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                           OpenMode mode);
// Creates the file, or empties one that exists, read-write.
IoErrorCode CreateRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize);
IoErrorCode SeekRecord(RecordFile& file, std::int32_t index);
IoErrorCode RecordCount(RecordFile& file, std::uint32_t& count);
IoErrorCode AtEndOfFile(RecordFile& file, bool& atEnd);
// Reads one whole record at the position; fewer bytes than a record is kIoShortRead.
IoErrorCode ReadRecord(RecordFile& file, void* record);
// Reads up to count records at the position; got is the number of whole records read.
IoErrorCode ReadBytes(RecordFile& file, void* data, std::uint32_t count, std::uint32_t& got);
IoErrorCode WriteBytes(RecordFile& file, const void* data, std::uint32_t count,
                       std::uint32_t& written);

// Appending to a file that other writers share: every write lands at the true end of the file.
// Opens an existing file for appending, read-write.
IoErrorCode OpenForAppending(RecordFile& file, const CountedString& name, OpenMode mode);
// Creates the file only when it is absent; one that exists by now is opened as it is.
IoErrorCode CreateForAppending(RecordFile& file, const CountedString& name);
// Appends all bytes as one entry, serialised with other runs by an advisory lock that readers
// may ignore. An entry that lands only in part is cut off again, so the file never holds a
// partial one, and the failure is returned.
IoErrorCode AppendEntry(RecordFile& file, const void* data, std::uint32_t count);

IoErrorCode CloseFile(TextFile& file);
IoErrorCode CloseFile(RecordFile& file);
IoErrorCode EraseFile(const CountedString& name);

// How a run ends: it goes on, ends plainly with a status, or ends with the fatal report.
struct Ending {
    enum class Kind : std::uint8_t { GoOn, Plain, Report };
    Kind kind = Kind::GoOn;
    std::int32_t status = 0;  // the exit status; for a report, the failure's code
    CheckSite site = {};

    explicit operator bool() const { return kind != Kind::GoOn; }
};

inline constexpr Ending GoOn() { return {}; }
inline constexpr Ending PlainEnd() { return {Ending::Kind::Plain, 0, {}}; }
// Goes on after success; otherwise the fatal report of the failure, found at this site.
inline constexpr Ending CheckIoResult(IoErrorCode outcome, CheckSite site) {
    if (outcome == kIoOk) return GoOn();
    return {Ending::Kind::Report, outcome, site};
}

// "Runtime error <code> at <site, 8 hex digits> TID=1." and CR LF.
struct RuntimeErrorReport {
    char text[48];
    int length;
};
RuntimeErrorReport FormatRuntimeError(IoErrorCode code, CheckSite site);
