// The file layer over INT 21h. DOS has the share modes itself: the open mode byte goes to DOS as
// the caller gave it (read-write deny-none is 42h), with the bit that keeps the handle from being
// inherited. Failures carry DOS's own error numbers (2, 3, 5, 32, 33 ...). Names are handed over
// as stored, DOS paths as the BBS writes them; DOS matches them without regard to letter case.
#include "support/fileio_platform.h"
#include "support/syscalls_dos.h"

namespace {

constexpr int kNotSupported = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoMoreFiles = 18;
constexpr int kLockViolation = 33;
constexpr int kDiskFull = 39;
constexpr int kFileExists = 80;
constexpr std::uint8_t kNotInherited = 0x80;

std::uint16_t Handle(FileHandle handle) { return static_cast<std::uint16_t>(handle.native); }

IoErrorCode Failure(const DosRegisters& r) { return CodeFromSystemError(r.ax); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The handle whose position the last call on it left at the end of the file, found by a seek
// there, and that end: an append to it needs no seek of its own (on DOS a call costs about as much
// as all else a node's delivery does). Any other call on the handle, or its close, forgets it.
struct EndFound {
    bool known = false;
    std::uint16_t handle = 0;
    std::uint32_t at = 0;
};
EndFound endFound;

void ForgetEnd(std::uint16_t handle) {
    if (endFound.handle == handle) endFound.known = false;
}

// Reading ahead. DOS costs a read by its call as much as by its bytes, and DOSBox charges each
// read by its bytes up to the rest of its time slice, so that the node table read a few records
// at a time cost a run at 255 nodes more than all its deliveries: a file read at offsets is read
// into 64 KB of the program's memory beyond its own segment (where DOS gave it that much) in one
// call, and each read that goes on where the last ended is copied from there. A read elsewhere
// reads anew; any other call on the handle, or another handle's read, drops what was read.
struct ReadAhead {
    bool held = false;
    std::uint16_t segment = 0;  // where the bytes are held
    std::uint16_t handle = 0;
    std::uint32_t start = 0;   // the file's offset of the first byte held
    std::uint16_t length = 0;  // the bytes held
    std::uint32_t next = 0;    // where the last read from them ended
};
ReadAhead readAhead;
constexpr std::uint16_t kReadAheadBytes = 0xFE00;

void DropReadAhead(std::uint16_t handle) {
    if (readAhead.handle == handle) readAhead.held = false;
}

// The segment after the program's own, where the memory DOS gave the program (up to the segment
// in the PSP's word at 2) holds it all; 0 where it does not.
std::uint16_t ReadAheadSegment() {
    const std::uint16_t after = static_cast<std::uint16_t>(OwnSegment() + 0x1000);
    const std::uint16_t top = *reinterpret_cast<const volatile std::uint16_t*>(std::uintptr_t{2});
    return after > OwnSegment() && top >= after + (kReadAheadBytes >> 4) ? after : 0;
}

// A write or a close: neither the end nor what was read ahead holds any more.
void ForgetAll(std::uint16_t handle) {
    ForgetEnd(handle);
    DropReadAhead(handle);
}

// Whether DOS takes the file's name as written. DOS cuts a name to 8 characters and its
// extension to 3 without a word, so a longer name would name another file ("YLLIXABCD.ASW" would
// open YLLIXABC.ASW), as would a wildcard. The directories in front are the BBS's own paths,
// which DOS resolves for the BBS in the same way. A run checks the name of every message file it
// opens: the name is read from the end of the path back to its directory, which is not read.
bool WholeDosName(const char* path) {
    int length = 0;
    int extension = -1;  // the characters after the dot; -1: no dot
    for (const char* c = path + __builtin_strlen(path); c != path;) {
        const char character = *--c;
        if (character == '\\' || character == '/' || character == ':') break;
        if (character == '*' || character == '?' || ++length > 12) return false;
        if (character != '.') continue;
        if (extension >= 0) return false;  // a second dot: DOS would drop what follows
        extension = length - 1;
    }
    return extension < 0 ? length <= 8 : extension <= 3 && length - extension - 1 <= 8;
}

bool Seek(std::uint16_t handle, std::uint8_t from, std::uint32_t offset, std::uint32_t& at, DosRegisters& r) {
    ForgetEnd(handle);
    r = {};
    r.ax = static_cast<std::uint16_t>(0x4200 | from);
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    if (!DosCall(r)) return false;
    at = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    return true;
}

IoErrorCode SeekTo(FileHandle handle, std::uint64_t offset) {
    // DOS offsets are 32-bit: a file never reaches further.
    if (offset > 0xFFFFFFFFu) return CodeFromSystemError(kAccessDenied);
    DosRegisters r;
    std::uint32_t at = 0;
    return Seek(Handle(handle), 0, static_cast<std::uint32_t>(offset), at, r) ? kIoOk : Failure(r);
}

bool OpenHandle(const char* name, OpenMode mode, DosRegisters& r) {
    r = {};
    r.ax = static_cast<std::uint16_t>(0x3D00 | mode | kNotInherited);
    r.dx = Near(name);
    return DosCall(r);
}

bool CloseHandle(std::uint16_t handle) {
    ForgetAll(handle);
    DosRegisters r;
    r.ax = 0x3E00;
    r.bx = handle;
    return DosCall(r);
}

// Makes the file where nothing has the name (error 80 where something has). The handle of the
// creation has no share mode: it is closed, and the file is opened as asked after it.
bool CreateAbsent(const char* name, DosRegisters& r) {
    r = {};
    r.ax = 0x5B00;
    r.dx = Near(name);
    if (!DosCall(r)) return false;
    CloseHandle(r.ax);
    return true;
}

// The drive, the time stamp and the size: DOS has no file numbers, and a file put in the place
// of another is told by its time (2 s steps) or its size. For the size alone, the position is left
// at the end that the size was found at.
IoErrorCode Identify(std::uint16_t handle, bool sizeOnly, FileIdentity& identity) {
    DosRegisters r;
    r.ax = 0x4400;
    r.bx = handle;
    if (!DosCall(r)) return Failure(r);
    // A character device (CON, NUL, a printer) is no file.
    if (r.dx & 0x80) return CodeFromSystemError(kAccessDenied);
    identity = {};
    std::uint32_t end = 0;
    if (sizeOnly) {
        if (!Seek(handle, 2, 0, end, r)) return Failure(r);
        identity.size = end;
        endFound = {true, handle, end};
        return kIoOk;
    }
    identity.volume = r.dx & 0x3F;
    r = {};
    r.ax = 0x5700;
    r.bx = handle;
    if (!DosCall(r)) return Failure(r);
    identity.modified = static_cast<std::uint32_t>(r.dx) << 16 | r.cx;
    // DOS keeps no time of a rename, and no file numbers.
    std::uint32_t start = 0;
    if (!Seek(handle, 2, 0, end, r) || !Seek(handle, 0, 0, start, r)) return Failure(r);
    identity.size = end;
    return kIoOk;
}

bool Write(std::uint16_t handle, const void* data, std::uint16_t count, std::uint16_t& written, DosRegisters& r) {
    ForgetAll(handle);
    r = {};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.dx = Near(data);
    written = 0;
    if (!DosCall(r)) return false;
    written = r.ax;
    return true;
}

// An entry as a directory search gives it, in the search's own transfer area (the PSP's, DOS's
// default, holds the command tail).
struct FoundEntry {
    std::uint8_t reserved[21];
    std::uint8_t attributes;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
    char name[13];
} __attribute__((packed));

// The disk transfer area of every search: the program's own for its whole life, so that DOS
// never keeps an address in a stack frame that has gone.
FoundEntry searchArea;

// The first entry that matches the pattern, of the attributes' kinds too, in found (the search
// area); r is then set for the next (4Fh).
bool FindFirst(const char* pattern, std::uint16_t attributes, const FoundEntry*& found, DosRegisters& r) {
    found = &searchArea;
    r = {};
    r.ax = 0x1A00;
    r.dx = Near(&searchArea);
    DosCall(r);
    r = {};
    r.ax = 0x4E00;
    r.cx = attributes;
    r.dx = Near(pattern);
    return DosCall(r);
}

}  // namespace

IoErrorCode SystemOpen(const char* name, const OpenRequest& request, FileHandle& handle,
                       FileIdentity& opened) {
    if (!WholeDosName(name)) return CodeFromSystemError(kFileNotFound);
    DosRegisters r;
    if (request.creation == Creation::CreateNew) {
        // The creation makes a new empty file, or fails where anything has the name; DOS has no
        // links, so the file opened again just after is that one.
        if (!CreateAbsent(name, r)) return r.ax == kFileExists ? kIoNameTaken : Failure(r);
        if (!OpenHandle(name, request.mode, r)) return Failure(r);
        handle.native = r.ax;
        opened = {};
        return kIoOk;
    }
    bool done = OpenHandle(name, request.mode, r);
    if (!done && r.ax == kFileNotFound && request.creation == Creation::CreateIfAbsent) {
        // Created only where absent: another opener may have made it just now.
        DosRegisters create;
        if (!CreateAbsent(name, create) && create.ax != kFileExists) return Failure(create);
        done = OpenHandle(name, request.mode, r);
    }
    if (!done) return Failure(r);
    const std::uint16_t opening = r.ax;
    if (request.listed == Listed::Regular) {
        // A directory search lists files and directories, never a device, and DOS has no links:
        // a file it listed is a file, and needs no look of its own (four calls fewer).
        handle.native = opening;
        opened = {};
        return kIoOk;
    }
    if (IoErrorCode code = Identify(opening, request.sizeOnly, opened)) {
        CloseHandle(opening);
        return code;
    }
    handle.native = opening;
    return kIoOk;
}

IoErrorCode SystemRead(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got) {
    ForgetAll(Handle(handle));
    DosRegisters r;
    r.ax = 0x3F00;
    r.bx = Handle(handle);
    r.cx = static_cast<std::uint16_t>(size < 0xFFF0 ? size : 0xFFF0);
    r.dx = Near(buffer);
    const bool done = DosCall(r);
    got = done ? r.ax : 0;
    return done ? kIoOk : Failure(r);
}

namespace {

// Whether the read at the offset is one that what was read ahead answers, reading ahead anew
// where it does not: false where no memory is there for it, or a read fails (code).
bool ReadsAhead(std::uint16_t handle, std::uint64_t offset, std::uint32_t size, IoErrorCode& code) {
    code = kIoOk;
    if (offset > 0xFFFFFFFFu - kReadAheadBytes || size > kReadAheadBytes) return false;
    const ReadAhead& held = readAhead;
    const bool continues = held.held && held.handle == handle && offset == held.next;
    // Held up to the end of the file (fewer bytes than asked for), or far enough.
    if (continues && (held.length < kReadAheadBytes || offset + size <= held.start + held.length)) return true;
    readAhead.held = false;
    const std::uint16_t segment = ReadAheadSegment();
    if (segment == 0) return false;
    if ((code = SeekTo(FileHandle{handle}, offset)) != kIoOk) return false;
    std::uint16_t got = 0;
    if (!ReadIntoSegment(segment, handle, kReadAheadBytes, got)) {
        code = CodeFromSystemError(got);
        return false;
    }
    readAhead = {true, segment, handle, static_cast<std::uint32_t>(offset), got, static_cast<std::uint32_t>(offset)};
    return true;
}

}  // namespace

IoErrorCode SystemReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size,
                         std::uint32_t& got) {
    got = 0;
    IoErrorCode failed = kIoOk;
    if (ReadsAhead(Handle(handle), offset, size, failed)) {
        const std::uint32_t from = static_cast<std::uint32_t>(offset) - readAhead.start;
        const std::uint32_t held = from < readAhead.length ? readAhead.length - from : 0;
        got = size < held ? size : held;
        CopyFromSegment(buffer, readAhead.segment, static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(got));
        readAhead.next = static_cast<std::uint32_t>(offset) + got;
        return kIoOk;
    }
    if (failed != kIoOk) return failed;
    if (IoErrorCode code = SeekTo(handle, offset)) return code;
    auto* bytes = static_cast<char*>(buffer);
    while (got < size) {
        std::uint32_t n = 0;
        if (IoErrorCode code = SystemRead(handle, bytes + got, size - got, n)) return code;
        if (n == 0) break;
        got += n;
    }
    return kIoOk;
}

