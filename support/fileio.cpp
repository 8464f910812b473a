// The parts of the file layer that no system call decides: the line rules of text files, the
// states of open files and the position of record files.
#include "support/fileio.h"

#include "support/file_system.h"

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEndOfText = 26;  // Ctrl-Z

// The name as the system takes it: its characters up to the first NUL. A name whose text a NUL
// ends already (see EndedForSystem) is handed over as it stands, with no copy: a delivery names a
// file for every node.
struct SystemName {
    // One byte more than the longest name, so that 255 characters and their NUL fit.
    char copy[kMaxLength + 1];
    const char* text = copy;
    // text may point into the name's own storage, so the name has to outlive this object and stay
    // unchanged while the pointer is in use.
    explicit SystemName(const CountedString& name) {
        // The length test comes first because a name of 255 characters fills its array and
        // text[255] would lie outside it; such a name always takes the copy.
        if (name.length < kMaxLength && name.text[name.length] == '\0') {
            text = name.text;
            return;
        }
        int i = 0;
        for (; i < name.length && name.text[i] != '\0'; ++i) copy[i] = name.text[i];
        copy[i] = '\0';
    }
};

// Fetched anew for each operation, so a call to UseFileSystem counts from the next one on. A file
// opened through one table would then have its handle passed to the other, so a switch belongs
// where no file is open.
const FileSystem& Os() { return CurrentFileSystem(); }

IoErrorCode Open(const CountedString& name, const OpenRequest& request, FileHandle& handle,
                 FileIdentity& opened) {
    // The temporary SystemName lives until the end of the full expression, which covers the call.
    // Keeping only its text pointer for a later statement would leave it dangling.
    return Os().open(SystemName(name).text, request, handle, opened);
}

IoErrorCode OpenText(TextFile& file, const CountedString& name, const OpenRequest& request,
                     TextFile::State state) {
    // The state is reset before the open and set only after it succeeds, so a failed open leaves a
    // file that every read refuses. The old handle is overwritten without a close: a file still
    // open must be closed first.
    file.state = TextFile::State::Closed;
    file.fill = 0;
    file.position = 0;
    file.read = 0;
    if (IoErrorCode code = Open(name, request, file.handle, file.opened)) return code;
    file.state = state;
    return kIoOk;
}

IoErrorCode OpenRecords(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                        const OpenRequest& request) {
    file.open = false;
    file.position = 0;
    if (IoErrorCode code = Open(name, request, file.handle, file.opened)) return code;
    file.open = true;
    // A size of 0 becomes 1 because ReadRecords divides by it.
    file.recordSize = recordSize == 0 ? 1 : recordSize;
    return kIoOk;
}

// The next byte without consuming it, filling the buffer when it is used up. Gives -1 at the end
// of the file: the end it had when it was opened, or an earlier one found by reading.
IoErrorCode PeekByte(TextFile& file, int& byte) {
    // Both counters equal means that no byte is left in the buffer. They are set to 0 before the
    // read, so after a failure the buffer counts as empty and the next peek tries again.
    if (file.position == file.fill) {
        std::uint32_t got = 0;
        file.fill = 0;
        file.position = 0;
        // Once as many bytes were read as the file held at its opening, no further read is made;
        // got stays 0 and the answer is -1.
        if (file.read < file.opened.size) {
            if (IoErrorCode code = Os().read(file.handle, file.buffer, sizeof file.buffer, got)) {
                return code;
            }
        }
        file.fill = static_cast<std::uint16_t>(got);
        file.read += got;
    }
    byte = file.position < file.fill ? file.buffer[file.position] : -1;
    return kIoOk;
}

// found refers to the caller's string and is written only on a match, so it keeps its old content
// when nothing fits.
struct NameSearch {
    std::string_view wanted;
    CountedString& found;
    bool present = false;
};

