#include "bbs/nodes.h"

namespace {

// The listing being made, and the files whose names it looks for.
struct Listing {
    const MessageFiles* files;
    MessageListing* seen;
};

// Whether the name starts with the part: exactly, or in a mapped directory as DOS compares names.
bool StartsWith(std::string_view name, std::string_view part, bool ignoringCase) {
    const std::string_view start = Slice(name, 0, part.size());
    return ignoringCase ? SameIgnoringCase(start, part) : start == part;
}

// The node whose message file has this name, or 0 for a name of another kind. exact tells that
// the name is spelt exactly as the BBS names the file.
int NodeOfName(const MessageFiles& files, std::string_view name, bool& exact) {
    const bool mapped = files.directory.mapped;
    const std::string_view stem = files.directory.stem.View();
    const std::size_t before = stem.size() + files.prefix.size();
    if (name.size() <= before + files.suffix.size() || !StartsWith(name, stem, mapped) ||
        !StartsWith(Slice(name, stem.size()), files.prefix, mapped) ||
        !StartsWith(Slice(name, name.size() - files.suffix.size()), files.suffix, mapped)) {
        return 0;
    }
    const std::string_view digits = Slice(name, before, name.size() - before - files.suffix.size());
    if (digits.size() > 3 || digits[0] == '0') return 0;
    int node = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        node = node * 10 + (c - '0');
    }
    // Unmapped, the parts were compared exactly already (on DOS the listing's matching is much of
    // a node's cost).
    exact = !mapped || (Slice(name, 0, stem.size()) == stem &&
                        Slice(name, stem.size(), files.prefix.size()) == files.prefix &&
                        Slice(name, name.size() - files.suffix.size()) == files.suffix);
    return node <= kMaxNodes ? node : 0;
}

bool NoteKind(void* context, std::string_view name, EntryKind kind) {
    auto& listing = *static_cast<Listing*>(context);
    MessageListing& seen = *listing.seen;
    bool exact = false;
    const int node = NodeOfName(*listing.files, name, exact);
    // As DOS finds a name: an entry of exactly the name wins, else the first in another case.
    if (node == 0 || seen.exact[node] || (seen.present[node] && !exact)) return true;
    seen.kinds[node] = kind;
    seen.present[node] = true;
    seen.exact[node] = exact;
    // The spelling is kept only where a mapped directory needs it: 255 names copied for nothing
    // touch 64 KiB of the run's memory.
    if (!kSmallMemory && listing.files->directory.mapped) {
        for (std::size_t i = 0; i < name.size(); ++i) seen.spelled[node][i] = name[i];
    }
    return true;
}

// One listing tells the kind of every message file at once, and in a mapped directory the name
// of each as DOS finds it, so that a delivery lists the directory once however many nodes it
// serves. Only where the stored directory is a whole directory (a prefix such as "node/MSG-"
// names files of another directory than the one it starts with; a backslash ends a directory
// only where the system opens DOS paths itself), and where a listing costs less than the opens'
// own checks (not on DOS); anything else is left to the checks of each open.
void ListMessageFiles(const MessageFiles& files, MessageListing& seen) {
    if (seen.tried) return;
    seen.tried = true;
    if (!ListingSavesChecks()) return;
    const std::string_view path = files.directory.path.View();
    const bool wholeDirectory = path.empty() || path.back() == '/' || (path.back() == '\\' && OpensDosPaths());
    Listing listing{&files, &seen};
    seen.listed = wholeDirectory && files.directory.resolved && !(kSmallMemory && files.directory.mapped) &&
                  ListDirectory(files.directory.path, NoteKind, &listing) == kIoOk;
}

// A write that the system cuts short because the writer is killed ends where a page of the file
// ends: a file that a killed run left with a cut entry has a size that is a multiple of a page.
constexpr std::uint32_t kPageSize = 4096;

// The walks that MissingBytes keeps at once; where more are apart, the cut is not certain.
constexpr int kWalks = 16;

// Starts a walk at the offset, unless one is there already; false where no walk is left.
bool StartWalk(std::uint64_t (&next)[kWalks], int& walks, std::uint64_t at) {
    for (int i = 0; i < walks; ++i) {
        if (next[i] == at) return true;
    }
    if (walks == kWalks) return false;
    next[walks++] = at;
    return true;
}

