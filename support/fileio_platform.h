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
    // Of the identity only the kind and the size are wanted, and the handle's position may be
    // left anywhere: a file of records, read and written at offsets. A system that asks for each
    // part of the identity in a call of its own (DOS) leaves the rest 0.
    bool sizeOnly = false;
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
// The bytes at the end of a file opened for appending, as one entry. Where it fails after part
// of the entry landed, partialFrom is where the entry began (the file layer cuts it back there);
// otherwise it is kNothingLanded.
inline constexpr std::uint64_t kNothingLanded = ~std::uint64_t{0};
IoErrorCode SystemAppend(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom);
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
// The same, leaving the directory's access time as it is where the system lets the caller do so:
// for a dry run, which changes nothing.
IoErrorCode SystemListDirectoryKeepingTimes(const char* directory, EntryVisitor visit, void* context);
// Which file or directory the name refers to, following links; the size is not given.
IoErrorCode SystemIdentityOf(const char* name, FileIdentity& identity);
// Whether the name's last part is a link, and what it holds (target NUL-terminated, may be cut).
IoErrorCode SystemLinkAt(const char* name, bool& isLink, char* target, int size);

// The directory part of a file's name, as an open finds the directory: the name up to its last
// separator ('/', and where the system opens DOS paths also '\' and the ':' after a drive letter).
// A root keeps its separator ("/", "\", "C:\"), "C:" alone is the drive's current directory, and a
// name without a directory part gives "." (own is then false).
struct DirectoryPart {
    char text[kMaxLength + 2];
    bool own;   // the name has a directory part
    bool root;  // the part is a root, or a drive alone
};
void DirectoryOfName(const char* name, DirectoryPart& part);

// Whether a file of this name, now absent, could be created: its directory exists, and this
// process may add entries to it. Asks the system only, and changes nothing.
IoErrorCode SystemMayCreate(const char* name);
// For a dry run, which opens nothing that a run's open could wait on or change: what an open as
// asked would meet at the name, told without opening it. absent: nothing has the name (the
// outcome is then success). Otherwise the failure the open would give for a name that is no
// regular file (a directory, a FIFO, a device), or for write access that this process lacks; a
// link at the name, or a regular file, is success, and only the open tells the rest.
IoErrorCode SystemLookAt(const char* name, const OpenRequest& request, bool& absent);
// The system's words for one of its own error numbers (not negated), NUL-terminated.
void SystemErrorText(int systemError, char* text, int size);
bool SystemOpensDosPaths();
// Whether one listing of a directory tells the kinds of the files in it for less than each
// open's own look at its file: where an open tells a file's kind in one cheap call (DOS), a
// delivery opens the files without listing their directory first.
bool SystemListingSavesChecks();
