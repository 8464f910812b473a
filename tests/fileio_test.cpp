// The file layer on real files, on every platform: the line rules of text files, opening and
// creating, identity, record reads at the edges of a file, share modes and the error codes.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "tests/temp_dir.h"

namespace {

// TempDir hands out its paths as std::string; the file layer takes names as CountedString, so each
// path goes through here.
CountedString Name(const std::string& path) { return Text(path); }

#ifdef _WIN32
constexpr IoErrorCode kInvalidArgument = 87;  // ERROR_INVALID_PARAMETER
#else
// On Linux this is 22, low enough to pass through CodeFromSystemError with its sign unchanged.
constexpr IoErrorCode kInvalidArgument = EINVAL;
#endif

// Makes exactly `count` reads and never asks whether the text has ended. A read past the end must
// therefore still return kIoOk with an empty line, which is what the trailing "" entries in the
// tables check. The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without
// a value and so do not compile in a function that returns one.
std::vector<std::string> ReadLines(const std::string& bytes, int count,
                                   IoErrorCode (*read)(TextFile&, CountedString&) = ReadLine) {
    TempDir dir;
    dir.Write("t.txt", bytes);
    TextFile file;
    EXPECT_EQ(OpenTextForReading(file, Name(dir / "t.txt")), kIoOk);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        CountedString line;
        EXPECT_EQ(read(file, line), kIoOk);
        // Stored as a std::string of its own, since `line` lives for one turn of the loop only.
        lines.emplace_back(line.View());
    }
    EXPECT_EQ(CloseFile(file), kIoOk);
    return lines;
}

using Lines = std::vector<std::string>;

// A CR ends a line and takes an LF directly after it along. In "a\r\r\nb" the first CR ends "a",
// the second one with its LF ends an empty line, and "b" follows. Of 300 characters the first 255
// are kept and the other 45 are dropped up to the CR LF, so the next read starts at "after". The
// literal is split after \x1a because a hex escape would swallow the "cd" as further digits, and
// the text with a NUL carries its length because a plain literal would stop there.
TEST(TextFileLines, LineRules) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty file", "", {"", "", ""}},
        {"CR LF, then no line end", "abc\r\ndef", {"abc", "def", ""}},
        {"LF alone ends nothing", "abc\ndef\n", {"abc\ndef\n", ""}},
        {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
        {"CR alone ends a line", "a\rb\r", {"a", "b", ""}},
        {"Ctrl-Z is never consumed", "ab\x1a" "cd\r\nef", {"ab", "", ""}},
        {"Ctrl-Z at the start of a line", "ab\r\n\x1a" "cd", {"ab", "", ""}},
        {"NUL and other controls stay", std::string("a\0b\tc", 5), {std::string("a\0b\tc", 5)}},
        {"CR as byte 128, LF as byte 129", std::string(127, 'x') + "\r\nnext", {std::string(127, 'x'), "next"}},
        {"300 characters give 255", std::string(300, 'L') + "\r\nafter", {std::string(255, 'L'), "after"}},
        {"255 characters, then Ctrl-Z", std::string(256, 'k') + "\x1a" "z", {std::string(255, 'k'), ""}},
    };
    // The number of expected lines is also the number of reads, so an entry added to a case's list
    // adds a read.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.what;
    }
}

// The settings' lines: an LF alone ends one too, and CR LF stays one line end.
TEST(TextFileLines, LinesOfAnyEnd) {
    // "a\n\rb" gives three lines because only CR followed by LF counts as a pair: the LF ends "a",
    // the CR ends an empty line, then comes "b". The limit of 255 characters and the Ctrl-Z rule
    // are the same as for ReadLine.
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"LF alone", "abc\ndef\n", {"abc", "def", ""}},
        {"CR LF is one line end", "a\r\nb\r\n", {"a", "b", ""}},
        {"LF CR is two", "a\n\rb", {"a", "", "b"}},
        {"the three mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"300 characters, then LF", std::string(300, 'L') + "\nafter", {std::string(255, 'L'), "after"}},
        {"Ctrl-Z still ends the text", "a\n\x1a" "b\n", {"a", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.lines.size()), ReadLineOfAnyEnd), c.lines) << c.what;
    }
}

