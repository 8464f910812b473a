// Files as the program uses them: text files read line by line and files of fixed-size records.
// Every open takes no lock and denies other openers nothing, so the BBS and other runs may hold
// the same files at the same moment.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

// The outcome of a file operation: 0 is success. A failure carries the system's own error number
// (on POSIX errno, on Windows the system's error code); a number above 88 is carried negated, as
// the run's report has always shown such numbers. The layer's own failures sit at 100 and above:
inline constexpr std::int32_t kLargestPlainError = 88;
using IoErrorCode = std::int32_t;
inline constexpr IoErrorCode kIoOk = 0;
inline constexpr IoErrorCode kIoFileNotFound = 2;
inline constexpr IoErrorCode kIoShortRead = 100;  // a record of fewer bytes than its size
inline constexpr IoErrorCode kIoNotOpen = 103;
inline constexpr IoErrorCode kIoNotOpenForReading = 104;

// The code that a failed system call carries.
constexpr IoErrorCode CodeFromSystemError(int systemError) {
    return systemError > kLargestPlainError ? -systemError : systemError;
}

// Open modes as one byte: the access in bits 0-2 (0 read, 1 write, 2 both) and what other openers
// are denied in bits 4-6 (4 denies nothing). The platform is handed both.
using OpenMode = std::uint8_t;
inline constexpr OpenMode kAccessMask = 0x07;
inline constexpr OpenMode kShareMask = 0x70;
inline constexpr OpenMode kDenyNone = 0x40;
inline constexpr OpenMode kReadOnlyDenyNone = kDenyNone | 0;
inline constexpr OpenMode kReadWriteDenyNone = kDenyNone | 2;

// A file as the platform knows it; the portable code only passes it on. 0 is no file on every
// platform: a POSIX descriptor 0 is standard input, which the process keeps open, and a Windows
// handle is never 0. So the run's state is all zero bytes until it is filled.
struct FileHandle {
    std::intptr_t native = 0;
};

// Which file an open handle refers to, its size and its times: two handles with equal volume and
// file numbers refer to the same file, whatever names it has now. A file system may hand a freed
// file number to a new file, even of the same size; the times, at the system's full resolution,
// tell such a file from the one that was read (0 where the system keeps no such time).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // the last write of the data
    std::uint64_t changed = 0;   // the last change of the file's entry: a rename, a new name, a new mode

    bool operator==(const FileIdentity&) const = default;
    // The same file, though perhaps written or renamed since: the volume and file numbers alone.
    bool SameFileAs(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
};

// A text file is read in pieces of this many bytes: a long file in few calls, yet where a build
// must keep its memory small (DOS: one 64 KB segment for everything), in a piece that fits.
#ifdef YELLIX_TEXT_PIECE
inline constexpr std::uint16_t kTextPiece = YELLIX_TEXT_PIECE;
#else
inline constexpr std::uint16_t kTextPiece = 8192;
#endif

struct TextFile {
    enum class State : std::uint8_t { Closed, Reading };
    State state = State::Closed;
    FileHandle handle;
    FileIdentity opened;  // the file as it was when it was opened
    std::uint8_t buffer[kTextPiece] = {};
    std::uint16_t fill = 0;      // bytes the last read put into the buffer
    std::uint16_t position = 0;  // bytes of those consumed
    std::uint64_t read = 0;     // bytes read from the file so far
};

struct RecordFile {
    bool open = false;
    FileHandle handle;
    FileIdentity opened;  // the file as it was when it was opened
    std::uint32_t recordSize = 0;  // set by the open
    std::uint32_t position = 0;  // byte offset of the next read
};

// Whether an open follows a symbolic link (on Windows any reparse point) at the last part of the
// name. A file that the run writes, or reads only to reset it, refuses one, so that a link put at
// its name turns no write into one of a file elsewhere: the open fails (POSIX ELOOP, Windows
// ERROR_CANT_RESOLVE_FILENAME) and what the link names is neither opened nor created. The directories
// in front are followed either way.
enum class Links : std::uint8_t { Followed, Refused };

// Every open below opens regular files only: any other kind of file (a directory, a FIFO, a
// device) is a file that cannot be opened, and no open waits for one.
IoErrorCode OpenTextForReading(TextFile& file, const CountedString& name, Links links = Links::Followed);
// Opens the text file again and goes on reading at the byte offset, as if it had never been closed.
// The caller compares file.opened with what the first open gave.
IoErrorCode ReopenTextAt(TextFile& file, const CountedString& name, std::uint64_t offset,
                         Links links = Links::Followed);
