// The file layer over POSIX calls. Share modes: POSIX opens never keep other openers out, which
// is exactly what deny-none asks; a mode that would deny others something cannot be kept here and
// is refused with EINVAL rather than granted silently. Names are handed over as stored.
#include <cerrno>
#include <cstring>

#include "support/fileio_platform.h"
#include "support/syscalls_posix.h"

namespace {

int Descriptor(FileHandle handle) { return static_cast<int>(handle.native); }

IoErrorCode LastError() { return CodeFromSystemError(errno); }

int AccessFlags(OpenMode mode) {
    switch (mode & kAccessMask) {
        case 0: return O_RDONLY;
        case 1: return O_WRONLY;
        default: return O_RDWR;
    }
}

int CreationFlags(Creation creation) {
    switch (creation) {
        case Creation::ExistingOnly: return 0;
        case Creation::CreateIfAbsent: return O_CREAT;
        // Exclusive creation follows no link, not even one to nothing.
        case Creation::CreateNew: return O_CREAT | O_EXCL;
    }
    return 0;
}

int KeptTimes(const OpenRequest& request) { return request.keepAccessTime ? O_NOATIME : 0; }

std::uint64_t Nanoseconds(const timespec& time) {
    return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

}  // namespace

IoErrorCode SystemOpen(const char* name, const OpenRequest& request, FileHandle& handle,
                       FileIdentity& opened) {
    if ((request.mode & kShareMask) != kDenyNone) return CodeFromSystemError(EINVAL);
    // Without O_NONBLOCK, opening a FIFO waits for its other end; for a regular file it changes
    // nothing.
    // A link at the last part of the name fails the open (ELOOP), even one to nothing: with
    // O_CREAT the file it names is not created.
    const bool followNoLink = RefusesLinks(request);
    const int flags = AccessFlags(request.mode) | CreationFlags(request.creation) |
                      (request.append ? O_APPEND : 0) | (followNoLink ? O_NOFOLLOW : 0) | O_CLOEXEC |
                      O_NOCTTY | O_NONBLOCK;
    int fd = RetryOnInterrupt([&] { return sys::open(name, flags | KeptTimes(request), 0666); });
    // Only the file's owner may keep its access time; anyone else opens it as a run does.
    if (fd < 0 && errno == EPERM && KeptTimes(request) != 0) {
        fd = RetryOnInterrupt([&] { return sys::open(name, flags, 0666); });
    }
    if (fd < 0) return request.creation == Creation::CreateNew && errno == EEXIST ? kIoNameTaken : LastError();
    if (request.creation == Creation::CreateNew || request.listed == Listed::Regular) {
        // A new file is the one this open made: regular and empty. Of a listed one the listing told
        // the kind; a link put at the name since fails the open (ELOOP).
        handle.native = fd;
        opened = {};
        return kIoOk;
    }
    struct stat status {};
    int refusal = 0;
    if (sys::fstat(fd, &status) != 0) {
        refusal = errno;
    } else if (!S_ISREG(status.st_mode)) {
        refusal = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    }
    if (refusal != 0) {
        sys::close(fd);
        return CodeFromSystemError(refusal);
    }
    handle.native = fd;
    opened.volume = static_cast<std::uint64_t>(status.st_dev);
    opened.file = static_cast<std::uint64_t>(status.st_ino);
    opened.size = static_cast<std::uint64_t>(status.st_size);
    opened.modified = Nanoseconds(status.st_mtim);
    opened.changed = Nanoseconds(status.st_ctim);
    return kIoOk;
}

IoErrorCode SystemRead(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got) {
    const ssize_t n = RetryOnInterrupt([&] { return sys::read(Descriptor(handle), buffer, size); });
    got = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    return n < 0 ? LastError() : kIoOk;
}

IoErrorCode SystemReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size,
                         std::uint32_t& got) {
    auto* bytes = static_cast<char*>(buffer);
    got = 0;
    while (got < size) {
        const ssize_t n = RetryOnInterrupt([&] {
            return sys::pread(Descriptor(handle), bytes + got, size - got,
                              static_cast<off_t>(offset + got));
        });
        if (n < 0) return LastError();
        if (n == 0) break;
        got += static_cast<std::uint32_t>(n);
    }
    return kIoOk;
}

IoErrorCode SystemTruncate(FileHandle handle, std::uint64_t size) {
    const int result =
        RetryOnInterrupt([&] { return sys::ftruncate(Descriptor(handle), static_cast<off_t>(size)); });
    return result == 0 ? kIoOk : LastError();
}

IoErrorCode SystemSeek(FileHandle handle, std::uint64_t offset) {
    return sys::lseek(Descriptor(handle), static_cast<off_t>(offset), SEEK_SET) < 0 ? LastError() : kIoOk;
}