// SkipLine follows the rules of ReadLine, where an LF alone ends nothing. The first skip thus
// passes "one\ntwo\r\n" as a single line, the next read finds the empty line before the second CR
// LF, and the one after it finds "four".
TEST(TextFileLines, SkipLineConsumesOneLineEnd) {
    TempDir dir;
    dir.Write("t.txt", "one\ntwo\r\n\r\nfour\r");
    TextFile file;
    ASSERT_EQ(OpenTextForReading(file, Name(dir / "t.txt")), kIoOk);
    CountedString line;
    EXPECT_EQ(SkipLine(file), kIoOk);
    EXPECT_EQ(ReadLine(file, line), kIoOk);
    EXPECT_EQ(line.View(), "");
    EXPECT_EQ(ReadLine(file, line), kIoOk);
    EXPECT_EQ(line.View(), "four");
    // Nothing is left at this point; skipping at the end of the text succeeds, just as reading
    // there does.
    EXPECT_EQ(SkipLine(file), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
}

// A variable never opened and one closed again answer alike. Reading, skipping and asking for the
// end report kIoNotOpenForReading, while closing reports kIoNotOpen.
TEST(TextFileLines, WrongStateGivesTheLayersOwnCodes) {
    TextFile file;
    CountedString line;
    EXPECT_EQ(ReadLine(file, line), kIoNotOpenForReading);
    EXPECT_EQ(SkipLine(file), kIoNotOpenForReading);
    EXPECT_EQ(CloseFile(file), kIoNotOpen);
    bool atEnd = false;
    EXPECT_EQ(AtEndOfText(file, atEnd), kIoNotOpenForReading);
    TempDir dir;
    dir.Write("t.txt", "x");
    ASSERT_EQ(OpenTextForReading(file, Name(dir / "t.txt")), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    EXPECT_EQ(ReadLine(file, line), kIoNotOpenForReading);
    EXPECT_EQ(CloseFile(file), kIoNotOpen);
}

// The end of the text is the end of the file or a Ctrl-Z, never an empty line.
TEST(TextFileLines, EndOfText) {
    // A line end that is the last thing in the text opens no further line: "a\r\n" holds one line
    // and "a\r\n\r\n" two, the second of them empty. An overlong line counts once, since its
    // surplus is consumed with it.
    struct Case {
        std::string bytes;
        int linesBeforeTheEnd;
    } cases[] = {{"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\n\r\n", 2}, {"\r\n\r\nb", 3},
                 {"a\r\n\x1a" "b\r\n", 1}, {std::string(300, 'x') + "\r\ny", 2}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("t.txt", c.bytes);
        TextFile file;
        ASSERT_EQ(OpenTextForReading(file, Name(dir / "t.txt")), kIoOk);
        int lines = 0;
        bool atEnd = false;
        // The end has to be asked for before each read, because ReadLine returns kIoOk with an
        // empty line there too. The bound of 10 lies above the largest expected count, 3, and
        // keeps a wrong answer from looping forever.
        for (; lines < 10; ++lines) {
            ASSERT_EQ(AtEndOfText(file, atEnd), kIoOk);
            if (atEnd) break;
            CountedString line;
            ASSERT_EQ(ReadLine(file, line), kIoOk);
        }
        EXPECT_EQ(lines, c.linesBeforeTheEnd) << testing::PrintToString(c.bytes);
        EXPECT_EQ(CloseFile(file), kIoOk);
    }
}

// OpenRecordFile does not create a missing file, CreateForAppending does; the same variable can be
// used for the second call because the failed open left it closed.
TEST(FileOpening, MissingFileGivesTwoAndLeavesTheVariableClosed) {
    TempDir dir;
    TextFile text;
    EXPECT_EQ(OpenTextForReading(text, Name(dir / "none")), kIoFileNotFound);
    EXPECT_EQ(text.state, TextFile::State::Closed);
    RecordFile records;
    EXPECT_EQ(OpenRecordFile(records, Name(dir / "none"), 1, kReadWriteDenyNone), kIoFileNotFound);
    EXPECT_FALSE(records.open);
    EXPECT_EQ(CreateForAppending(records, Name(dir / "none")), kIoOk);
    EXPECT_TRUE(records.open);
    EXPECT_EQ(CloseFile(records), kIoOk);
    EXPECT_EQ(ReadFile(dir / "none"), "");
}

// A file is known by its identity, not by its name: a file renamed over the name is another one.
TEST(FileOpening, IdentityFollowsTheFileNotTheName) {
    TempDir dir;
    dir.Write("a", "content");
    TextFile text;
    ASSERT_EQ(OpenTextForReading(text, Name(dir / "a")), kIoOk);
    // A copy, so that it outlasts the close and the later opens it is compared with.
    const FileIdentity read = text.opened;
    EXPECT_EQ(read.size, 7u);
    EXPECT_EQ(CloseFile(text), kIoOk);

    RecordFile same;
    ASSERT_EQ(OpenRecordFile(same, Name(dir / "a"), 1, kReadWriteDenyNone), kIoOk);
    EXPECT_EQ(same.opened, read);
    // Cuts the file to no bytes, so that the content read at the end can only have come from the
    // file renamed over it.
    EXPECT_EQ(EmptyFile(same), kIoOk);
    EXPECT_EQ(CloseFile(same), kIoOk);
    EXPECT_EQ(ReadFile(dir / "a"), "");

    dir.Write("b", "content");
    // "b" was written while "a" still existed, so the two are distinct files at the same moment
    // and cannot share a file number. The rename then replaces the old "a".
    std::filesystem::rename(dir / "b", dir / "a");
    RecordFile other;
    ASSERT_EQ(OpenRecordFile(other, Name(dir / "a"), 1, kReadWriteDenyNone), kIoOk);
    EXPECT_EQ(other.opened.size, 7u);
    EXPECT_NE(other.opened, read);  // read's size is 7, as this one's; only the file differs
    EXPECT_EQ(CloseFile(other), kIoOk);
    EXPECT_EQ(ReadFile(dir / "a"), "content");
}

// A file that the system hands the same number again, at the same size, is told apart by the time
// of its last write, kept at the system's full resolution.
TEST(FileOpening, IdentityHoldsTheTimeOfTheLastWrite) {
    TempDir dir;
    dir.Write("a", "content");
    const auto written = std::filesystem::last_write_time(dir / "a");
    TextFile text;
    ASSERT_EQ(OpenTextForReading(text, Name(dir / "a")), kIoOk);
    const FileIdentity read = text.opened;
    EXPECT_EQ(CloseFile(text), kIoOk);
    EXPECT_NE(read.modified, 0u);
    // Moves the time by one microsecond without touching the content. File number and size stay
    // equal, so the identities differ by the time alone; a time cut to milliseconds or seconds
    // could hide the step.
    std::filesystem::last_write_time(dir / "a", written + std::chrono::microseconds(1));
    ASSERT_EQ(OpenTextForReading(text, Name(dir / "a")), kIoOk);
    EXPECT_EQ(text.opened.file, read.file);
    EXPECT_EQ(text.opened.size, read.size);
    EXPECT_NE(text.opened, read);
    EXPECT_EQ(CloseFile(text), kIoOk);
}

// Reading goes on where it stopped after the file was closed and opened again.
TEST(FileOpening, TextFileOpenedAgainGoesOnWhereItStopped) {
    TempDir dir;
    std::string bytes = "first line\r\n";
    for (int i = 0; i < 20; ++i) bytes += "line " + std::to_string(i) + " " + std::string(20, 'x') + "\r\n";
    dir.Write("t", bytes);
    TextFile file;
    ASSERT_EQ(OpenTextForReading(file, Name(dir / "t")), kIoOk);
    const FileIdentity first = file.opened;
    CountedString line;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ReadLine(file, line), kIoOk);
    // Counts the bytes of the lines handed out, line ends included, and not whatever may have been
    // read ahead. Taken before the close, while the variable still describes the open file.
    const std::uint64_t at = ConsumedBytes(file);
    EXPECT_EQ(at, bytes.find("line 6 "));  // seven lines, each with its CR LF
    EXPECT_EQ(CloseFile(file), kIoOk);
    ASSERT_EQ(ReopenTextAt(file, Name(dir / "t"), at), kIoOk);
    EXPECT_EQ(file.opened, first);
    EXPECT_EQ(ReadLine(file, line), kIoOk);
    EXPECT_EQ(line.View(), "line 6 " + std::string(20, 'x'));
    for (int i = 7; i < 20; ++i) EXPECT_EQ(ReadLine(file, line), kIoOk);
    bool atEnd = false;
    EXPECT_EQ(AtEndOfText(file, atEnd), kIoOk);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(CloseFile(file), kIoOk);
    EXPECT_EQ(ReopenTextAt(file, Name(dir / "gone"), at), kIoFileNotFound);
}

// Creating only where the name is free never touches a file that has it; erasing removes the name.
TEST(FileOpening, CreateWhereAbsentAndErase) {
    TempDir dir;
    // Starts as true, so that the false expected below must have been written by the call.
    bool existed = true;
    EXPECT_EQ(CreateEmptyIfAbsent(Name(dir / "new"), existed), kIoOk);
    EXPECT_FALSE(existed);
    EXPECT_EQ(ReadFile(dir / "new"), "");
    dir.Write("kept", "answers");
    EXPECT_EQ(CreateEmptyIfAbsent(Name(dir / "kept"), existed), kIoOk);
    EXPECT_TRUE(existed);
    EXPECT_EQ(ReadFile(dir / "kept"), "answers");
    EXPECT_EQ(EraseFile(Name(dir / "kept")), kIoOk);
    EXPECT_FALSE(dir.Exists("kept"));
    EXPECT_EQ(EraseFile(Name(dir / "kept")), kIoFileNotFound);
}

// The size as it is now, and bytes read past the size the open found.
TEST(RecordFiles, SizeNowAndBytesAtAnOffset) {
    // The open finds 3 bytes and the append makes them 8. Reading from offset 2 into a buffer of 8
    // then yields 6 bytes, "cdefgh". Fewer bytes than asked for is no error here: the call returns
    // kIoOk and `got` tells how many arrived, unlike ReadRecord, which reports a short read.
    TempDir dir;
    dir.Write("m", "abc");
    RecordFile file;
    ASSERT_EQ(CreateForAppending(file, Name(dir / "m")), kIoOk);
    ASSERT_EQ(AppendEntry(file, "defgh", 5), kIoOk);
    std::uint64_t size = 0;
    EXPECT_EQ(FileSize(file, size), kIoOk);
    EXPECT_EQ(size, 8u);
    char bytes[8] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(ReadBytesAt(file, 2, bytes, sizeof bytes, got), kIoOk);
    EXPECT_EQ(std::string(bytes, got), "cdefgh");
    EXPECT_EQ(CloseFile(file), kIoOk);
}

TEST(FileOpening, NameEndsAtItsFirstNul) {
    TempDir dir;
    dir.Write("real", "x");
    TextFile text;
    // The view is given its length, 5, because a plain literal would end at its leading NUL and
    // add nothing to the name. The open succeeds because the name counts only up to that NUL.
    EXPECT_EQ(OpenTextForReading(text, Join({dir / "real", std::string_view("\0junk", 5)})), kIoOk);
    EXPECT_EQ(CloseFile(text), kIoOk);
}

// The file holds 250 bytes, one record of 198 and 52 bytes of a second. The short read still
// delivers those 52 bytes and moves the position past them to 250, not to 396.
TEST(RecordFiles, PartialLastRecord) {
    TempDir dir;
    dir.Write("r", std::string(198, 'a') + std::string(52, 'b'));
    RecordFile file;
    ASSERT_EQ(OpenRecordFile(file, Name(dir / "r"), 198, kReadWriteDenyNone), kIoOk);
    char record[198];
    EXPECT_EQ(ReadRecord(file, record), kIoOk);
    EXPECT_EQ(file.position, 198u);
    // Marks the buffer, so that the "z" at index 52 shows that a short read leaves the rest of it
    // untouched.
    std::fill(record, record + 198, 'z');
    EXPECT_EQ(ReadRecord(file, record), kIoShortRead);
    EXPECT_EQ(std::string(record, 53), std::string(52, 'b') + "z");
    EXPECT_EQ(file.position, 250u);
    EXPECT_EQ(CloseFile(file), kIoOk);
}

TEST(RecordFiles, EmptyFileAndWholeRecords) {
    TempDir dir;
    dir.Write("empty", "");
    dir.Write("two", std::string(396, 'r'));
    RecordFile file;
    ASSERT_EQ(OpenRecordFile(file, Name(dir / "empty"), 198, kReadWriteDenyNone), kIoOk);
    EXPECT_EQ(file.opened.size, 0u);
    char record[198];
    EXPECT_EQ(ReadRecord(file, record), kIoShortRead);
    EXPECT_EQ(CloseFile(file), kIoOk);

    ASSERT_EQ(OpenRecordFile(file, Name(dir / "two"), 198, kReadWriteDenyNone), kIoOk);
    EXPECT_EQ(ReadRecord(file, record), kIoOk);
    EXPECT_EQ(ReadRecord(file, record), kIoOk);
    EXPECT_EQ(ReadRecord(file, record), kIoShortRead);
    EXPECT_EQ(SeekRecord(file, 5), kIoOk);  // beyond the end: accepted; nothing there to read
    EXPECT_EQ(ReadRecord(file, record), kIoShortRead);
    // Records count from 0, so this is the second and last one, at byte 198. It also shows that
    // neither the short reads nor the seek beyond the end stop the file from being used further.
    EXPECT_EQ(SeekRecord(file, 1), kIoOk);
    EXPECT_EQ(ReadRecord(file, record), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
}

// Three records of 3 bytes are asked for and 7 bytes are there. The count is 2, yet the odd "g" is
// copied into the buffer as well and the position passes it. Unlike ReadRecord, a shortage is
// reported by the count alone, with kIoOk, even when it is 0.
TEST(RecordFiles, ReadRecordsCountsWholeRecordsOnly) {
    TempDir dir;
    dir.Write("m", "abcdefg");
    RecordFile file;
    ASSERT_EQ(OpenRecordFile(file, Name(dir / "m"), 3, kReadWriteDenyNone), kIoOk);
    char data[9] = {};
    std::uint32_t got = 9;
    EXPECT_EQ(ReadRecords(file, data, 3, got), kIoOk);
    EXPECT_EQ(got, 2u);  // "abc", "def"; the "g" is no record
    EXPECT_EQ(std::string(data, 7), "abcdefg");
    EXPECT_EQ(file.position, 7u);
    EXPECT_EQ(ReadRecords(file, data, 1, got), kIoOk);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(CloseFile(file), kIoOk);
}

// Reading gives kIoNotOpen here as well; the separate code kIoNotOpenForReading is what text files
// answer.
TEST(RecordFiles, ClosedVariableGives103) {
    RecordFile file;
    std::uint32_t n = 0;
    char record[1];
    EXPECT_EQ(CloseFile(file), kIoNotOpen);
    EXPECT_EQ(SeekRecord(file, 0), kIoNotOpen);
    EXPECT_EQ(ReadRecord(file, record), kIoNotOpen);
    EXPECT_EQ(ReadRecords(file, record, 1, n), kIoNotOpen);
    EXPECT_EQ(AppendEntry(file, "x", 1), kIoNotOpen);
}

// Every mode the program uses denies nothing: a second opener of the same file, reading or
// writing, gets in. A mode that would deny others something is refused instead of granted
// silently, with the platform's number for an invalid argument.
TEST(ShareModes, DenyNoneSharesAndOtherModesAreRefused) {
    TempDir dir;
    dir.Write("f", "0123456789");
    RecordFile first;
    RecordFile second;
    ASSERT_EQ(OpenRecordFile(first, Name(dir / "f"), 5, kReadWriteDenyNone), kIoOk);
    ASSERT_EQ(OpenRecordFile(second, Name(dir / "f"), 5, kReadOnlyDenyNone), kIoOk);
    char record[5];
    EXPECT_EQ(ReadRecord(second, record), kIoOk);
    EXPECT_EQ(CloseFile(second), kIoOk);
    EXPECT_EQ(CloseFile(first), kIoOk);
    // The low digits are those of the two accepted modes, 0x42 and 0x40; what differs is the high
    // digit, 0 to 3 instead of 4. A refusal must also leave the variable closed.
    for (OpenMode mode : {0x02, 0x12, 0x22, 0x32, 0x00, 0x10}) {
        RecordFile refused;
        EXPECT_EQ(OpenRecordFile(refused, Name(dir / "f"), 1, mode), kInvalidArgument) << int(mode);
        EXPECT_FALSE(refused.open);
    }
    EXPECT_EQ(kReadWriteDenyNone, 0x42);
    EXPECT_EQ(kReadOnlyDenyNone, 0x40);
}

// Although the file exists, the creating call opens it with its 3 bytes kept, and the entry lands
// behind them without any seek.
TEST(Appending, CreatingNeverEmptiesAFileThatExistsByNow) {
    TempDir dir;
    dir.Write("m", "\x02hi");
    RecordFile file;
    ASSERT_EQ(CreateForAppending(file, Name(dir / "m")), kIoOk);
    EXPECT_EQ(AppendEntry(file, "\x01x", 2), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    EXPECT_EQ(ReadFile(dir / "m"), "\x02hi\x01x");
}

// A name that a listing showed absent is created exclusively; whatever another writer put there
// meanwhile is opened as it is (never emptied), and only where it is a regular file.
TEST(Appending, NameListedAbsentIsCreatedOrTakenAsItIsByNow) {
    struct Case {
        const char* what;
        std::string before;  // empty: nothing at the name; "/": a directory
        bool opens;
        std::string after;
    } cases[] = {
        {"still absent", "", true, "\x01x"},
        {"a file by now", "\x02hi", true, "\x02hi\x01x"},
        {"a directory by now", "/", false, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.before == "/") {
            dir.MakeDir("m");
        } else if (!c.before.empty()) {
            dir.Write("m", c.before);
        }
        RecordFile file;
        // Listed::Absent is what the caller believed, and in two of the cases it no longer holds
        // when the call is made.
        const IoErrorCode code = CreateForAppending(file, Name(dir / "m"), Listed::Absent);
        // Only success or failure is fixed; the code itself is printed but not compared.
        EXPECT_EQ(code == kIoOk, c.opens) << c.what << ": " << code;
        EXPECT_EQ(file.open, code == kIoOk) << c.what;
        // After a refusal there is nothing to append to or close; what remains to be shown is that
        // the directory still stands.
        if (code != kIoOk) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "m")) << c.what;
            continue;
        }
        EXPECT_EQ(AppendEntry(file, "\x01x", 2), kIoOk) << c.what;
        EXPECT_EQ(CloseFile(file), kIoOk) << c.what;
        EXPECT_EQ(ReadFile(dir / "m"), c.after) << c.what;
    }
}

// Numbers up to 88 come through unchanged and those from 89 on are negated, so 88 stays 88 and 89
// becomes -89. The two values next to each other pin the border.
TEST(Failures, SystemNumbersBecomeCodes) {
    EXPECT_EQ(CodeFromSystemError(0), 0);
    EXPECT_EQ(CodeFromSystemError(ENOENT), 2);
    EXPECT_EQ(CodeFromSystemError(88), 88);
    EXPECT_EQ(CodeFromSystemError(89), -89);
    EXPECT_EQ(CodeFromSystemError(113), -113);
}

}  // namespace
