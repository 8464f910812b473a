// The dry run's file system, row by row, on real files: no row that would change something
// reaches a system call that changes files, takes a lock or opens a file for writing; an
// existing name is opened for reading only and keeping its access time, and a FIFO or a device
// is looked at, never opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/file_system.h"
#include "support/syscalls_posix.h"
#include "tests/temp_dir.h"

namespace {

// Every call of the table of system calls that would change a file, lock one, or open one for
// writing, creating or at a FIFO: counted, and still made, so that a row that reaches the system
// shows in the count and in the files.
struct Reached {
    std::vector<std::string> calls;
    std::vector<int> openFlags;
};
Reached reached;

void SwapInRecorders() {
    sys::rows.open = [](const char* path, int flags, mode_t mode) {
        reached.openFlags.push_back(flags);
        struct stat status {};
        const bool fifo = ::stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
        if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) || fifo) reached.calls.push_back(std::string("open ") + path);
        return sys::RealSystemCalls().open(path, flags, mode);
    };
    sys::rows.write = [](int fd, const void* buffer, size_t count) {
        reached.calls.push_back("write");
        return sys::RealSystemCalls().write(fd, buffer, count);
    };
    sys::rows.ftruncate = [](int fd, off_t length) {
        reached.calls.push_back("ftruncate");
        return sys::RealSystemCalls().ftruncate(fd, length);
    };
    sys::rows.unlink = [](const char* path) {
        reached.calls.push_back("unlink");
        return sys::RealSystemCalls().unlink(path);
    };
    sys::rows.lock = [](int fd, int command, struct flock* lock) {
        if (command != F_GETLK
#ifdef F_OFD_GETLK
            && command != F_OFD_GETLK
#endif
        ) {
            reached.calls.push_back("lock");
        }
        return sys::RealSystemCalls().lock(fd, command, lock);
    };
    sys::rows.lockWhole = [](int fd, int operation) {
        reached.calls.push_back("flock");
        return sys::RealSystemCalls().lockWhole(fd, operation);
    };
}

class DryRun : public ::testing::Test {
protected:
    void SetUp() override {
        reached = {};
        dir.Write("kept", "abc");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
        SwapInRecorders();
    }
    void TearDown() override { sys::ResetSystemCalls(); }

    // A file of the dry run opened as a run opens one it appends to.
    FileHandle OpenKept() {
        OpenRequest request{kReadWriteDenyNone, Creation::CreateIfAbsent, true};
        FileHandle handle;
        FileIdentity opened;
        EXPECT_EQ(DryRunFileSystem().open(name("kept").c_str(), request, handle, opened), kIoOk);
        EXPECT_EQ(opened.size, 3u);
        return handle;
    }

    std::string name(const char* file) const { return dir / file; }

    TempDir dir;
};