IoErrorCode SystemTruncate(FileHandle handle, std::uint64_t size) {
    if (IoErrorCode code = SeekTo(handle, size)) return code;
    // A write of no bytes sets the end of the file at the position.
    DosRegisters r;
    std::uint16_t written = 0;
    return Write(Handle(handle), nullptr, 0, written, r) ? kIoOk : Failure(r);
}

IoErrorCode SystemSeek(FileHandle handle, std::uint64_t offset) { return SeekTo(handle, offset); }

IoErrorCode SystemSize(FileHandle handle, std::uint64_t& size) {
    // The end found by a seek there, which leaves the position at the end: the size is asked of
    // record files only, whose every read seeks to its offset first and every append to the end
    // (a seek back would cost two DOS calls a message file).
    DosRegisters r;
    std::uint32_t end = 0;
    if (!Seek(Handle(handle), 2, 0, end, r)) return Failure(r);
    endFound = {true, Handle(handle), end};
    size = end;
    return kIoOk;
}

// A read-only file is deleted as on the other systems, where only the directory decides: its
// read-only attribute is taken off first, and put back where the delete fails all the same.
IoErrorCode SystemErase(const char* name) {
    DosRegisters r;
    r.ax = 0x4100;
    r.dx = Near(name);
    if (DosCall(r)) return kIoOk;
    const IoErrorCode refused = Failure(r);
    DosRegisters attributes;
    attributes.ax = 0x4300;
    attributes.dx = Near(name);
    if (refused != CodeFromSystemError(kAccessDenied) || !DosCall(attributes) || !(attributes.cx & 0x01)) {
        return refused;
    }
    DosRegisters writable = attributes;
    writable.ax = 0x4301;
    writable.cx = static_cast<std::uint16_t>(attributes.cx & ~0x01);
    writable.dx = Near(name);
    if (!DosCall(writable)) return refused;
    r = {};
    r.ax = 0x4100;
    r.dx = Near(name);
    if (DosCall(r)) return kIoOk;
    const IoErrorCode failed = Failure(r);
    attributes.ax = 0x4301;
    attributes.dx = Near(name);
    DosCall(attributes);
    return failed;
}

