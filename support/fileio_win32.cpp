// The file layer over the Win32 file API. Every open shares reading, writing and deleting with
// every other opener, which is what deny-none asks; a mode that would deny others something is
// refused with ERROR_INVALID_PARAMETER rather than granted silently, as on every platform.
// Failures carry the system's own error numbers (2, 3, 5, 32, 112 ...). Names are handed over
// as stored: the system resolves drive letters and letter case itself.
#include "support/syscalls_win32.h"

#include "support/fileio_platform.h"

namespace {

HANDLE Native(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.native); }

IoErrorCode LastError() { return CodeFromSystemError(static_cast<int>(win::GetLastError())); }

DWORD Access(OpenMode mode) {
    switch (mode & kAccessMask) {
        case 0: return GENERIC_READ;
        case 1: return GENERIC_WRITE;
        default: return GENERIC_READ | GENERIC_WRITE;
    }
}

DWORD Disposition(Creation creation) {
    switch (creation) {
        case Creation::ExistingOnly: return OPEN_EXISTING;
        case Creation::CreateIfAbsent: return OPEN_ALWAYS;
        case Creation::CreateNew: return CREATE_NEW;
    }
    return OPEN_EXISTING;
}

std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Whether the open follows no link: a reparse point at the name (a symbolic link, a junction) is
// then opened itself, never what it names, and refused. A new file is never made through one.
bool FollowsNoLink(const OpenRequest& request) {
    return RefusesLinks(request) || request.creation == Creation::CreateNew;
}

// The refusal of a link, as the system names a name that leads through too many of them.
constexpr DWORD kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;

HANDLE OpenAs(const char* name, const OpenRequest& request, DWORD disposition) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (FollowsNoLink(request) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return win::CreateFileA(name, Access(request.mode), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, flags, nullptr);
}

// Where no link may be followed, an open that may create opens an existing file, or creates the
// file exclusively, never both in one: wine shows a host's link to nothing as no file at all,
// and an open-always would create the file it names. Something at the name that opens as no
// file and cannot be created either is such a link (or a file deleted again in that instant).
HANDLE OpenOrCreate(const char* name, const OpenRequest& request) {
    if (!FollowsNoLink(request)) return OpenAs(name, request, OPEN_ALWAYS);
    HANDLE file = OpenAs(name, request, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE || win::GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    file = OpenAs(name, request, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE || win::GetLastError() != ERROR_FILE_EXISTS) return file;
    file = OpenAs(name, request, OPEN_EXISTING);  // another opener made it just now
    if (file == INVALID_HANDLE_VALUE && win::GetLastError() == ERROR_FILE_NOT_FOUND) win::SetLastError(kLinkRefused);
    return file;
}

}  // namespace

IoErrorCode SystemOpen(const char* name, const OpenRequest& request, FileHandle& handle,
                       FileIdentity& opened) {
    if ((request.mode & kShareMask) != kDenyNone) return CodeFromSystemError(ERROR_INVALID_PARAMETER);
    const HANDLE file = request.creation == Creation::CreateIfAbsent ? OpenOrCreate(name, request)
                                                                     : OpenAs(name, request, Disposition(request.creation));
    if (file == INVALID_HANDLE_VALUE) {
        const bool taken = request.creation == Creation::CreateNew && win::GetLastError() == ERROR_FILE_EXISTS;
        return taken ? kIoNameTaken : LastError();
    }
    if (request.creation == Creation::CreateNew || request.listed == Listed::Regular) {
        // The file is the one this open made: a new disk file, and empty. Of a listed one the
        // listing told the kind, and the open followed no link: a directory put at the name since
        // never opens here, and a link put there is opened itself, never what it names.
        handle.native = reinterpret_cast<std::intptr_t>(file);
        opened = {};
        return kIoOk;
    }
    // A directory never opens here (error 5); a device or a pipe opens, and is refused.
    BY_HANDLE_FILE_INFORMATION information{};
    DWORD refusal = 0;
    if (win::GetFileType(file) != FILE_TYPE_DISK) {
        refusal = ERROR_ACCESS_DENIED;
    } else if (!win::GetFileInformationByHandle(file, &information)) {
        refusal = win::GetLastError();
    } else if (FollowsNoLink(request) && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        refusal = kLinkRefused;
    }
    if (refusal != 0) {
        win::CloseHandle(file);
        return CodeFromSystemError(static_cast<int>(refusal));
    }
    handle.native = reinterpret_cast<std::intptr_t>(file);
    opened.volume = information.dwVolumeSerialNumber;
    opened.file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    opened.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // The last write in 100 ns steps (2 s on FAT). NTFS keeps a time of the entry's last change
    // too (ChangeTime), but this call does not give it: 0, and the file numbers and the write
    // time tell the file.
    opened.modified = Ticks(information.ftLastWriteTime);
    opened.changed = 0;
    return kIoOk;
}

