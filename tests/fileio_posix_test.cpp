// The file layer where POSIX decides: permissions, FIFOs and devices, share modes, locks seen
// from another process, other writers and the file size limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "tests/child_process.h"
#include "tests/temp_dir.h"

namespace {

CountedString Name(const std::string& path) { return Text(path); }

// A FIFO, a link to a device, a directory, a regular file and a link to it.
void MakeFilesOfEveryKind(const TempDir& dir) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
    dir.MakeDir("directory");
    dir.Write("plain", "x");
    ASSERT_EQ(symlink((dir / "plain").c_str(), (dir / "link").c_str()), 0);
}

// Only regular files open, and nothing waits: a FIFO with no writer, a device, a link to one, a
// directory are all files that cannot be opened. A reading open follows a link to a regular file
// (the sysop's own files may be links); an open for appending refuses every link.
TEST(FileOpening, OnlyRegularFilesOpen) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeFilesOfEveryKind(dir));
    struct Case {
        const char* name;
        IoErrorCode code;
        IoErrorCode appending;
    } cases[] = {{"fifo", ENXIO, ENXIO},   {"zero", ENXIO, ELOOP}, {"directory", EISDIR, EISDIR},
                 {"plain", kIoOk, kIoOk}, {"link", kIoOk, ELOOP}};
    for (const Case& c : cases) {
        TextFile text;
        EXPECT_EQ(OpenTextForReading(text, Name(dir / c.name)), c.code) << c.name;
        EXPECT_EQ(text.state == TextFile::State::Reading, c.code == kIoOk) << c.name;
        if (c.code == kIoOk) CloseFile(text);
        if (std::string(c.name) == "directory") continue;  // no read-write open of a directory at all
        RecordFile records;
        EXPECT_EQ(CreateForAppending(records, Name(dir / c.name)), c.appending) << c.name;
        if (c.appending == kIoOk) CloseFile(records);
    }
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

// Every open that asks to refuse links refuses one at the last part of the name, to a file or to
// nothing, reading or writing, and creates nothing it names; a link among the directories in
// front is followed.
TEST(FileOpening, RefusedLinksAtTheNameOnly) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeFilesOfEveryKind(dir));
    ASSERT_EQ(symlink((dir / "nothing").c_str(), (dir / "dangling").c_str()), 0);
    dir.Write("real/inside", "y");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "through").c_str()), 0);
    struct Case {
        const char* name;
        IoErrorCode code;
    } cases[] = {{"link", ELOOP}, {"dangling", ELOOP}, {"plain", kIoOk}, {"through/inside", kIoOk}};
    for (const Case& c : cases) {
        TextFile text;
        EXPECT_EQ(OpenTextForReading(text, Name(dir / c.name), Links::Refused), c.code) << c.name;
        if (c.code == kIoOk) CloseFile(text);
        EXPECT_EQ(ReopenTextAt(text, Name(dir / c.name), 1, Links::Refused), c.code) << c.name;
        if (c.code == kIoOk) CloseFile(text);
        for (const OpenMode mode : {kReadOnlyDenyNone, kReadWriteDenyNone}) {
            RecordFile records;
            EXPECT_EQ(OpenRecordFile(records, Name(dir / c.name), 1, mode, Links::Refused), c.code) << c.name;
            if (c.code == kIoOk) CloseFile(records);
        }
        bool existed = false;
        EXPECT_EQ(CreateEmptyIfAbsent(Name(dir / c.name), existed), kIoOk) << c.name;
        EXPECT_TRUE(existed) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
    EXPECT_EQ(ReadFile(dir / "real/inside"), "y");
    bool isLink = false;
    CountedString target;
    ASSERT_EQ(LinkAt(Name(dir / "dangling"), isLink, target), kIoOk);
    EXPECT_TRUE(isLink);
    EXPECT_EQ(std::string(target.View()), dir / "nothing");
    ASSERT_EQ(LinkAt(Name(dir / "through/inside"), isLink, target), kIoOk);
    EXPECT_FALSE(isLink);
    EXPECT_EQ(target.length, 0);
}