// Ends every walk that has met another: from the same entry on they read the same.
void JoinWalks(std::uint64_t (&next)[kWalks], int& walks) {
    for (int i = walks - 1; i > 0; --i) {
        for (int j = 0; j < i; ++j) {
            if (next[j] != next[i]) continue;
            next[i] = next[--walks];
            break;
        }
    }
}

// How many bytes the last entry of the file lacks; 0 where it ends in a whole entry, or where that
// is not certain. Only a file of whole pages can end in a cut entry, so only such a file is
// walked, from its first entry. A write cut short mid-file (the BBS's own, say) tears the file
// where a page ends, and a walk from the start loses step after it: a walk is started at each
// page's start too, as a reader that begins there reads, and where one of them finds whole entries
// up to the end, nothing is certainly cut.
IoErrorCode MissingBytes(RecordFile& file, std::uint64_t size, std::uint32_t& missing) {
    missing = 0;
    if (size == 0 || size % kPageSize != 0) return kIoOk;
    // Read in pieces of 64 KiB, or of an eighth of a page where the build keeps its memory small:
    // the file is whole pages, so each piece but the last is whole either way. The walks go on a
    // page at a time within a piece (or a piece at a time), each page's walk starting at it.
    constexpr std::uint32_t kPiece = kSmallMemory ? kPageSize / 8 : 16 * kPageSize;
    constexpr std::uint32_t kStep = kPiece < kPageSize ? kPiece : kPageSize;
    std::uint8_t piece[kPiece];
    std::uint64_t next[kWalks] = {};  // where each walk's next entry starts; the first from the start
    int walks = 1;
    for (std::uint64_t at = 0; at < size; at += kPiece) {
        const auto wanted = static_cast<std::uint32_t>(size - at < kPiece ? size - at : kPiece);
        std::uint32_t got = 0;
        if (IoErrorCode code = ReadBytesAt(file, at, piece, wanted, got)) return code;
        if (got < wanted) return kIoOk;  // emptied meanwhile: nothing is cut short any more
        for (std::uint64_t step = at; step < at + wanted; step += kStep) {
            if (step % kPageSize == 0 && !StartWalk(next, walks, step)) return kIoOk;
            for (int i = 0; i < walks; ++i) {
                while (next[i] < step + kStep) next[i] = EntryEnd(next[i], piece[next[i] - at]);
            }
            JoinWalks(next, walks);
        }
    }
    for (int i = 1; i < walks; ++i) {
        if (next[i] == size) return kIoOk;
    }
    missing = static_cast<std::uint32_t>(next[0] - size);
    return kIoOk;
}

// The bytes that complete a cut entry, in front of the new one. The BBS's reader may have read
// the file up to the cut already: from there on the bytes must read as whole entries of their own
// too. One entry of NULs that fills the gap shows as one empty line there; a gap whose length byte
// would be a control character (1 to 31) is filled with NULs, each an empty entry, instead. Read
// from the start, the cut entry takes all of them as its own text, and the next entry is whole.
std::uint32_t Completion(std::uint32_t missing, std::uint8_t* bytes) {
    for (std::uint32_t i = 0; i < missing; ++i) bytes[i] = 0;
    const std::uint32_t length = missing - 1;
    if (missing > 0 && (length == 0 || length >= 0x20)) bytes[0] = static_cast<std::uint8_t>(length);
    return missing;
}

// Appends the batch's entries, completing a cut last entry in the same write: the completion
// goes into the room in front of them. The size is measured again just before: where it changed,
// the "cut" entry was a write still landing (the BBS's own send, across a page's end), and nothing
// is filled in.
IoErrorCode AppendWhole(RecordFile& file, std::uint64_t size, EntryBatch& batch) {
    std::uint32_t missing = 0;
    if (IoErrorCode code = MissingBytes(file, size, missing)) return code;
    std::uint64_t now = size;
    if (missing > 0) {
        if (IoErrorCode code = FileSize(file, now)) return code;
    }
    if (now != size) missing = 0;
    std::uint8_t* start = batch.Entries() - missing;
    const std::uint32_t fill = Completion(missing, start);
    return AppendEntry(file, start, fill + batch.length);
}