IoErrorCode SystemRead(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got) {
    DWORD n = 0;
    const BOOL done = win::ReadFile(Native(handle), buffer, size, &n, nullptr);
    got = done ? n : 0;
    return done ? kIoOk : LastError();
}

IoErrorCode SystemReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size,
                         std::uint32_t& got) {
    auto* bytes = static_cast<char*>(buffer);
    got = 0;
    while (got < size) {
        OVERLAPPED at = At(offset + got);
        DWORD n = 0;
        if (!win::ReadFile(Native(handle), bytes + got, size - got, &n, &at)) {
            if (win::GetLastError() == ERROR_HANDLE_EOF) break;
            return LastError();
        }
        if (n == 0) break;
        got += n;
    }
    return kIoOk;
}

IoErrorCode SystemTruncate(FileHandle handle, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!win::SetFilePointerEx(Native(handle), at, nullptr, FILE_BEGIN) || !win::SetEndOfFile(Native(handle))) {
        return LastError();
    }
    return kIoOk;
}

IoErrorCode SystemSeek(FileHandle handle, std::uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return win::SetFilePointerEx(Native(handle), at, nullptr, FILE_BEGIN) ? kIoOk : LastError();
}

IoErrorCode SystemSize(FileHandle handle, std::uint64_t& size) {
    LARGE_INTEGER length{};
    if (!win::GetFileSizeEx(Native(handle), &length)) return LastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return kIoOk;
}

// A read-only file is deleted as on POSIX, where only the directory decides: its read-only
// attribute is taken off first, and put back where the delete fails all the same.
IoErrorCode SystemErase(const char* name) {
    if (win::DeleteFileA(name)) return kIoOk;
    const IoErrorCode refused = LastError();
    const DWORD attributes = win::GetFileAttributesA(name);
    if (refused != CodeFromSystemError(ERROR_ACCESS_DENIED) || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) || !win::SetFileAttributesA(name, attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return refused;
    }
    if (win::DeleteFileA(name)) return kIoOk;
    const IoErrorCode failed = LastError();
    win::SetFileAttributesA(name, attributes);
    return failed;
}

