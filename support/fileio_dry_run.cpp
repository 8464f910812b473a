// The dry run: a file system of its own for a tool that takes a run's own steps to tell what the
// run would do. Its rows that would change something (append, truncate, erase, a creation, a
// lock, a turn) call no system function: they hand the step to the watcher and answer as the
// step would have gone. What only looks (reading, sizes, listings, who holds a lock) is the real
// system's. An existing file is opened for reading only and keeping its access time, whatever
// the run asked, after a look at what the name is, so that no FIFO or device is ever opened; a
// file the run would create is judged by whether the system would let it be created there, and
// then stands as an open, empty file that no system call reaches.
#include "support/file_system.h"

namespace {

struct DryRun {
    FileWatcher watcher = nullptr;
    void* context = nullptr;
    CountedString erased;  // the name a run would have deleted by now: absent from then on
};
DryRun dry;

// The handle of a file that was only judged creatable: no system ever hands it out (descriptors
// are never negative, Windows' own pseudo handles are small negative numbers).
constexpr std::intptr_t kStandIn = INTPTR_MIN;

bool StandsIn(FileHandle handle) { return handle.native == kStandIn; }

void Tell(const FileEvent& event) {
    if (dry.watcher) dry.watcher(dry.context, event);
}

// An absent name that the open would create: could it be.
IoErrorCode Judge(FileEvent& event, FileHandle& handle, FileIdentity& opened) {
    event.kind = FileEvent::Kind::Create;
    event.code = SystemMayCreate(event.name);
    if (event.code == kIoOk) {
        handle.native = kStandIn;
        opened = {};
    }
    return event.code;
}

IoErrorCode Open(const char* name, const OpenRequest& request, FileHandle& handle, FileIdentity& opened) {
    FileEvent event;
    event.name = name;
    event.mode = request.mode;
    event.linkRefused = RefusesLinks(request);
    bool absent = dry.erased.length > 0 && dry.erased.View() == name;
    event.code = absent ? kIoOk : SystemLookAt(name, request, absent);
    if (event.code == kIoOk && absent) {
        event.code = request.creation == Creation::ExistingOnly ? kIoFileNotFound : Judge(event, handle, opened);
    } else if (event.code == kIoOk) {
        // Something has the name: an exclusive creation would make nothing, and opens nothing.
        if (request.creation == Creation::CreateNew) return kIoNameTaken;
        OpenRequest reading = request;
        reading.mode = static_cast<OpenMode>(request.mode & kShareMask);
        reading.creation = Creation::ExistingOnly;
        reading.keepAccessTime = true;
        event.code = SystemOpen(name, reading, handle, opened);
    }
    if (event.code == kIoOk) event.handle = handle;
    Tell(event);
    return event.code;
}

IoErrorCode Read(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got) {
    got = 0;
    return StandsIn(handle) ? kIoOk : SystemRead(handle, buffer, size, got);  // a stand-in is empty
}

IoErrorCode ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size, std::uint32_t& got) {
    got = 0;
    return StandsIn(handle) ? kIoOk : SystemReadAt(handle, offset, buffer, size, got);
}

IoErrorCode Truncate(FileHandle handle, std::uint64_t size) {
    FileEvent event;
    event.kind = FileEvent::Kind::Truncate;
    event.handle = handle;
    event.count = static_cast<std::uint32_t>(size);
    Tell(event);
    return kIoOk;
}

IoErrorCode Seek(FileHandle handle, std::uint64_t offset) {
    return StandsIn(handle) ? kIoOk : SystemSeek(handle, offset);
}

IoErrorCode Size(FileHandle handle, std::uint64_t& size) {
    size = 0;
    return StandsIn(handle) ? kIoOk : SystemSize(handle, size);
}

// Deleting a name asks of its directory what creating one does.
IoErrorCode Erase(const char* name) {
    FileEvent event;
    event.kind = FileEvent::Kind::Erase;
    event.name = name;
    event.code = SystemMayCreate(name);
    if (event.code == kIoOk) dry.erased = Text(name);
    Tell(event);
    return event.code;
}

IoErrorCode Append(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom) {
    partialFrom = kNothingLanded;
    FileEvent event;
    event.kind = FileEvent::Kind::Append;
    event.handle = handle;
    event.data = data;
    event.count = count;
    Tell(event);
    return kIoOk;
}

// No lock is taken: the bytes count as taken unless another holds a lock on them.
IoErrorCode TryLock(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken) {
    taken = true;
    if (StandsIn(handle)) return kIoOk;
    LockSeen holder = LockSeen::None;
    const IoErrorCode code = SystemLockSeen(handle, offset, length, holder);
    taken = code == kIoOk && holder == LockSeen::None;
    return code;
}

// A lock of the whole file cannot be looked at without taking it: it counts as taken.
IoErrorCode TryLockWhole(FileHandle, bool& taken) {
    taken = true;
    return kIoOk;
}

IoErrorCode Unlock(FileHandle, std::uint64_t, std::uint32_t) { return kIoOk; }

IoErrorCode LockSeenOn(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder) {
    holder = LockSeen::None;
    return StandsIn(handle) ? kIoOk : SystemLockSeen(handle, offset, length, holder);
}

// A dry run changes nothing, and so has no turn to wait for.
IoErrorCode TryTurn(const char*, bool, bool& taken) {
    taken = true;
    return kIoOk;
}

IoErrorCode EndTurn(const char*) { return kIoOk; }

IoErrorCode Close(FileHandle handle) { return StandsIn(handle) ? kIoOk : SystemClose(handle); }

constexpr FileSystem kDryRun = {
    Open,    Read,  ReadAt, Truncate, Seek,    Size, Erase, Append, TryLock, TryLockWhole, Unlock, LockSeenOn,
    TryTurn, EndTurn, Close, SystemListDirectoryKeepingTimes, SystemIdentityOf, SystemLinkAt, SystemMayCreate,
};

}  // namespace

const FileSystem& DryRunFileSystem() { return kDryRun; }

void LeaveFilesUnchanged(FileWatcher watcher, void* context) {
    dry = {watcher, context, {}};
    UseFileSystem(kDryRun);
}

void AllowFileChanges() {
    dry = {};
    UseFileSystem(kRealFileSystem);
}
