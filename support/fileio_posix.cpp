// The file layer over POSIX calls. Sharing with other openers is met by taking no lock: nothing
// here keeps the BBS or another run out of a file. Record files keep their own position and read
// and write at it, so that no call is spent on moving.
#include <cerrno>

#include "support/fileio.h"
#include "support/fileio_system.h"
#include "support/syscalls_posix.h"

namespace {

// The name as the system takes it: its characters up to the first NUL.
struct SystemName {
    char text[kMaxLength + 1];
    explicit SystemName(const CountedString& name) {
        int i = 0;
        for (; i < name.length && name.text[i] != '\0'; ++i) text[i] = name.text[i];
        text[i] = '\0';
    }
};

IoErrorCode LastError() { return CodeFromSystemError(errno); }

int AccessFlags(OpenMode mode) {
    switch (mode & 0x07) {
        case 0: return O_RDONLY;
        case 1: return O_WRONLY;
        default: return O_RDWR;
    }
}

IoErrorCode OpenHandle(const CountedString& name, int flags, int& handle) {
    const SystemName systemName(name);
    do {
        handle = sys::open(systemName.text, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (handle < 0 && errno == EINTR);
    return handle < 0 ? LastError() : kIoOk;
}

IoErrorCode OpenRecords(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                        int flags) {
    file.name = name;
    file.open = false;
    file.position = 0;
    if (IoErrorCode code = OpenHandle(name, flags, file.handle)) return code;
    file.open = true;
    file.recordSize = recordSize == 0 ? 1 : recordSize;
    return kIoOk;
}

IoErrorCode OpenText(TextFile& file, const CountedString& name, int flags, TextFile::State state) {
    file.name = name;
    file.state = TextFile::State::Closed;
    file.fill = 0;
    file.position = 0;
    if (IoErrorCode code = OpenHandle(name, flags, file.handle)) return code;
    file.state = state;
    return kIoOk;
}

IoErrorCode FileSize(const RecordFile& file, std::uint64_t& size) {
    struct stat status {};
    if (sys::fstat(file.handle, &status) != 0) return LastError();
    size = static_cast<std::uint64_t>(status.st_size);
    return kIoOk;
}

IoErrorCode CloseHandle(int handle) {
    // A close interrupted by a signal has still released the handle on this system.
    if (sys::close(handle) != 0 && errno != EINTR) return LastError();
    return kIoOk;
}

}  // namespace

IoErrorCode ReadFromHandle(int handle, void* buffer, std::uint32_t size, std::uint32_t& got) {
    ssize_t n = 0;
    do {
        n = sys::read(handle, buffer, size);
    } while (n < 0 && errno == EINTR);
    got = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    return n < 0 ? LastError() : kIoOk;
}

IoErrorCode OpenTextForReading(TextFile& file, const CountedString& name) {
    return OpenText(file, name, AccessFlags(kReadOnlyDenyNone), TextFile::State::Reading);
}

IoErrorCode CreateText(TextFile& file, const CountedString& name) {
    return OpenText(file, name, AccessFlags(kReadWriteDenyNone) | O_CREAT | O_TRUNC,
                    TextFile::State::Writing);
}

IoErrorCode OpenRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                           OpenMode mode) {
    return OpenRecords(file, name, recordSize, AccessFlags(mode));
}

IoErrorCode CreateRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize) {
    return OpenRecords(file, name, recordSize, AccessFlags(kReadWriteDenyNone) | O_CREAT | O_TRUNC);
}

IoErrorCode OpenForAppending(RecordFile& file, const CountedString& name, OpenMode mode) {
    return OpenRecords(file, name, 1, AccessFlags(mode) | O_APPEND);
}

IoErrorCode CreateForAppending(RecordFile& file, const CountedString& name) {
    return OpenRecords(file, name, 1, AccessFlags(kReadWriteDenyNone) | O_APPEND | O_CREAT);
}

IoErrorCode SeekRecord(RecordFile& file, std::int32_t index) {
    if (!file.open) return kIoNotOpen;
    file.position = static_cast<std::uint32_t>(index) * file.recordSize;
    return kIoOk;
}