// Where the entry that a failed write left in part begins: the handle's position, which the write
// moved to the end of what it wrote, less what landed. False where the position cannot be so.
bool PartialEntryStart(FileHandle handle, std::uint32_t landed, std::uint64_t& start) {
    LARGE_INTEGER position{};
    std::uint64_t size = 0;
    if (!win::SetFilePointerEx(Native(handle), LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        SystemSize(handle, size) != kIoOk) {
        return false;
    }
    const auto end = static_cast<std::uint64_t>(position.QuadPart);
    start = end - landed;
    return end >= landed && end <= size;
}

IoErrorCode SystemAppend(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom) {
    // The offset FFFFFFFF:FFFFFFFF writes at the end of the file as the system finds it in the
    // write itself, so that a writer between a size query and the write is never overwritten.
    // (wine finds the end by a size query of its own just before; there the runs' turns keep
    // their appends apart.)
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    partialFrom = kNothingLanded;
    while (done < count) {
        OVERLAPPED atTheEnd{};
        atTheEnd.Offset = 0xFFFFFFFF;
        atTheEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD n = 0;
        // The error is read only where the write failed: after one that succeeded it is stale.
        const BOOL written = win::WriteFile(Native(handle), bytes + done, count - done, &n, &atTheEnd);
        if (!written || n == 0) {
            const IoErrorCode code = written ? CodeFromSystemError(ERROR_DISK_FULL) : LastError();
            std::uint64_t start = 0;
            if (done > 0 && PartialEntryStart(handle, done, start)) partialFrom = start;
            return code;
        }
        done += n;
    }
    return kIoOk;
}

namespace {

// One try for a lock of the bytes, exclusive or shared; false where another holds it.
bool TryLockOnce(FileHandle handle, std::uint64_t offset, std::uint32_t length, DWORD kind, IoErrorCode& code) {
    OVERLAPPED at = At(offset);
    const bool taken = win::LockFileEx(Native(handle), kind | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &at) != 0;
    const DWORD error = taken ? 0 : win::GetLastError();
    code = taken || error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? kIoOk
                                                                               : CodeFromSystemError(static_cast<int>(error));
    return taken;
}

}  // namespace

IoErrorCode SystemTryLock(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken) {
    IoErrorCode code = kIoOk;
    taken = TryLockOnce(handle, offset, length, LOCKFILE_EXCLUSIVE_LOCK, code);
    return code;
}

// Windows has no lock of another kind than its locks of bytes.
IoErrorCode SystemTryLockWhole(FileHandle, bool& taken) {
    taken = false;
    return CodeFromSystemError(ERROR_NOT_SUPPORTED);
}

IoErrorCode SystemUnlock(FileHandle handle, std::uint64_t offset, std::uint32_t length) {
    OVERLAPPED at = At(offset);
    return win::UnlockFileEx(Native(handle), 0, length, 0, &at) ? kIoOk : LastError();
}

// Windows has no look at a lock: the bytes are locked and let go at once, exclusively and then,
// where that is refused, shared.
IoErrorCode SystemLockSeen(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder) {
    holder = LockSeen::None;
    IoErrorCode code = kIoOk;
    if (TryLockOnce(handle, offset, length, LOCKFILE_EXCLUSIVE_LOCK, code)) return SystemUnlock(handle, offset, length);
    if (code != kIoOk) return code;
    if (!TryLockOnce(handle, offset, length, 0, code)) {
        holder = LockSeen::Exclusive;
        return code;
    }
    holder = LockSeen::Shared;
    return SystemUnlock(handle, offset, length);
}

IoErrorCode SystemClose(FileHandle handle) {
    return win::CloseHandle(Native(handle)) ? kIoOk : LastError();
}

IoErrorCode SystemListDirectory(const char* directory, EntryVisitor visit, void* context) {
    char pattern[MAX_PATH + 4];
    int n = 0;
    for (; directory[n] != '\0' && n < MAX_PATH; ++n) pattern[n] = directory[n];
    if (n > 0 && pattern[n - 1] != '\\' && pattern[n - 1] != '/') pattern[n++] = '\\';
    pattern[n++] = '*';
    pattern[n] = '\0';
    WIN32_FIND_DATAA entry{};
    const HANDLE search = win::FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return LastError();
    for (;;) {
        // Reparse points (links) and devices are for the open to judge; an entry with neither, nor
        // the directory bit, is an ordinary disk file, which the open then takes without asking.
        const DWORD attributes = entry.dwFileAttributes;
        const EntryKind kind = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ? EntryKind::Unknown
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY)                             ? EntryKind::Other
                                                                                                     : EntryKind::Regular;
        if (!visit(context, entry.cFileName, kind) || !win::FindNextFileA(search, &entry)) break;
    }
    win::FindClose(search);
    return kIoOk;
}

IoErrorCode SystemIdentityOf(const char* name, FileIdentity& identity) {
    // No access asked: only the file's information is read, and a directory opens for that.
    const HANDLE file = win::CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = win::GetFileInformationByHandle(file, &information);
    const IoErrorCode code = known ? kIoOk : LastError();
    win::CloseHandle(file);
    if (known) {
        identity = {information.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow, 0};
    }
    return code;
}