IoErrorCode SystemAppend(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom) {
    // Runs of this program append in turns under the run lock; the end is found just before the
    // one write: by the call before it on the handle (the size asked just now), else here.
    DosRegisters r;
    std::uint32_t end = 0;
    partialFrom = kNothingLanded;
    if (endFound.known && endFound.handle == Handle(handle)) {
        end = endFound.at;
    } else if (!Seek(Handle(handle), 2, 0, end, r)) {
        return Failure(r);
    }
    std::uint16_t written = 0;
    const bool done = Write(Handle(handle), data, static_cast<std::uint16_t>(count), written, r);
    if (done && written == count) return kIoOk;
    if (written > 0) partialFrom = end;
    return done ? CodeFromSystemError(kDiskFull) : Failure(r);
}

namespace {

// INT 21h 5Ch: lock (AL 0) or unlock (AL 1) the bytes.
bool LockCall(std::uint8_t action, FileHandle handle, std::uint64_t offset, std::uint32_t length, DosRegisters& r) {
    r.ax = static_cast<std::uint16_t>(0x5C00 | action);
    r.bx = Handle(handle);
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    r.si = static_cast<std::uint16_t>(length >> 16);
    r.di = static_cast<std::uint16_t>(length);
    return DosCall(r);
}

}  // namespace