bool VisitEntry(void* context, std::string_view name, EntryKind) {
    auto& search = *static_cast<NameSearch*>(context);
    if (name == search.wanted) {
        search.found = Text(name);
        search.present = true;
        return false;
    }
    // The first name that differs only in case is kept, but the listing goes on, as the exact
    // spelling may still come. Looking for "readme" among "README", "Readme", "readme" keeps the
    // first, passes the second and ends with the third.
    if (!search.present && SameIgnoringCase(name, search.wanted)) {
        search.found = Text(name);
        search.present = true;
    }
    return true;
}

}  // namespace

// Folds only A to Z, whatever the locale; bytes above 127 must be equal as they stand.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    constexpr auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// An empty name stands for the current directory.
IoErrorCode ListDirectory(const CountedString& directory, EntryVisitor visit, void* context) {
    return Os().listDirectory(directory.length == 0 ? "." : SystemName(directory).text, visit, context);
}

IoErrorCode IdentityOf(const CountedString& name, FileIdentity& identity) {
    return Os().identityOf(name.length == 0 ? "." : SystemName(name).text, identity);
}

IoErrorCode LinkAt(const CountedString& name, bool& isLink, CountedString& target) {
    // Text measures this buffer up to its NUL, so the table's linkAt has to end what it writes
    // whenever it reports a link.
    char text[kMaxLength + 1];
    isLink = false;
    target = {};
    const IoErrorCode code = Os().linkAt(SystemName(name).text, isLink, text, sizeof text);
    if (code == kIoOk && isLink) target = Text(text);
    return code;
}

// present can be true although the code tells of a failure, when a match came before the listing
// broke off. The name must not be a view of found's own characters: a match by case would
// overwrite the spelling still being looked for.
IoErrorCode FindNameIgnoringCase(const CountedString& directory, std::string_view name,
                                 CountedString& found, bool& present) {
    NameSearch search{name, found};
    const IoErrorCode code = ListDirectory(directory, VisitEntry, &search);
    present = search.present;
    return code;
}

IoErrorCode OpenTextForReading(TextFile& file, const CountedString& name, Links links) {
    OpenRequest request{kReadOnlyDenyNone, Creation::ExistingOnly, false};
    request.links = links;
    return OpenText(file, name, request, TextFile::State::Reading);
}

// Takes an offset such as ConsumedBytes gave earlier. If the seek fails, the file is closed again
// and the seek's code is returned, so the caller has nothing to close after any failure.
IoErrorCode ReopenTextAt(TextFile& file, const CountedString& name, std::uint64_t offset, Links links) {
    if (IoErrorCode code = OpenTextForReading(file, name, links)) return code;
    if (offset == 0) return kIoOk;
    if (IoErrorCode code = Os().seek(file.handle, offset)) {
        CloseFile(file);
        return code;
    }
    // Counts the skipped bytes as read. Without this, ConsumedBytes would count from the offset
    // instead of the start of the file, and PeekByte would compare the wrong number with the
    // file's size.
    file.read = offset;
    return kIoOk;
}

// Bytes fetched less those still waiting in the buffer: with 300 read, fill 300 and position 100,
// it gives 300 - 200 = 100. Ask before closing, since CloseFile zeroes fill and position and the
// answer would then be all that was fetched.
std::uint64_t ConsumedBytes(const TextFile& file) { return file.read - (file.fill - file.position); }