// Where a listing showed no entry, whatever is at the name by the open was put there since: a link
// is never followed, not even one to nothing (its target is not created), and only a regular file
// is taken as it is.
TEST(FileOpening, NameListedAbsentFollowsNoLinkAndOpensOnlyRegularFiles) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeFilesOfEveryKind(dir));
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "dangling").c_str()), 0);
    struct Case {
        const char* name;
        IoErrorCode code;
    } cases[] = {{"fifo", ENXIO},  {"zero", ELOOP},     {"directory", EISDIR}, {"plain", kIoOk},
                 {"link", ELOOP},  {"dangling", ELOOP}, {"absent", kIoOk}};
    for (const Case& c : cases) {
        RecordFile file;
        EXPECT_EQ(CreateForAppending(file, Name(dir / c.name), Listed::Absent), c.code) << c.name;
        EXPECT_EQ(file.open, c.code == kIoOk) << c.name;
        if (c.code == kIoOk) CloseFile(file);
    }
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "absent"));
}

TEST(FileOpening, RecordFilesAskForWriteAccessTextFilesDoNot) {
    TempDir dir;
    dir.Write("ro", "data");
    OpenToEveryone(dir.path());
    chmod((dir / "ro").c_str(), 0444);
    const std::string path = dir / "ro";
    const int status = InChild([&] {
        DropRoot();
        RecordFile records;
        const IoErrorCode refused = OpenRecordFile(records, Name(path), 1, kReadWriteDenyNone);
        TextFile text;
        if (OpenTextForReading(text, Name(path)) != kIoOk) return 1;
        return refused == EACCES && !records.open ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST(Appending, EntryLandsAtTheTrueEnd) {
    TempDir dir;
    dir.Write("m", "a");
    RecordFile file;
    ASSERT_EQ(CreateForAppending(file, Name(dir / "m")), kIoOk);
    {
        const int fd = open((dir / "m").c_str(), O_WRONLY | O_APPEND);  // another writer
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "bc", 2), 2);
        close(fd);
    }
    ASSERT_EQ(AppendEntry(file, "\x01Z", 2), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    EXPECT_EQ(ReadFile(dir / "m"), "abc\x01Z");
}

// A lock of bytes beyond the end keeps other lockers out, and nobody else out of the file.
TEST(Locking, BytesBeyondTheEndKeepOnlyOtherLockersOut) {
    TempDir dir;
    dir.Write("t", "record");
    const std::string path = dir / "t";
    RecordFile holder;
    ASSERT_EQ(OpenRecordFile(holder, Name(path), 1, kReadWriteDenyNone), kIoOk);
    bool taken = false;
    ASSERT_EQ(TryLockBytes(holder, 0x7FFFFFF0, 1, taken), kIoOk);
    ASSERT_TRUE(taken);
    const int other = InChild([&] {
        RecordFile file;
        if (OpenRecordFile(file, Name(path), 6, kReadWriteDenyNone) != kIoOk) return 1;
        char record[6];
        if (ReadRecord(file, record) != kIoOk) return 2;  // the BBS reads on
        bool got = true;
        if (TryLockBytes(file, 0x7FFFFFF0, 1, got) != kIoOk || got) return 3;
        if (TryLockBytes(file, 0x7FFFFFF1, 1, got) != kIoOk || !got) return 4;  // other bytes are free
        return 0;
    });
    EXPECT_EQ(other, 0);
    EXPECT_EQ(CloseFile(holder), kIoOk);  // the close lets go
    const int after = InChild([&] {
        RecordFile file;
        bool got = false;
        if (OpenRecordFile(file, Name(path), 1, kReadWriteDenyNone) != kIoOk) return 1;
        return TryLockBytes(file, 0x7FFFFFF0, 1, got) == kIoOk && got ? 0 : 2;
    });
    EXPECT_EQ(after, 0);
}

// The lock belongs to the open file: closing another descriptor of the same file, as any later
// open and close of it in the process does, keeps it (a classic POSIX lock would be dropped). What
// another process sees of it, and of a lock let go.
TEST(Locking, LockIsKeptWhenAnotherOpenOfTheFileIsClosed) {
    TempDir dir;
    dir.Write("t", "record");
    const std::string path = dir / "t";
    RecordFile holder;
    ASSERT_EQ(OpenRecordFile(holder, Name(path), 1, kReadWriteDenyNone), kIoOk);
    bool taken = false;
    ASSERT_EQ(TryLockBytes(holder, 0x7FFFFFF0, 2, taken), kIoOk);
    ASSERT_TRUE(taken);
    RecordFile again;
    ASSERT_EQ(OpenRecordFile(again, Name(path), 1, kReadWriteDenyNone), kIoOk);
    ASSERT_EQ(CloseFile(again), kIoOk);
    ASSERT_EQ(UnlockBytes(holder, 0x7FFFFFF1, 1), kIoOk);
    const int other = InChild([&] {
        RecordFile file;
        if (OpenRecordFile(file, Name(path), 1, kReadWriteDenyNone) != kIoOk) return 1;
        LockSeen seen = LockSeen::None;
        if (LockSeenOn(file, 0x7FFFFFF0, 1, seen) != kIoOk || seen != LockSeen::Exclusive) return 2;
        if (LockSeenOn(file, 0x7FFFFFF1, 1, seen) != kIoOk || seen != LockSeen::None) return 3;  // let go
        bool got = true;
        if (TryLockBytes(file, 0x7FFFFFF0, 1, got) != kIoOk || got) return 4;
        // Another program's read lock is seen as shared.
        struct flock read {};
        read.l_type = F_RDLCK;
        read.l_whence = SEEK_SET;
        read.l_start = 0x7FFFFFF1;
        read.l_len = 1;
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || fcntl(fd, F_SETLK, &read) != 0) return 5;
        return InChild([&] {
            RecordFile look;
            LockSeen shared = LockSeen::None;
            if (OpenRecordFile(look, Name(path), 1, kReadWriteDenyNone) != kIoOk) return 6;
            return LockSeenOn(look, 0x7FFFFFF1, 1, shared) == kIoOk && shared == LockSeen::Shared ? 0 : 7;
        });
    });
    EXPECT_EQ(other, 0);
    EXPECT_EQ(CloseFile(holder), kIoOk);
}

TEST(Appending, EntryThatLandsOnlyInPartIsCutOff) {
    TempDir dir;
    dir.Write("m", std::string(10, 'e'));
    const std::string path = dir / "m";
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{15, 15};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
        RecordFile file;
        if (CreateForAppending(file, Name(path)) != kIoOk) return 98;
        const IoErrorCode appended = AppendEntry(file, std::string(20, 'n').data(), 20);
        CloseFile(file);
        return appended;
    });
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(ReadFile(path), std::string(10, 'e'));
}