IoErrorCode SystemTryLock(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken) {
    // Without SHARE (and on DOSBox's drives) DOS has no locks: error 1, function not supported.
    DosRegisters r;
    taken = LockCall(0, handle, offset, length, r);
    if (taken || r.ax == kLockViolation) return kIoOk;
    return Failure(r);
}

// DOS has no lock of another kind than its locks of bytes: function not supported.
IoErrorCode SystemTryLockWhole(FileHandle, bool& taken) {
    taken = false;
    return CodeFromSystemError(kNotSupported);
}

IoErrorCode SystemUnlock(FileHandle handle, std::uint64_t offset, std::uint32_t length) {
    DosRegisters r;
    return LockCall(1, handle, offset, length, r) ? kIoOk : Failure(r);
}

// DOS has no look at a lock, and no shared locks: the bytes are locked and let go at once.
IoErrorCode SystemLockSeen(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder) {
    bool taken = false;
    holder = LockSeen::None;
    if (IoErrorCode code = SystemTryLock(handle, offset, length, taken)) return code;
    if (!taken) holder = LockSeen::Exclusive;
    return taken ? SystemUnlock(handle, offset, length) : kIoOk;
}

namespace {

// A turn is taken over once its time is this much older than the take-over's own directory:
// made more than 2 s ago, as DOS keeps times in steps of 2 s. A run holds the turn for far less
// (a delivery to 255 nodes takes about 12 ms in DOSBox at 30,000 cycles), and a run that finds
// the turn taken goes on without it after 5 s, so a turn found this old was left by a run that died.
constexpr std::uint32_t kTurnLeftSeconds = 4;
constexpr std::uint32_t kTakeOverLeftSeconds = 60;

bool MakeDirectory(const char* name) {
    DosRegisters r;
    r.ax = 0x3900;
    r.dx = Near(name);
    return DosCall(r);
}

bool RemoveDirectory(const char* name, DosRegisters& r) {
    r = {};
    r.ax = 0x3A00;
    r.dx = Near(name);
    return DosCall(r);
}

bool IsDirectory(const char* name) {
    DosRegisters r;
    r.ax = 0x4300;
    r.dx = Near(name);
    return DosCall(r) && (r.cx & 0x10) != 0;
}

// Seconds from 1980 of a DOS date and time (the year in bits 9-15 from 1980, the month, the day;
// the hour, the minute, the seconds halved); the leap years of 1980 to 2099 are every fourth.
std::uint32_t DosSeconds(std::uint16_t date, std::uint16_t time) {
    static constexpr std::uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const std::uint32_t years = date >> 9;
    const std::uint32_t stored = date >> 5 & 15;  // 1 to 12
    const std::uint32_t month = stored >= 1 && stored <= 12 ? stored - 1 : 0;
    std::uint32_t days = years * 365 + (years + 3) / 4 + kDaysBefore[month] + (date & 31);
    if (month >= 2 && years % 4 == 0) ++days;
    return ((days * 24 + (time >> 11)) * 60 + (time >> 5 & 63)) * 60 + (time & 31) * 2;
}

// The time of the directory as a search finds it. In DOSBox the search answers from a cache of
// names that a directory made or removed by this DOSBox refreshes, as the take-over's own does.
bool DirectoryTime(const char* name, std::uint32_t& seconds) {
    const FoundEntry* found = nullptr;
    DosRegisters r;
    if (!FindFirst(name, 0x10, found, r) || !(found->attributes & 0x10)) return false;
    seconds = DosSeconds(found->date, found->time);
    return true;
}

// Whether two times are at least seconds apart, either way: a time far ahead is one that the
// clock was set back from.
bool Apart(std::uint32_t a, std::uint32_t b, std::uint32_t seconds) { return a + seconds <= b || b + seconds <= a; }

// The DOS clock's date and time (the host's in DOSBox), as DosSeconds counts them.
std::uint32_t DosClock() {
    DosRegisters date;
    date.ax = 0x2A00;  // CX the year, DH the month, DL the day
    DosCall(date);
    DosRegisters time;
    time.ax = 0x2C00;  // CH the hour, CL the minute, DH the second
    DosCall(time);
    const auto packedDate = static_cast<std::uint16_t>((date.cx - 1980) << 9 | (date.dx >> 8) << 5 | (date.dx & 31));
    const auto packedTime = static_cast<std::uint16_t>((time.cx >> 8) << 11 | (time.cx & 63) << 5 | time.dx >> 9);
    return DosSeconds(packedDate, packedTime);
}

// One run at a time (the one that made takeOver) compares the turn's time with that of its own
// new directory, both the file system's times, and takes a turn left long enough over; one gone
// meanwhile is taken at once.
bool TakeOver(const char* name, const char* takeOver) {
    DosRegisters r;
    if (!MakeDirectory(takeOver)) {
        // Another run is at it, for a few calls; or one died in it: such a directory goes once the
        // DOS clock, which may differ from the file system's by a little, shows it a minute old.
        std::uint32_t made = 0;
        if (DirectoryTime(takeOver, made) && Apart(made, DosClock(), kTakeOverLeftSeconds)) RemoveDirectory(takeOver, r);
        return false;
    }
    std::uint32_t now = 0;
    std::uint32_t made = 0;
    bool taken = false;
    if (DirectoryTime(takeOver, now)) {
        if (!DirectoryTime(name, made)) {
            taken = MakeDirectory(name);
        } else if (Apart(made, now, kTurnLeftSeconds)) {
            taken = RemoveDirectory(name, r) && MakeDirectory(name);
        }
    }
    RemoveDirectory(takeOver, r);
    return taken;
}

}  // namespace