IoErrorCode SystemLinkAt(const char* name, bool& isLink, char* target, int size) {
    // The attributes of the name itself: a link is not followed here.
    isLink = false;
    if (size > 0) target[0] = '\0';
    const DWORD attributes = win::GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!isLink || size <= 0) return kIoOk;
    // Where it leads, as the system resolves it; nothing where it leads to nothing.
    const HANDLE file = win::CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kIoOk;
    const DWORD n = win::GetFinalPathNameByHandleA(file, target, static_cast<DWORD>(size), FILE_NAME_NORMALIZED);
    win::CloseHandle(file);
    const int skip = n >= 4 && n < static_cast<DWORD>(size) && target[0] == '\\' && target[1] == '\\' &&
                     target[2] == '?' && target[3] == '\\' ? 4 : 0;
    int i = 0;
    if (n > 0 && n < static_cast<DWORD>(size)) {
        for (; target[i + skip] != '\0'; ++i) target[i] = target[i + skip];
    }
    target[i] = '\0';
    return kIoOk;
}

// Windows gives the caller no way to leave a directory's access time alone here: the listing as a
// run makes it.
IoErrorCode SystemListDirectoryKeepingTimes(const char* directory, EntryVisitor visit, void* context) {
    return SystemListDirectory(directory, visit, context);
}

IoErrorCode SystemLookAt(const char* name, const OpenRequest& request, bool& absent) {
    absent = false;
    const DWORD attributes = win::GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (win::GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
        absent = true;
        return kIoOk;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kIoOk;  // the open tells whether it follows
    // A directory never opens (error 5), nor does a read-only file for writing.
    const bool writing = (request.mode & kAccessMask) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || (writing && (attributes & FILE_ATTRIBUTE_READONLY))) {
        return CodeFromSystemError(ERROR_ACCESS_DENIED);
    }
    return kIoOk;
}

IoErrorCode SystemMayCreate(const char* name) {
    // The directory part of the name; the system's own access check of adding a file to it, on a
    // handle of the directory that changes nothing.
    DirectoryPart part;
    DirectoryOfName(name, part);
    const char* const directory = part.text;
    const DWORD attributes = win::GetFileAttributesA(directory);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return CodeFromSystemError(ERROR_PATH_NOT_FOUND);
    const HANDLE handle = win::CreateFileA(directory, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    win::CloseHandle(handle);
    return kIoOk;
}

void SystemErrorText(int systemError, char* text, int size) {
    DWORD n = win::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(systemError), 0, text, static_cast<DWORD>(size), nullptr);
    // The system ends its words with a full stop and CR LF; the report puts them in a line of its own.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    if (n == 0 && size > 0) {
        const char unknown[] = "unknown error";
        for (; n + 1 < static_cast<DWORD>(size) && n < sizeof unknown - 1; ++n) text[n] = unknown[n];
    }
    if (size > 0) text[n] = '\0';
}

// The lock is this build's only turn: it takes no turn of directories (README.md tells why).
IoErrorCode SystemTryTurn(const char* /*name*/, bool /*lookAtAge*/, bool& taken) {
    taken = false;
    return CodeFromSystemError(ERROR_NOT_SUPPORTED);
}

IoErrorCode SystemEndTurn(const char* /*name*/) { return CodeFromSystemError(ERROR_NOT_SUPPORTED); }

bool SystemOpensDosPaths() { return true; }

// A listing tells each file's kind by its attributes, which spares each open the file's
// information, its dearest call.
bool SystemListingSavesChecks() { return true; }

FailureCause SystemCauseOf(int systemError) {
    switch (systemError) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return FailureCause::Missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return FailureCause::Permission;
        case ERROR_CANT_RESOLVE_FILENAME: return FailureCause::Loop;
        case ERROR_DIRECTORY: return FailureCause::NotDirectory;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FailureCause::DiskFull;
        default: return FailureCause::Other;
    }
}