namespace {

// Consumes the rest of the line and its end: a CR, a CR LF, or an LF alone where it ends lines.
IoErrorCode PassLineEnd(TextFile& file, bool lineFeedEnds) {
    int byte = 0;
    for (;;) {
        if (IoErrorCode code = PeekByte(file, byte)) return code;
        // Ctrl-Z is left unconsumed, so every later read stops at it again and gives an empty line
        // with kIoOk. A loop over lines therefore has to ask AtEndOfText, not wait for a failure.
        if (byte < 0 || byte == kEndOfText) return kIoOk;
        ++file.position;
        if (byte == kCarriageReturn) break;
        if (byte == kLineFeed && lineFeedEnds) return kIoOk;
    }
    // This peek may refill the buffer, so a CR that was the last byte of one filling and an LF
    // that is the first of the next still make one line end.
    if (IoErrorCode code = PeekByte(file, byte)) return code;
    if (byte == kLineFeed) ++file.position;
    return kIoOk;
}

// With lineFeedEnds false an LF is an ordinary character: "a", LF, "b", CR is one line of three
// characters, and with true it is two lines. After a failed read, line holds the characters that
// came before it.
IoErrorCode ReadLineEndingAt(TextFile& file, CountedString& line, bool lineFeedEnds) {
    line.length = 0;
    if (file.state != TextFile::State::Reading) return kIoNotOpenForReading;
    int byte = 0;
    // Stops at 255 characters without looking for the end; PassLineEnd then drops the rest. Of a
    // line of 300 characters, 255 are kept and 45 passed, and the next read begins at the next
    // line.
    while (line.length < kMaxLength) {
        if (IoErrorCode code = PeekByte(file, byte)) return code;
        if (byte < 0 || byte == kCarriageReturn || byte == kEndOfText || (byte == kLineFeed && lineFeedEnds)) break;
        line.text[line.length++] = static_cast<char>(byte);
        ++file.position;
    }
    return PassLineEnd(file, lineFeedEnds);
}

}  // namespace

IoErrorCode SkipLine(TextFile& file) {
    if (file.state != TextFile::State::Reading) return kIoNotOpenForReading;
    return PassLineEnd(file, false);
}

IoErrorCode ReadLine(TextFile& file, CountedString& line) { return ReadLineEndingAt(file, line, false); }

IoErrorCode ReadLineOfAnyEnd(TextFile& file, CountedString& line) { return ReadLineEndingAt(file, line, true); }

IoErrorCode AtEndOfText(TextFile& file, bool& atEnd) {
    // Set before anything can fail, so a loop that runs until the end also stops on an error. Only
    // a peek is made; no byte is consumed.
    atEnd = true;
    if (file.state != TextFile::State::Reading) return kIoNotOpenForReading;
    int byte = 0;
    if (IoErrorCode code = PeekByte(file, byte)) return code;
    atEnd = byte < 0 || byte == kEndOfText;
    return kIoOk;
}

// A taken name counts as success and is told through existed. The open itself gives that answer,
// so no earlier look at the name is needed. Otherwise the new file is closed at once, and a
// failing close is returned as the result.
IoErrorCode CreateEmptyIfAbsent(const CountedString& name, bool& existed) {
    existed = false;
    RecordFile file;
    OpenRequest request{kReadWriteDenyNone, Creation::CreateNew, false};
    request.links = Links::Refused;
    const IoErrorCode code = OpenRecords(file, name, 1, request);
    if (code == kIoNameTaken) {
        existed = true;
        return kIoOk;
    }
    if (code != kIoOk) return code;
    return CloseFile(file);
}

IoErrorCode EraseFile(const CountedString& name) { return Os().erase(SystemName(name).text); }

IoErrorCode MayCreate(const CountedString& name) { return Os().mayCreate(SystemName(name).text); }

IoErrorCode EmptyFile(RecordFile& file) {
    if (!file.open) return kIoNotOpen;
    // The next record read starts from the beginning, even if the truncation fails.
    file.position = 0;
    return Os().truncate(file.handle, 0);
}

IoErrorCode OpenRecordFile(RecordFile& file, const CountedString& name, std::uint32_t recordSize,
                           OpenMode mode, Links links) {
    OpenRequest request{mode, Creation::ExistingOnly, false};
    request.links = links;
    return OpenRecords(file, name, recordSize, request);
}

IoErrorCode CreateForAppending(RecordFile& file, const CountedString& name, Listed listed) {
    OpenRequest request{kReadWriteDenyNone, Creation::CreateIfAbsent, true, listed};
    request.links = Links::Refused;
    request.sizeOnly = true;
    if (listed == Listed::Absent) {
        request.creation = Creation::CreateNew;
        const IoErrorCode created = OpenRecords(file, name, 1, request);
        // Success and every other failure return here; only a taken name goes on to the second
        // open.
        if (created != kIoNameTaken) return created;
        // Another writer made the file since the listing: append to it as it is.
        request.creation = Creation::CreateIfAbsent;
    }
    return OpenRecords(file, name, 1, request);
}