// How many bytes of the file have been consumed so far: where ReopenTextAt goes on.
std::uint64_t ConsumedBytes(const TextFile& file);
// The next line without its line end, cut to 255 characters; empty at the end of the text.
IoErrorCode ReadLine(TextFile& file, CountedString& line);
// The same, but an LF alone ends the line too, as CR LF and CR do: for a file that sysops write
// with any editor, on any system.
IoErrorCode ReadLineOfAnyEnd(TextFile& file, CountedString& line);
IoErrorCode SkipLine(TextFile& file);
// True at the end of the file and at a Ctrl-Z, after which every line is empty.
IoErrorCode AtEndOfText(TextFile& file, bool& atEnd);

IoErrorCode OpenRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                           OpenMode mode, Links links = Links::Followed);
// Creates the file empty, only where no file has the name: an existing one is never opened, and
// existed tells so (the outcome is then success); a link at the name, even one to nothing, is
// such a file, and what it names is not created. The file is closed again at once.
IoErrorCode CreateEmptyIfAbsent(const CountedString& name, bool& existed);
// Removes the name from its directory.
IoErrorCode EraseFile(const CountedString& name);
// Whether the directory of the name lets this process add and remove entries; asks only.
IoErrorCode MayCreate(const CountedString& name);
// Cuts the file to no bytes.
IoErrorCode EmptyFile(RecordFile& file);
IoErrorCode SeekRecord(RecordFile& file, std::int32_t index);
// Reads one whole record at the position; fewer bytes than a record is kIoShortRead.
IoErrorCode ReadRecord(RecordFile& file, void* record);
// Reads up to count records at the position, but not past the size the file had when it was
// opened; got is the number of whole records read.
IoErrorCode ReadRecords(RecordFile& file, void* data, std::uint32_t count, std::uint32_t& got);
// The size of the open file now, in bytes.
IoErrorCode FileSize(RecordFile& file, std::uint64_t& size);
// Reads bytes at the offset, whatever the file's size was at the open; got is short at the end.
IoErrorCode ReadBytesAt(RecordFile& file, std::uint64_t offset, void* data, std::uint32_t size,
                        std::uint32_t& got);

// What a listing of a file's directory has just shown at the file's name.
enum class Listed : std::uint8_t {
    Unknown,  // no listing, or one that could not tell (a link): only the open can
    Regular,  // a regular file
    Absent,   // no entry of that name
};

// Appending to a file that other writers share: every write lands at the true end of the file.
// Opens the file read-write for appending, creating it only when it is absent: one that exists is
// opened as it is. A link at the name is refused (Links::Refused), whether a listing showed it or
// it came since, and what it names is neither written nor created. A regular file listed needs no
// check of its own (one gone since is created); a name listed absent is created exclusively, so
// that the open itself proves the file new and regular, and a file that another writer put there
// meanwhile is opened as it is, with the check of its kind.
IoErrorCode CreateForAppending(RecordFile& file, const CountedString& name, Listed listed = Listed::Unknown);
// Appends all bytes as one entry in one write. An entry that lands only in part is cut off again,
// so the file never holds a partial one, and the failure is returned.
IoErrorCode AppendEntry(RecordFile& file, const void* data, std::uint32_t count);

// Tries once for an exclusive lock on bytes of the file; taken is false while another holds it.
// Readers and writers that take no lock are never kept out, as long as the bytes are ones that
// nobody reads or writes. The lock lasts until the file is closed.
IoErrorCode TryLockBytes(RecordFile& file, std::uint64_t offset, std::uint32_t length, bool& taken);
// Tries once for an exclusive lock of the whole file of another kind, which no lock of bytes keeps
// out: where another program locks every byte, those who take this lock still take turns. A
// failure where the system has no such lock (Windows, DOS). Lasts until the file is closed.
IoErrorCode TryLockWholeFile(RecordFile& file, bool& taken);
// Lets go of the file's own lock of the bytes.
IoErrorCode UnlockBytes(RecordFile& file, std::uint64_t offset, std::uint32_t length);
// Who else (another process, or another open of the file) holds a lock on the bytes, as far as
// the system tells: where it has no look of its own, a lock that is taken and let go at once.
enum class LockSeen : std::uint8_t {
    None,
    Shared,     // a lock that others may share: never a run's
    Exclusive,
};
IoErrorCode LockSeenOn(RecordFile& file, std::uint64_t offset, std::uint32_t length, LockSeen& holder);
// Where the system has no locks (DOS without SHARE, DOSBox's drives): one try for the turn that
// runs take by making the directory name (an extension of three characters: the same name with
// the extension OLD keeps a take-over to one run at a time); while another run holds it, taken
// is false. lookAtAge: a turn that a dead run left behind is taken over. A system that has locks
// has no such turn (a failure).
IoErrorCode TryTakeDirectoryTurn(const CountedString& name, bool lookAtAge, bool& taken);
// Gives the turn taken back: its directory is removed.
IoErrorCode EndDirectoryTurn(const CountedString& name);