// Each row that would change something, called as a run calls it: none reaches the system, and
// each answers as the step would have gone.
TEST_F(DryRun, NoRowThatChangesReachesTheSystem) {
    const FileSystem& dry = DryRunFileSystem();
    const FileHandle kept = OpenKept();
    const std::string absent = name("new");
    const std::string keptName = name("kept");
    struct Row {
        const char* row;
        std::function<IoErrorCode()> call;
    };
    const std::vector<Row> rows = {
        {"append", [&] { std::uint64_t partial = 0; return dry.append(kept, "xyz", 3, partial); }},
        {"truncate", [&] { return dry.truncate(kept, 0); }},
        {"erase", [&] { return dry.erase(keptName.c_str()); }},
        {"tryLock", [&] { bool taken = false; const IoErrorCode c = dry.tryLock(kept, 0, 1, taken); return taken ? c : 1; }},
        {"tryLockWhole", [&] { bool taken = false; const IoErrorCode c = dry.tryLockWhole(kept, taken); return taken ? c : 1; }},
        {"unlock", [&] { return dry.unlock(kept, 0, 1); }},
        {"tryTurn", [&] { bool taken = false; const IoErrorCode c = dry.tryTurn(absent.c_str(), false, taken); return taken ? c : 1; }},
        {"endTurn", [&] { return dry.endTurn(absent.c_str()); }},
        {"open to create", [&] {
             OpenRequest request{kReadWriteDenyNone, Creation::CreateIfAbsent, true};
             FileHandle handle;
             FileIdentity opened;
             const IoErrorCode code = dry.open(absent.c_str(), request, handle, opened);
             std::uint64_t partial = 0;
             return code == kIoOk ? dry.append(handle, "new", 3, partial) : code;
         }},
        {"open to create new", [&] {
             OpenRequest request{kReadWriteDenyNone, Creation::CreateNew, false};
             FileHandle handle;
             FileIdentity opened;
             return dry.open(absent.c_str(), request, handle, opened);
         }},
    };
    for (const Row& row : rows) {
        reached.calls.clear();
        EXPECT_EQ(row.call(), kIoOk) << row.row;
        EXPECT_TRUE(reached.calls.empty()) << row.row << " reached " << reached.calls.front();
    }
    // Not one of them is the real system's row.
    EXPECT_NE(dry.append, kRealFileSystem.append);
    EXPECT_NE(dry.truncate, kRealFileSystem.truncate);
    EXPECT_NE(dry.erase, kRealFileSystem.erase);
    EXPECT_NE(dry.tryLock, kRealFileSystem.tryLock);
    EXPECT_NE(dry.tryLockWhole, kRealFileSystem.tryLockWhole);
    EXPECT_NE(dry.unlock, kRealFileSystem.unlock);
    EXPECT_NE(dry.tryTurn, kRealFileSystem.tryTurn);
    EXPECT_NE(dry.endTurn, kRealFileSystem.endTurn);
    EXPECT_NE(dry.open, kRealFileSystem.open);
    EXPECT_EQ(dry.close(kept), kIoOk);
    EXPECT_EQ(ReadFile(keptName), "abc");
    EXPECT_FALSE(dir.Exists("new"));
}

// An existing file opens for reading only, keeping its access time, whatever the run asked; an
// exclusive creation where a file has the name opens nothing and tells the name taken; a FIFO is
// refused as the run's open refuses it, without being opened.
TEST_F(DryRun, OpensForReadingOnlyAndNeverAFifo) {
    const FileSystem& dry = DryRunFileSystem();
    EXPECT_EQ(dry.close(OpenKept()), kIoOk);
    ASSERT_EQ(reached.openFlags.size(), 1u);
    EXPECT_EQ(reached.openFlags[0] & O_ACCMODE, O_RDONLY);
    EXPECT_NE(reached.openFlags[0] & O_NOATIME, 0);
    FileHandle handle;
    FileIdentity opened;
    OpenRequest fresh{kReadWriteDenyNone, Creation::CreateNew, false};
    EXPECT_EQ(dry.open(name("kept").c_str(), fresh, handle, opened), kIoNameTaken);
    OpenRequest appending{kReadWriteDenyNone, Creation::CreateIfAbsent, true};
    EXPECT_EQ(dry.open(name("fifo").c_str(), appending, handle, opened), CodeFromSystemError(ENXIO));
    EXPECT_EQ(reached.openFlags.size(), 1u);
    EXPECT_TRUE(reached.calls.empty());
    // A listing keeps the directory's access time too.
    int entries = 0;
    const auto count = [](void* context, std::string_view, EntryKind) { return ++*static_cast<int*>(context) > 0; };
    EXPECT_EQ(dry.listDirectory(dir.path().c_str(), count, &entries), kIoOk);
    EXPECT_GE(entries, 2);
    ASSERT_EQ(reached.openFlags.size(), 2u);
    EXPECT_NE(reached.openFlags[1] & O_DIRECTORY, 0);
    EXPECT_NE(reached.openFlags[1] & O_NOATIME, 0);
}

// Through the file layer: a dry run's create-if-absent tells an existing name as existing.
TEST_F(DryRun, CreateIfAbsentTellsAnExistingName) {
    LeaveFilesUnchanged(nullptr, nullptr);
    bool existed = false;
    EXPECT_EQ(CreateEmptyIfAbsent(Text(name("kept")), existed), kIoOk);
    EXPECT_TRUE(existed);
    EXPECT_EQ(CreateEmptyIfAbsent(Text(name("new")), existed), kIoOk);
    EXPECT_FALSE(existed);
    AllowFileChanges();
    EXPECT_FALSE(dir.Exists("new"));
    EXPECT_TRUE(reached.calls.empty());
}

}  // namespace