// What the listing showed at the node's name.
Listed ListedAt(const MessageListing& seen, int node) {
    if (!seen.listed) return Listed::Unknown;
    if (!seen.present[node]) return Listed::Absent;
    return seen.kinds[node] == EntryKind::Regular ? Listed::Regular : Listed::Unknown;
}

// The node's number in decimal, in the buffer: no string of its own for each file a delivery
// names (on DOS a string cleared and copied costs hundreds of instructions).
std::string_view NodeDigits(std::uint8_t node, char (&digits)[3]) {
    int at = 3;
    do {
        digits[--at] = static_cast<char>('0' + node % 10);
        node = static_cast<std::uint8_t>(node / 10);
    } while (node != 0);
    return {digits + at, static_cast<std::size_t>(3 - at)};
}

// In a mapped directory the listing names the node's file: its entry's own spelling, or the BBS's
// name where it showed none. Empty where nothing was listed (or the name does not fit, which the
// file's own look-up then finds again).
CountedString ListedNameAt(const MessageFiles& files, const MessageListing& seen, int node) {
    CountedString name;
    char digits[3];
    if (!seen.listed || !files.directory.mapped ||
        !JoinWhole(name, {files.directory.stem.View(), files.prefix, NodeDigits(static_cast<std::uint8_t>(node), digits),
                          files.suffix})) {
        return {};
    }
    if (seen.present[node]) {
        for (int i = 0; i < name.length; ++i) name.text[i] = seen.spelled[node][i];
    }
    return name;
}

// A file that the run has just made where the listing showed none is there now, under the name
// the run gave it: the later batches of the run find it as though listed.
void NoteMade(const MessageFiles& files, MessageListing& seen, int node) {
    if (!seen.listed || seen.present[node]) return;
    if (!kSmallMemory) {
        const CountedString name = ListedNameAt(files, seen, node);
        for (int i = 0; i < name.length; ++i) seen.spelled[node][i] = name.text[i];
    }
    seen.kinds[node] = EntryKind::Regular;
    seen.present[node] = true;
    seen.exact[node] = true;
}

// Once the records in hand are served, reads the next ones in their place, where the last read
// filled the buffer and the first 255 are not all read: false at the end of the walk, or at a
// failure (code).
bool ReadOnward(NodeTable& table, std::uint32_t& records, std::uint32_t& got, IoErrorCode& code) {
    if (got < kNodeRecordsAtOnce || records + got >= static_cast<std::uint32_t>(kMaxNodes)) return false;
    records += got;
    const std::uint32_t left = static_cast<std::uint32_t>(kMaxNodes) - records;
    code = ReadRecords(table.file, table.records, left < kNodeRecordsAtOnce ? left : kNodeRecordsAtOnce, got);
    return code == kIoOk && got > 0;
}

// Tries once for the byte: a byte that another holds shared is held by no run, as runs lock
// exclusively.
RunLock TryLockAt(NodeTable& table, std::uint64_t offset) {
    bool taken = false;
    if (TryLockBytes(table.file, offset, 1, taken) != kIoOk) return RunLock::Unavailable;
    if (taken) return RunLock::Taken;
    LockSeen holder = LockSeen::None;
    return LockSeenOn(table.file, offset, 1, holder) == kIoOk && holder == LockSeen::Shared ? RunLock::Shared
                                                                                              : RunLock::Busy;
}

// The node's message file's full name: the name the listing spelled it with, else found as the
// directory is mapped, else the number and the suffix put after the stem (the directory and the
// prefix, which a pass over the nodes puts in front once: on DOS a run spends much of its time per
// node building strings). stemmed: the pass put the stem in name (false where it did not fit).
bool NodeFileName(const MessageFiles& files, std::uint8_t node, std::string_view listedName, bool stemmed,
                  CountedString& name) {
    char digits[3];
    const std::string_view number = NodeDigits(node, digits);
    if (!listedName.empty()) return JoinWhole(name, {files.directory.path.View(), listedName});
    if (!files.directory.mapped) {
        // The number and the suffix alone are written: a few characters, no pieces to walk.
        std::size_t n = files.directory.path.length + files.prefix.size();
        if (!stemmed || n + number.size() + files.suffix.size() > kMaxLength) return false;
        for (const char c : number) name.text[n++] = c;
        for (const char c : files.suffix) name.text[n++] = c;
        name.length = static_cast<std::uint8_t>(n);
        EndedForSystem(name);
        return true;
    }
    CountedString fileName;
    return JoinWhole(fileName, {files.prefix, number, files.suffix}) && HostFileName(files.directory, fileName.View(), name);
}