// The order in which the directory lists its entries.
std::vector<std::string> Listed(const std::string& directory) {
    std::vector<std::string> names;
    EXPECT_EQ(ListDirectory(Text(directory), [](void* context, std::string_view name, EntryKind) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(name);
        return true;
    }, &names), kIoOk);
    return names;
}

// As DOS finds a name: an entry of exactly that name wins over one in another letter case, whether
// the listing shows it first or last (both orders are checked to occur here).
TEST(NamesIgnoringCase, ExactNameWinsWhereverTheListingShowsIt) {
    TempDir dir;
    for (int i = 0; i < 16; ++i) {
        const std::string exact = "File" + std::to_string(i) + ".Txt";
        const std::string other = "fILE" + std::to_string(i) + ".tXT";
        dir.Write(i % 2 ? exact : other, "");
        dir.Write(i % 2 ? other : exact, "");
    }
    dir.Write("only.TXT", "");
    const std::vector<std::string> order = Listed(dir.path());
    bool exactFirst = false, otherFirst = false;
    for (int i = 0; i < 16; ++i) {
        const auto exact = std::find(order.begin(), order.end(), "File" + std::to_string(i) + ".Txt");
        const auto other = std::find(order.begin(), order.end(), "fILE" + std::to_string(i) + ".tXT");
        (exact < other ? exactFirst : otherFirst) = true;
        CountedString found;
        bool present = false;
        ASSERT_EQ(FindNameIgnoringCase(Text(dir.path()), "File" + std::to_string(i) + ".Txt", found, present), kIoOk);
        EXPECT_TRUE(present);
        EXPECT_EQ(found.View(), "File" + std::to_string(i) + ".Txt");
    }
    ASSERT_TRUE(exactFirst && otherFirst) << "the listing showed the pairs in one order only";
    CountedString found;
    bool present = false;
    ASSERT_EQ(FindNameIgnoringCase(Text(dir.path()), "ONLY.txt", found, present), kIoOk);
    EXPECT_TRUE(present);
    EXPECT_EQ(found.View(), "only.TXT");
    ASSERT_EQ(FindNameIgnoringCase(Text(dir.path()), "File1.Tx", found, present), kIoOk);
    EXPECT_FALSE(present);
}

}  // namespace