// Making a directory is the one step that DOS, a network redirector and DOSBox (the host's own
// mkdir) each do atomically: it makes the directory or fails where the name exists. A create of
// a new file (5Bh) would do on DOS, but DOSBox asks whether the name exists and creates it after.
IoErrorCode SystemTryTurn(const char* name, bool lookAtAge, bool& taken) {
    taken = false;
    char takeOver[kMaxLength + 1];
    int length = 0;
    for (; name[length] != '\0' && length < kMaxLength; ++length) takeOver[length] = name[length];
    for (int i = 0; i < 3 && length >= 3; ++i) takeOver[length - 3 + i] = "OLD"[i];
    takeOver[length] = '\0';
    for (int again = 0; again < 2; ++again) {
        if (MakeDirectory(name)) {
            taken = true;
            return kIoOk;
        }
        if (IsDirectory(name)) {
            taken = lookAtAge && TakeOver(name, takeOver);
            return kIoOk;
        }
        // Neither made nor there: given back just now, or not a name a directory can have here
        // (a file of that name, a read-only disk).
    }
    return CodeFromSystemError(kAccessDenied);
}

IoErrorCode SystemEndTurn(const char* name) {
    DosRegisters r;
    return RemoveDirectory(name, r) ? kIoOk : Failure(r);
}