IoErrorCode SystemSize(FileHandle handle, std::uint64_t& size) {
    // The end found by a seek there, which leaves the position at the end: the size is asked of
    // record files only, which are read at offsets (pread) and appended to (O_APPEND), so the
    // position matters to nothing. A seek is a far cheaper call than fstat, which fills the whole
    // status (and is one per existing message file).
    size = 0;
    const off_t end = sys::lseek(Descriptor(handle), 0, SEEK_END);
    if (end < 0) return LastError();
    size = static_cast<std::uint64_t>(end);
    return kIoOk;
}

IoErrorCode SystemErase(const char* name) {
    return RetryOnInterrupt([&] { return sys::unlink(name); }) == 0 ? kIoOk : LastError();
}

namespace {

// Where the system has them, locks of the open file description: held until that description is
// closed. A classic lock belongs to the process and is dropped when it closes any descriptor of the
// file, which a later change could do without noticing.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

struct flock Bytes(short type, std::uint64_t offset, std::uint32_t length) {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    return lock;
}

// The command of the description's locks, or the classic one where the kernel is older than the
// C library (before Linux 3.15 it refuses the command as unknown).
int LockCall(int fd, int command, int classic, struct flock& lock) {
    const struct flock asked = lock;
    const int result = RetryOnInterrupt([&] { return sys::lock(fd, command, &lock); });
    if (result == 0 || errno != EINVAL || command == classic) return result;
    lock = asked;
    return RetryOnInterrupt([&] { return sys::lock(fd, classic, &lock); });
}

}  // namespace

IoErrorCode SystemTryLock(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken) {
    struct flock lock = Bytes(F_WRLCK, offset, length);
    const int result = LockCall(Descriptor(handle), kSetLock, F_SETLK, lock);
    taken = result == 0;
    if (result == 0 || errno == EAGAIN || errno == EACCES) return kIoOk;
    return LastError();
}

IoErrorCode SystemTryLockWhole(FileHandle handle, bool& taken) {
    const int result = RetryOnInterrupt([&] { return sys::lockWhole(Descriptor(handle), LOCK_EX | LOCK_NB); });
    taken = result == 0;
    return result == 0 || errno == EWOULDBLOCK ? kIoOk : LastError();
}

IoErrorCode SystemUnlock(FileHandle handle, std::uint64_t offset, std::uint32_t length) {
    struct flock lock = Bytes(F_UNLCK, offset, length);
    return LockCall(Descriptor(handle), kSetLock, F_SETLK, lock) == 0 ? kIoOk : LastError();
}

IoErrorCode SystemLockSeen(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder) {
    holder = LockSeen::None;
    struct flock lock = Bytes(F_WRLCK, offset, length);
    if (LockCall(Descriptor(handle), kGetLock, F_GETLK, lock) != 0) return LastError();
    if (lock.l_type != F_UNLCK) holder = lock.l_type == F_RDLCK ? LockSeen::Shared : LockSeen::Exclusive;
    return kIoOk;
}

IoErrorCode SystemAppend(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom) {
    const int fd = Descriptor(handle);
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    off_t entryStart = -1;
    partialFrom = kNothingLanded;
    while (done < count) {
        const ssize_t n = RetryOnInterrupt([&] { return sys::write(fd, bytes + done, count - done); });
        if (n <= 0) {
            if (done > 0 && entryStart >= 0) partialFrom = static_cast<std::uint64_t>(entryStart);
            return CodeFromSystemError(n < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::uint32_t>(n);
        // Only a partial write needs to know where the entry began.
        if (done == static_cast<std::uint32_t>(n) && done < count) {
            entryStart = sys::lseek(fd, 0, SEEK_CUR) - n;
        }
    }
    return kIoOk;
}

IoErrorCode SystemClose(FileHandle handle) {
    // Not retried: a close interrupted by a signal has still released the descriptor here.
    if (sys::close(Descriptor(handle)) != 0 && errno != EINTR) return LastError();
    return kIoOk;
}

namespace {

#ifdef DT_REG
EntryKind KindOf(unsigned char type) {
    if (type == DT_REG) return EntryKind::Regular;
    return type == DT_LNK || type == DT_UNKNOWN ? EntryKind::Unknown : EntryKind::Other;
}
#endif

#ifdef YELLIX_LIST_WITH_GETDENTS
// The entries in a buffer of the run's own, as a library's directory stream would need the heap;
// a directory of some hundred files takes one call.
IoErrorCode ListEntries(int fd, EntryVisitor visit, void* context) {
    alignas(8) char buffer[16384];
    IoErrorCode code = kIoOk;
    for (bool going = true; going;) {
        const ssize_t n = RetryOnInterrupt([&] { return sys::getdents(fd, buffer, sizeof buffer); });
        if (n < 0) code = LastError();
        if (n <= 0) break;
        for (ssize_t at = 0; at < n && going;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            going = visit(context, entry->d_name, KindOf(entry->d_type));
            at += entry->d_reclen;
        }
    }
    sys::close(fd);
    return code;
}
#else
// Through the C library's directory stream, which takes the descriptor over.
IoErrorCode ListEntries(int fd, EntryVisitor visit, void* context) {
    DIR* const directory = sys::fdopendir(fd);
    if (directory == nullptr) {
        const IoErrorCode code = LastError();
        sys::close(fd);
        return code;
    }
    IoErrorCode code = kIoOk;
    for (bool going = true; going;) {
        errno = 0;
        const struct dirent* entry = sys::readdir(directory);
        if (entry == nullptr) {
            if (errno != 0) code = LastError();
            break;
        }
#ifdef DT_REG
        going = visit(context, entry->d_name, KindOf(entry->d_type));
#else
        going = visit(context, entry->d_name, EntryKind::Unknown);
#endif
    }
    sys::closedir(directory);
    return code;
}
#endif

}  // namespace

IoErrorCode SystemIdentityOf(const char* name, FileIdentity& identity) {
    struct stat status {};
    if (RetryOnInterrupt([&] { return sys::stat(name, &status); }) != 0) return LastError();
    identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), 0};
    return kIoOk;
}