// The delivery to one node. listed: what the listing has just shown at the file's name; an entry
// that a killed run left cut short at the end of the file is completed in the same write, so that
// the new ones, and every one after them, are read whole. Its file's name is built in name: a
// string of the caller's, which a pass over the nodes clears once rather than once a node (on DOS
// a clear of its 256 bytes costs about as much as the node's four DOS calls), with the stem that
// the pass put in front (NodeFileName).
DeliveryOutcome DeliverNamed(const MessageFiles& files, std::uint8_t node, EntryBatch& batch, Listed listed,
                             std::string_view listedName, bool stemmed, CountedString& name) {
    using Step = DeliveryOutcome::Step;
    RecordFile file;
    if (!NodeFileName(files, node, listedName, stemmed, name) || CreateForAppending(file, name, listed) != kIoOk) {
        return {Step::Unreachable, kIoOk, node};
    }
    // The size as the open found it; a file that the listing showed was opened without asking.
    std::uint64_t size = file.opened.size;
    IoErrorCode appended = listed == Listed::Regular ? FileSize(file, size) : kIoOk;
    // Each entry in its stored form: the length byte, then the characters.
    if (appended == kIoOk) appended = AppendWhole(file, size, batch);
    const IoErrorCode closed = CloseFile(file);
    if (appended != kIoOk) return {Step::Append, appended, node};
    if (closed != kIoOk) return {Step::Close, closed, node};
    return {Step::Done, kIoOk, node};
}

}  // namespace

bool OpenNodeTable(const HostDirectory& nodeDirectory, std::uint32_t recordSize, OpenMode shareMode,
                   NodeTable& table) {
    CountedString name;
    if (!HostFileName(nodeDirectory, "MULTNODE.DAT", name) ||
        OpenRecordFile(table.file, name, recordSize, shareMode, Links::Refused) != kIoOk) {
        return false;
    }
    // The turn's directories beside it, as DOS names them: only a system without locks makes them.
    if (!JoinWhole(table.turn, {nodeDirectory.path.View(), nodeDirectory.stem.View(), "YELLIX.RUN"})) table.turn = {};
    return true;
}

RunLock TryLockRuns(NodeTable& table) {
    const RunLock lock = TryLockAt(table, kRunLockOffset);
    if (lock != RunLock::Unavailable) return lock;
    // No locks here: the turn is the directory. Its age is looked at on the first try and on every
    // 32nd after it: a look takes a few calls more, and DOSBox reads the directory again for it.
    constexpr std::uint32_t kTriesPerLook = 32;
    const bool lookAtAge = table.turnTries++ % kTriesPerLook == 0;
    bool taken = false;
    if (TryTakeDirectoryTurn(table.turn, lookAtAge, taken) != kIoOk) return RunLock::Unavailable;
    table.turnTaken = taken;
    return taken ? RunLock::Taken : RunLock::Busy;
}

void LetRunsGo(NodeTable& table) {
    // Where the directory cannot be removed, the next run takes the turn over once it is old.
    if (table.turnTaken) EndDirectoryTurn(table.turn);
    table.turnTaken = false;
}

RunLock TryTakeTurn(NodeTable& table) { return TryLockAt(table, kTurnOffset); }

RunLock TryTakeWholeTurn(NodeTable& table) {
    bool taken = false;
    if (TryLockWholeFile(table.file, taken) != kIoOk) return RunLock::Unavailable;
    return taken ? RunLock::Taken : RunLock::Busy;
}