IoErrorCode SystemClose(FileHandle handle) {
    ForgetAll(Handle(handle));
    DosRegisters r;
    r.ax = 0x3E00;
    r.bx = Handle(handle);
    return DosCall(r) ? kIoOk : Failure(r);
}

IoErrorCode SystemListDirectory(const char* directory, EntryVisitor visit, void* context) {
    char pattern[kMaxLength + 5];
    int n = 0;
    for (; directory[n] != '\0' && n < kMaxLength; ++n) pattern[n] = directory[n];
    if (n > 0 && !IsSeparator(pattern[n - 1]) && pattern[n - 1] != ':') pattern[n++] = '\\';
    for (const char c : {'*', '.', '*', '\0'}) pattern[n++] = c;
    const FoundEntry* found = nullptr;
    DosRegisters r;
    // Hidden and system files and directories too.
    for (bool going = FindFirst(pattern, 0x16, found, r); going; going = DosCall(r)) {
        // Directories and the volume label are no files; DOS lists nothing else but files.
        const EntryKind kind = found->attributes & 0x18 ? EntryKind::Other : EntryKind::Regular;
        int length = 0;
        while (length < 13 && found->name[length] != '\0') ++length;
        if (!visit(context, std::string_view(found->name, static_cast<std::size_t>(length)), kind)) return kIoOk;
        r = {};
        r.ax = 0x4F00;
    }
    return r.ax == kNoMoreFiles || r.ax == kFileNotFound ? kIoOk : Failure(r);
}