IoErrorCode SystemLinkAt(const char* name, bool& isLink, char* target, int size) {
    struct stat status {};
    isLink = false;
    if (size > 0) target[0] = '\0';
    if (sys::lstat(name, &status) != 0) return LastError();
    isLink = S_ISLNK(status.st_mode);
    if (!isLink || size <= 0) return kIoOk;
    const ssize_t n = sys::readlink(name, target, static_cast<std::size_t>(size - 1));
    target[n < 0 ? 0 : n] = '\0';
    return n < 0 ? LastError() : kIoOk;
}

IoErrorCode SystemListDirectory(const char* directory, EntryVisitor visit, void* context) {
    const int fd = RetryOnInterrupt(
        [&] { return sys::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0); });
    if (fd < 0) return LastError();
    return ListEntries(fd, visit, context);
}

IoErrorCode SystemListDirectoryKeepingTimes(const char* directory, EntryVisitor visit, void* context) {
    const int fd = RetryOnInterrupt(
        [&] { return sys::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NOATIME, 0); });
    // Only the directory's owner may keep its access time; anyone else lists it as a run does.
    if (fd < 0 && errno == EPERM) return SystemListDirectory(directory, visit, context);
    if (fd < 0) return LastError();
    return ListEntries(fd, visit, context);
}

IoErrorCode SystemLookAt(const char* name, const OpenRequest& request, bool& absent) {
    absent = false;
    struct stat status {};
    const bool followNoLink = RefusesLinks(request);
    if (RetryOnInterrupt([&] { return followNoLink ? sys::lstat(name, &status) : sys::stat(name, &status); }) != 0) {
        if (errno != ENOENT) return LastError();
        absent = true;
        return kIoOk;
    }
    if (S_ISLNK(status.st_mode)) return kIoOk;  // the open refuses it, touching nothing
    // As the open's check of the kind would refuse it, but without the open, which would release
    // a process waiting at a FIFO's other end.
    if (!S_ISREG(status.st_mode)) return CodeFromSystemError(S_ISDIR(status.st_mode) ? EISDIR : ENXIO);
    const bool writing = (request.mode & kAccessMask) != 0;
    if (writing && sys::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return LastError();
    return kIoOk;
}

IoErrorCode SystemMayCreate(const char* name) {
    DirectoryPart part;
    DirectoryOfName(name, part);
    const char* const directory = part.text;
    struct stat status {};
    if (sys::stat(directory, &status) != 0) return LastError();
    if (!S_ISDIR(status.st_mode)) return CodeFromSystemError(ENOTDIR);
    if (sys::faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) != 0) return LastError();
    return kIoOk;
}

void SystemErrorText(int systemError, char* text, int size) {
    const char* words = std::strerror(systemError);
    int i = 0;
    for (; i + 1 < size && words[i] != '\0'; ++i) text[i] = words[i];
    text[i] = '\0';
}

// The lock is this build's only turn: it takes no turn of directories (README.md tells why).
IoErrorCode SystemTryTurn(const char* /*name*/, bool /*lookAtAge*/, bool& taken) {
    taken = false;
    return CodeFromSystemError(ENOSYS);
}

IoErrorCode SystemEndTurn(const char* /*name*/) { return CodeFromSystemError(ENOSYS); }

bool SystemOpensDosPaths() { return false; }

// A listing tells each file's kind, and where a name is absent, in a few calls for the whole
// directory; an open would need a failed try and a status call for each.
bool SystemListingSavesChecks() { return true; }

FailureCause SystemCauseOf(int systemError) {
    switch (systemError) {
        case ENOENT: return FailureCause::Missing;
        case EACCES:
        case EPERM:
        case EROFS: return FailureCause::Permission;
        case ELOOP: return FailureCause::Loop;
        case EISDIR:
        case ENXIO: return FailureCause::NotRegular;
        case ENOTDIR: return FailureCause::NotDirectory;
        case ENOSPC: return FailureCause::DiskFull;
        default: return FailureCause::Other;
    }
}