IoErrorCode CloseFile(TextFile& file);
IoErrorCode CloseFile(RecordFile& file);

// What an entry of a directory is, as the listing of the directory tells.
enum class EntryKind : std::uint8_t {
    Unknown,  // the listing does not say, or the entry is a link: only an open can tell
    Regular,
    Other,    // a directory, a FIFO, a device
};
// Hands each entry of the directory to visit, until visit returns false.
using EntryVisitor = bool (*)(void* context, std::string_view name, EntryKind kind);
IoErrorCode ListDirectory(const CountedString& directory, EntryVisitor visit, void* context);

// Which file or directory the name refers to (links followed): its volume and file numbers only
// (the size and times 0), so that two such identities are equal exactly for the same file; an
// empty name is the current directory.
IoErrorCode IdentityOf(const CountedString& name, FileIdentity& identity);

// Whether the last part of the name is a symbolic link (on Windows a reparse point), and the name
// it holds, cut to 255 characters (empty where the system does not tell it). For a tool that says
// why an open that refuses links failed; no run asks it.
IoErrorCode LinkAt(const CountedString& name, bool& isLink, CountedString& target);

// Whether two names are the same name to DOS: equal but for the letter case of A to Z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The entry of the directory whose name is the given one, ignoring the letter case of A to Z as
// DOS does; an entry of exactly that name wins. present is false when there is none.
IoErrorCode FindNameIgnoringCase(const CountedString& directory, std::string_view name,
                                 CountedString& found, bool& present);

// The system's own words for the failure (strerror, FormatMessage), or the layer's own for its
// codes from 100 on; at most size - 1 characters and a NUL.
void ErrorText(IoErrorCode code, char* text, int size);
// What a failure says of its cause, as far as the system's number tells: for a to-do that fits.
enum class FailureCause : std::uint8_t {
    Other,
    Missing,       // no such file or directory
    Permission,    // the user may not, or the file system is read-only
    Loop,          // symbolic links that lead round in a loop
    NotRegular,    // a directory, a FIFO or a device where a file should be
    NotDirectory,  // a part of the path is no directory
    DiskFull,
};
FailureCause CauseOf(IoErrorCode code);

// Whether the system itself opens a stored DOS path ("C:\RG\MISC\") as it stands.
bool OpensDosPaths();
// Whether a listing of a directory tells the kinds of its files for less than the opens' own
// checks of them (not on DOS).
bool ListingSavesChecks();

// Looking without touching, for a tool that takes a run's own steps to tell what the run would
// do. While it lasts, every open is made as asked (the access, the sharing, a listed file's link
// rule), so that a file the run could not open fails here in the same way; a file the run would
// create is not created but judged by whether the system would let it be created there, and then
// stands as an open, empty file that no system call reaches. Appends, truncations and creations
// are left out and handed to the watcher instead, with every open and its outcome.
struct FileEvent {
    enum class Kind : std::uint8_t {
        Open,      // an existing file, opened or not (code)
        Create,    // an absent file that an open would create: could it be (code)
        Append,    // data, count: the bytes that would land at the end of the file
        Truncate,  // count: the size the file would be cut to
        Erase,     // a file that would be deleted: could it be (code)
    };
    Kind kind = Kind::Open;
    const char* name = "";  // Open, Create and Erase: the name as handed to the system
    OpenMode mode = 0;      // Open and Create: the access and sharing asked for
    bool linkRefused = false;  // Open and Create: a link at the name fails the open
    IoErrorCode code = kIoOk;
    FileHandle handle;  // the file, once opened
    const void* data = nullptr;
    std::uint32_t count = 0;
};
using FileWatcher = void (*)(void* context, const FileEvent& event);
// From now on until AllowFileChanges, no file is changed; watcher may be null.
void LeaveFilesUnchanged(FileWatcher watcher, void* context);
void AllowFileChanges();