// DOS has no file numbers that would tell two files or directories apart: function not supported.
IoErrorCode SystemIdentityOf(const char* /*name*/, FileIdentity& identity) {
    identity = {};
    return CodeFromSystemError(kNotSupported);
}

// DOS has no links.
IoErrorCode SystemLinkAt(const char* /*name*/, bool& isLink, char* target, int size) {
    isLink = false;
    if (size > 0) target[0] = '\0';
    return kIoOk;
}

IoErrorCode SystemMayCreate(const char* name) {
    // DOS has no permissions: a file can be made wherever its directory exists (a full disk or a
    // write-protected one shows only at the creation).
    DirectoryPart directory;
    DirectoryOfName(name, directory);
    if (!directory.own) return kIoOk;  // the current directory
    DosRegisters r;
    // A drive's root has no entry of its own to ask about: it always exists where the drive does.
    if (directory.root) {
        // The drive's current directory, asked of DOS for that drive: error 15 for no such drive.
        char current[64];
        r.ax = 0x4700;
        r.dx = static_cast<std::uint16_t>(name[1] == ':' ? (name[0] | 0x20) - 'a' + 1 : 0);
        r.si = Near(current);
        return DosCall(r) ? kIoOk : Failure(r);
    }
    r.ax = 0x4300;
    r.dx = Near(directory.text);
    if (!DosCall(r)) return Failure(r);
    return (r.cx & 0x10) ? kIoOk : CodeFromSystemError(kPathNotFound);
}

void SystemErrorText(int systemError, char* text, int size) {
    // DOS keeps no words for its numbers: those a run can meet, as DOS's manuals name them.
    struct Known {
        int number;
        const char* words;
    };
    static constexpr Known kKnown[] = {
        {1, "function not supported"}, {2, "file not found"}, {3, "path not found"},
        {4, "too many open files"}, {5, "access denied"}, {6, "invalid handle"},
        {8, "insufficient memory"}, {12, "invalid access code"}, {15, "invalid drive"},
        {19, "disk write-protected"}, {21, "drive not ready"}, {29, "write fault"},
        {30, "read fault"}, {32, "sharing violation"}, {33, "lock violation"},
        {36, "sharing buffer overflow"}, {39, "disk full"}, {80, "file exists"},
        {82, "cannot make directory entry"}, {83, "fail on INT 24h (a critical error)"},
    };
    const char* words = "unknown error";
    for (const Known& known : kKnown) {
        if (known.number == systemError) words = known.words;
    }
    int n = 0;
    for (; n + 1 < size && words[n] != '\0'; ++n) text[n] = words[n];
    if (size > 0) text[n] = '\0';
}

bool SystemOpensDosPaths() { return true; }

// A search step costs a call for every file in the directory, the BBS's others too, and its
// matching costs more than the open's one look at the handle (IOCTL 4400h) that tells a device.
bool SystemListingSavesChecks() { return false; }

FailureCause SystemCauseOf(int systemError) {
    if (systemError == 2 || systemError == 3) return FailureCause::Missing;
    return systemError == 5 ? FailureCause::Permission : FailureCause::Other;
}