// Records count from 0, and only the stored position changes: index 3 with records of 128 bytes
// gives 384. The index is not checked against the file's size.
IoErrorCode SeekRecord(RecordFile& file, std::int32_t index) {
    if (!file.open) return kIoNotOpen;
    file.position = static_cast<std::uint32_t>(index) * file.recordSize;
    return kIoOk;
}

IoErrorCode ReadRecord(RecordFile& file, void* record) {
    if (!file.open) return kIoNotOpen;
    std::uint32_t got = 0;
    const IoErrorCode code = Os().readAt(file.handle, file.position, record, file.recordSize, got);
    // The position moves by what arrived, even on a short read or a failure. After 40 bytes of a
    // 128-byte record it stands inside that record, and SeekRecord is needed to get back to a
    // record's start.
    file.position += got;
    if (code != kIoOk) return code;
    return got < file.recordSize ? kIoShortRead : kIoOk;
}

// Unlike ReadRecord, meeting the end is no failure here: got is then smaller than count, or 0,
// with kIoOk.
IoErrorCode ReadRecords(RecordFile& file, void* data, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (!file.open) return kIoNotOpen;
    std::uint32_t bytes = 0;
    // The limit is the size found at opening. With 1000 bytes, records of 128, position 768 and
    // count 4, left is 232 and wanted 512, so 232 bytes are asked for. If all arrive, got is 1 and
    // the position 1000; the 104 bytes of the incomplete record lie in data uncounted.
    const std::uint64_t left = file.opened.size > file.position ? file.opened.size - file.position : 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(count) * file.recordSize;
    const auto size = static_cast<std::uint32_t>(wanted < left ? wanted : left);
    if (IoErrorCode code = Os().readAt(file.handle, file.position, data, size, bytes)) return code;
    file.position += bytes;
    got = bytes / file.recordSize;
    return kIoOk;
}

// Asks the system for the size now, where ReadRecords goes by the one noted at opening.
IoErrorCode FileSize(RecordFile& file, std::uint64_t& size) {
    size = 0;
    if (!file.open) return kIoNotOpen;
    return Os().size(file.handle, size);
}

// Takes its own offset and leaves the file's position alone, so it can come between record reads.
IoErrorCode ReadBytesAt(RecordFile& file, std::uint64_t offset, void* data, std::uint32_t size,
                        std::uint32_t& got) {
    got = 0;
    if (!file.open) return kIoNotOpen;
    return Os().readAt(file.handle, offset, data, size, got);
}

IoErrorCode AppendEntry(RecordFile& file, const void* data, std::uint32_t count) {
    if (!file.open) return kIoNotOpen;
    // Stays at this value unless the append reports where a partly written entry begins. If that
    // is 1000, the file is cut back to 1000 bytes.
    std::uint64_t partialFrom = kNothingLanded;
    const IoErrorCode code = Os().append(file.handle, data, count, partialFrom);
    // Cut off what landed of the entry. The append's failure is the one to tell: if even the cut
    // fails, nothing better is left to try.
    if (code != kIoOk && partialFrom != kNothingLanded) static_cast<void>(Os().truncate(file.handle, partialFrom));
    return code;
}

IoErrorCode TryLockBytes(RecordFile& file, std::uint64_t offset, std::uint32_t length, bool& taken) {
    // Cleared first, so a failure never looks like a lock gained. The code tells whether the
    // attempt worked, taken whether the lock was got; callers need both.
    taken = false;
    if (!file.open) return kIoNotOpen;
    return Os().tryLock(file.handle, offset, length, taken);
}

IoErrorCode TryLockWholeFile(RecordFile& file, bool& taken) {
    taken = false;
    if (!file.open) return kIoNotOpen;
    return Os().tryLockWhole(file.handle, taken);
}

IoErrorCode UnlockBytes(RecordFile& file, std::uint64_t offset, std::uint32_t length) {
    if (!file.open) return kIoNotOpen;
    return Os().unlock(file.handle, offset, length);
}