void ShowProgress(NodeTable& table) {
    // The other byte is taken before this one is let go. A waiting run that looks by taking a lock
    // for a moment may keep it from being taken: the lock then moves after the next block.
    const auto next = static_cast<std::uint8_t>(table.pulse == 1 ? 2 : 1);
    bool taken = false;
    if (TryLockBytes(table.file, kPulseOffset + next - 1, 1, taken) != kIoOk || !taken) return;
    if (table.pulse != 0) UnlockBytes(table.file, kPulseOffset + table.pulse - 1, 1);
    table.pulse = next;
}

std::uint8_t PulseSeen(NodeTable& table) {
    bool held[2] = {};
    for (int i = 0; i < 2; ++i) {
        LockSeen seen = LockSeen::None;
        if (LockSeenOn(table.file, kPulseOffset + static_cast<std::uint64_t>(i), 1, seen) != kIoOk) return 0;
        held[i] = seen != LockSeen::None;
    }
    return held[0] == held[1] ? 0 : static_cast<std::uint8_t>(held[0] ? 1 : 2);
}

bool AddEntry(EntryBatch& batch, const CountedString& message) {
    const std::uint32_t count = message.length + 1u;
    if (batch.length + count > kBatchBytes) return false;
    const std::uint8_t* stored = StoredForm(message);
    for (std::uint32_t i = 0; i < count; ++i) batch.Entries()[batch.length + i] = stored[i];
    batch.length += count;
    ++batch.entries;
    return true;
}

DeliveryOutcome DeliverToOccupiedNodes(const MessageFiles& files, NodeTable& table,
                                       const CountedString& message, NodeSet* passedOver) {
    EntryBatch batch;
    AddEntry(batch, message);
    return DeliverBatch(files, table, batch, passedOver);
}

DeliveryOutcome DeliverBatch(const MessageFiles& files, NodeTable& table, EntryBatch& batch,
                             NodeSet* passedOver) {
    using Step = DeliveryOutcome::Step;
    // Each walk reads the table as it stands now, from its first record.
    std::uint32_t records = 0;  // the records served before those in hand
    std::uint32_t got = 0;      // the whole records in hand
    IoErrorCode code = SeekRecord(table.file, 0);
    if (code == kIoOk) code = ReadRecords(table.file, table.records, kNodeRecordsAtOnce, got);
    if (code != kIoOk) return {Step::TableRead, code, 1};
    const std::uint32_t size = table.file.recordSize;
    MessageListing& seen = table.listing;
    ListMessageFiles(files, seen);
    std::uint16_t served = 0;
    std::uint16_t passed = 0;
    CountedString name;
    // Unmapped, every node's name starts with the directory and the prefix: put in front once.
    const bool stemmed = !files.directory.mapped && files.directory.resolved &&
                         JoinWhole(name, {files.directory.path.View(), files.prefix});
    for (std::uint32_t index = 0; index < records + got || ReadOnward(table, records, got, code); ++index) {
        if (NodeUser(table.records + (index - records) * size) == 0) continue;
        const auto node = static_cast<std::uint8_t>(index + 1);
        const bool other = seen.listed && seen.present[node] && seen.kinds[node] == EntryKind::Other;
        const Listed listed = ListedAt(seen, node);
        const DeliveryOutcome delivered =
            other                     ? DeliveryOutcome{Step::Unreachable, kIoOk, node}
            : files.directory.mapped ? DeliverNamed(files, node, batch, listed, ListedNameAt(files, seen, node).View(), false, name)
                                      : DeliverNamed(files, node, batch, listed, {}, stemmed, name);
        // A file that cannot be opened keeps neither the other nodes from the line nor, by ending the
        // run before the reset, every node from the later answers.
        if (delivered.step == Step::Unreachable) {
            if (passedOver) passedOver->Add(node);
            ++passed;
            continue;
        }
        if (delivered.step != Step::Done) return {delivered.step, delivered.code, delivered.node, served, passed};
        NoteMade(files, seen, node);
        ++served;
    }
    if (code != kIoOk) return {Step::TableRead, code, static_cast<std::uint8_t>(records + 1), served, passed};
    records += got;
    if (table.file.position != records * size) {
        return {Step::TableRead, kIoShortRead, static_cast<std::uint8_t>(records + 1), served, passed};
    }
    return {Step::Done, kIoOk, 0, served, passed};
}
