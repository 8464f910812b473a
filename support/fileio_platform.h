// What the file layer needs of a platform, and nothing more; fileio_posix.cpp and its kin fill
// it. Every failure is returned as CodeFromSystemError of the system's own number, but for a name
// that a create-new open finds taken (kIoNameTaken). Names arrive as the system takes them:
// NUL-terminated, handed over as stored.
#pragma once

#include <cstdint>

#include "support/fileio.h"

enum class Creation : std::uint8_t {
    ExistingOnly,   // the file must exist
    CreateIfAbsent, // an existing file is opened as it is
    // The open itself makes the file, or fails with kIoNameTaken where anything has the name (a
    // file, a directory, a link even to nothing): what it opens is a new regular file of its own
    // and needs no check of the kind (the identity is then not given, the size is 0).
    CreateNew,
};

// A create-new open that met something at the name.
inline constexpr IoErrorCode kIoNameTaken = 105;

struct OpenRequest {
    OpenMode mode = kReadOnlyDenyNone;  // access and share bits, as the caller gave them
    Creation creation = Creation::ExistingOnly;
    bool append = false;  // every write lands at the true end of the file
    // What a listing has just shown at the name. A regular file listed needs, where the system
    // checks nothing else at the open, no check of its kind (the identity is then not given), and
    // is opened following no link, so that one put at the name since is refused.
    Listed listed = Listed::Unknown;
    // Leave the file's access time as it is, where the system lets the caller do so.
    bool keepAccessTime = false;
    // A link at the name fails the open; what it names is neither opened nor created.
    Links links = Links::Followed;
};

// Whether the open follows no link at the name: asked, or where a listing has just shown the name.
inline bool RefusesLinks(const OpenRequest& request) {
    return request.links == Links::Refused || request.listed != Listed::Unknown;
}

// Opens a regular file without waiting; any other kind of file fails (a directory with the
// system's "is a directory" number). Gives the file's identity as it was opened.
IoErrorCode SystemOpen(const char* name, const OpenRequest& request, FileHandle& handle,
                       FileIdentity& opened);
// Reads up to size bytes at the handle's own position; got is 0 at the end of the file.
IoErrorCode SystemRead(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got);
// Reads at the offset until size bytes are in or the file ends; got is what was read.
IoErrorCode SystemReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size,
                         std::uint32_t& got);
IoErrorCode SystemTruncate(FileHandle handle, std::uint64_t size);
// Moves the handle's own position, from which SystemRead reads, to the byte offset.
IoErrorCode SystemSeek(FileHandle handle, std::uint64_t offset);
// The file's size now.
IoErrorCode SystemSize(FileHandle handle, std::uint64_t& size);
// Removes the name; a file that is open elsewhere is the system's to keep or refuse.
IoErrorCode SystemErase(const char* name);
// The whole entry at the end of a file opened for appending, or nothing of it.
IoErrorCode SystemAppend(FileHandle handle, const void* data, std::uint32_t count);
// Tries once for an exclusive lock of the bytes; taken is false while another holds it.
IoErrorCode SystemTryLock(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken);
// Tries once for an exclusive lock of the whole file of a kind that no lock of bytes keeps out
// (nor is kept out by); a failure where the system has none.
IoErrorCode SystemTryLockWhole(FileHandle handle, bool& taken);
// Lets go of the handle's own lock of the bytes.
IoErrorCode SystemUnlock(FileHandle handle, std::uint64_t offset, std::uint32_t length);
// Who else holds a lock on the bytes, told without keeping one.
IoErrorCode SystemLockSeen(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder);
// The turn of runs where the system has no locks: a directory of the name, which a run makes to
// take the turn; taken is false while another has it. lookAtAge: a turn left behind by a run
// that died is taken over once it is older than a live run holds one (a directory of the same
// name with the extension OLD keeps a take-over to one run at a time). Not supported where locks
// always work (POSIX, Windows).
IoErrorCode SystemTryTurn(const char* name, bool lookAtAge, bool& taken);
// Gives the turn back: the directory goes.
IoErrorCode SystemEndTurn(const char* name);
IoErrorCode SystemClose(FileHandle handle);
// The cause of a failure with the system's own number.
FailureCause SystemCauseOf(int systemError);
// Hands each entry of the directory to visit until it returns false.
IoErrorCode SystemListDirectory(const char* directory, EntryVisitor visit, void* context);
// Which file or directory the name refers to, following links; the size is not given.
IoErrorCode SystemIdentityOf(const char* name, FileIdentity& identity);
// Whether the name's last part is a link, and what it holds (target NUL-terminated, may be cut).
IoErrorCode SystemLinkAt(const char* name, bool& isLink, char* target, int size);

// Whether a file of this name, now absent, could be created: its directory exists, and this
// process may add entries to it. Asks the system only, and changes nothing.
IoErrorCode SystemMayCreate(const char* name);
// The system's words for one of its own error numbers (not negated), NUL-terminated.
void SystemErrorText(int systemError, char* text, int size);
bool SystemOpensDosPaths();