IoErrorCode LockSeenOn(RecordFile& file, std::uint64_t offset, std::uint32_t length, LockSeen& holder) {
    // None is also what a file that is not open leaves here, so the code has to be checked before
    // the holder is believed.
    holder = LockSeen::None;
    if (!file.open) return kIoNotOpen;
    return Os().lockSeen(file.handle, offset, length, holder);
}

IoErrorCode TryTakeDirectoryTurn(const CountedString& name, bool lookAtAge, bool& taken) {
    taken = false;
    return Os().tryTurn(SystemName(name).text, lookAtAge, taken);
}

IoErrorCode EndDirectoryTurn(const CountedString& name) { return Os().endTurn(SystemName(name).text); }

IoErrorCode CloseFile(TextFile& file) {
    if (file.state == TextFile::State::Closed) return kIoNotOpen;
    // Marked closed before the system is asked, so even after a failing close the handle is not
    // used again; a second call gives kIoNotOpen.
    file.state = TextFile::State::Closed;
    file.fill = 0;
    file.position = 0;
    return Os().close(file.handle);
}

IoErrorCode CloseFile(RecordFile& file) {
    if (!file.open) return kIoNotOpen;
    file.open = false;
    return Os().close(file.handle);
}

void ErrorText(IoErrorCode code, char* text, int size) {
    if (size <= 0) return;
    std::string_view words;
    switch (code) {
        case kIoOk: words = "no failure"; break;
        case kIoShortRead: words = "a record of fewer bytes than its size"; break;
        case kIoNotOpen: words = "the file is not open"; break;
        case kIoNotOpenForReading: words = "the file is not open for reading"; break;
        // The layer's own codes are handled above; the rest belong to the system and go to it
        // without their sign. A new code of the layer needs a case here.
        default: SystemErrorText(code < 0 ? -code : code, text, size); return;
    }
    int i = 0;
    // Keeps room for the NUL: with size 5, "no failure" becomes "no f".
    for (; i + 1 < size && i < static_cast<int>(words.size()); ++i) text[i] = words[i];
    text[i] = '\0';
}

bool OpensDosPaths() { return SystemOpensDosPaths(); }

bool ListingSavesChecks() { return SystemListingSavesChecks(); }

// Finds the last separator and keeps what comes before it: "mail/in/a.txt" gives "mail/in", and
// "a.txt", with no separator, gives ".". On DOS paths a backslash separates too, as does a colon
// in second place, so "C:X" gives "C:".
void DirectoryOfName(const char* name, DirectoryPart& part) {
    const bool dos = SystemOpensDosPaths();
    int cut = -1;
    for (int i = 0; name[i] != '\0' && i < kMaxLength; ++i) {
        const char c = name[i];
        if (c == '/' || (dos && (c == '\\' || (i == 1 && c == ':')))) cut = i;
    }
    part.own = cut >= 0;
    part.root = cut == 0 || (dos && cut > 0 && name[1] == ':' && (cut == 1 || cut == 2));
    if (!part.own) {
        part.text[0] = '.';
        part.text[1] = '\0';
        return;
    }
    // A root keeps its separator: "/a" would otherwise give an empty text, and "C:\X" would give
    // "C:", the drive's current directory, instead of "C:\".
    const int length = part.root ? cut + 1 : cut;
    for (int i = 0; i < length; ++i) part.text[i] = name[i];
    part.text[length] = '\0';
}
FailureCause CauseOf(IoErrorCode code) {
    // Codes from kIoShortRead upwards are taken for the layer's own and have no system cause. A
    // new one has to lie in that range, or it would be handed to the system as one of its errors.
    return code == kIoOk || code >= kIoShortRead ? FailureCause::Other : SystemCauseOf(code < 0 ? -code : code);
}

#ifndef YELLIX_ONE_FILE_SYSTEM
namespace {
// Initialised with a constant address, so the table is in place even for file calls made while
// other static objects are being constructed.
const FileSystem* fileSystem = &kRealFileSystem;
}  // namespace

const FileSystem& CurrentFileSystem() { return *fileSystem; }

// Only the address is kept, so the table has to last as long as files are used; a temporary would
// not do.
void UseFileSystem(const FileSystem& system) { fileSystem = &system; }
#endif