IoErrorCode RecordCount(RecordFile& file, std::uint32_t& count) {
    count = 0;
    if (!file.open) return kIoNotOpen;
    std::uint64_t size = 0;
    if (IoErrorCode code = FileSize(file, size)) return code;
    count = static_cast<std::uint32_t>(size / file.recordSize);
    return kIoOk;
}

IoErrorCode AtEndOfFile(RecordFile& file, bool& atEnd) {
    atEnd = false;
    if (!file.open) return kIoNotOpen;
    std::uint64_t size = 0;
    if (IoErrorCode code = FileSize(file, size)) return code;
    atEnd = size == file.position;
    return kIoOk;
}

IoErrorCode ReadRecord(RecordFile& file, void* record) {
    if (!file.open) return kIoNotOpen;
    auto* bytes = static_cast<char*>(record);
    std::uint32_t got = 0;
    while (got < file.recordSize) {
        const ssize_t n = sys::pread(file.handle, bytes + got, file.recordSize - got,
                                static_cast<off_t>(file.position) + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.position += got;
            return LastError();
        }
        if (n == 0) break;
        got += static_cast<std::uint32_t>(n);
    }
    file.position += got;
    return got < file.recordSize ? kIoShortRead : kIoOk;
}

IoErrorCode ReadBytes(RecordFile& file, void* data, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (!file.open) return kIoNotOpen;
    ssize_t n = 0;
    do {
        n = sys::pread(file.handle, data, static_cast<std::size_t>(count) * file.recordSize,
                  static_cast<off_t>(file.position));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    file.position += static_cast<std::uint32_t>(n);
    got = static_cast<std::uint32_t>(n) / file.recordSize;
    return kIoOk;
}

IoErrorCode WriteBytes(RecordFile& file, const void* data, std::uint32_t count,
                       std::uint32_t& written) {
    written = 0;
    if (!file.open) return kIoNotOpen;
    if (count == 0) return kIoOk;
    ssize_t n = 0;
    do {
        n = sys::pwrite(file.handle, data, static_cast<std::size_t>(count) * file.recordSize,
                   static_cast<off_t>(file.position));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    file.position += static_cast<std::uint32_t>(n);
    written = static_cast<std::uint32_t>(n) / file.recordSize;
    return kIoOk;
}

IoErrorCode AppendEntry(RecordFile& file, const void* data, std::uint32_t count) {
    if (!file.open) return kIoNotOpen;
    // Held until the close. Where the file system offers no locks, the single appending write
    // still keeps entries whole.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (sys::lock(file.handle, &lock) != 0 && errno == EINTR) {
    }
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    off_t entryStart = -1;
    while (done < count) {
        const ssize_t n = sys::write(file.handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const IoErrorCode code = CodeFromSystemError(n < 0 ? errno : ENOSPC);
            // Cut off what landed of the entry; if even that fails, nothing better is left to try.
            if (done > 0 && entryStart >= 0 && sys::ftruncate(file.handle, entryStart) != 0) {
            }
            return code;
        }
        done += static_cast<std::uint32_t>(n);
        // Only a partial write needs to know where the entry began.
        if (done == static_cast<std::uint32_t>(n) && done < count) {
            entryStart = sys::lseek(file.handle, 0, SEEK_CUR) - n;
        }
    }
    return kIoOk;
}

IoErrorCode CloseFile(TextFile& file) {
    if (file.state == TextFile::State::Closed) return kIoNotOpen;
    file.state = TextFile::State::Closed;
    file.fill = 0;
    file.position = 0;
    return CloseHandle(file.handle);
}

IoErrorCode CloseFile(RecordFile& file) {
    if (!file.open) return kIoNotOpen;
    file.open = false;
    return CloseHandle(file.handle);
}

IoErrorCode EraseFile(const CountedString& name) {
    const SystemName systemName(name);
    return sys::unlink(systemName.text) == 0 ? kIoOk : LastError();
}
