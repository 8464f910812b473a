#include "bbs/nodes.h"

namespace {

// What one listing of the message directory showed at each node's name.
struct MessageFileKinds {
    const MessageFiles* files;
    bool listed = false;
    EntryKind kinds[kMaxNodes + 1] = {};  // by node number; Unknown where the listing showed nothing
    bool present[kMaxNodes + 1] = {};
};

// The node whose message file has this name, or 0 for a name of another kind.
int NodeOfName(const MessageFiles& files, std::string_view name) {
    if (Slice(name, 0, files.prefix.size()) != files.prefix || name.size() <= files.prefix.size() + files.suffix.size() ||
        Slice(name, name.size() - files.suffix.size()) != files.suffix) {
        return 0;
    }
    const std::string_view digits = Slice(name, files.prefix.size(), name.size() - files.prefix.size() - files.suffix.size());
    if (digits.size() > 3 || digits[0] == '0') return 0;
    int node = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        node = node * 10 + (c - '0');
    }
    return node <= kMaxNodes ? node : 0;
}

bool NoteKind(void* context, std::string_view name, EntryKind kind) {
    auto& seen = *static_cast<MessageFileKinds*>(context);
    if (const int node = NodeOfName(*seen.files, name)) {
        seen.kinds[node] = kind;
        seen.present[node] = true;
    }
    return true;
}

// One listing tells the kind of every message file at once, where the names are matched as
// written and the stored directory is a whole directory (a prefix such as "node/MSG-" names files
// of another directory than the one it starts with); anything else is left to the checks of each
// open, as is a mapped directory, matched as DOS matches names.
void ListMessageFiles(const MessageFiles& files, MessageFileKinds& seen) {
    seen.files = &files;
    const std::string_view path = files.directory.path.View();
    const bool wholeDirectory = path.empty() || path.back() == '/';
    seen.listed = wholeDirectory && !files.directory.mapped && files.directory.resolved &&
                  ListDirectory(files.directory.path, NoteKind, &seen) == kIoOk;
}

// A write that the system cuts short because the writer is killed ends where a page of the file
// ends: a file that a killed run left with a cut entry has a size that is a multiple of a page.
constexpr std::uint32_t kPageSize = 4096;

// How many bytes the last entry of the file lacks; 0 where it ends in a whole entry. Only a file
// of whole pages can end in a cut entry, so only such a file is walked, from its first entry.
IoErrorCode MissingBytes(RecordFile& file, std::uint64_t size, std::uint32_t& missing) {
    missing = 0;
    if (size == 0 || size % kPageSize != 0) return kIoOk;
    // Read a page at a time, or an eighth of one where the build keeps its memory small (as it
    // reads the node table in pieces): the file is whole pages, so whole pieces either way.
    constexpr std::uint32_t kPiece = kNodeRecordsAtOnce < kMaxNodes ? kPageSize / 8 : kPageSize;
    std::uint8_t page[kPiece];
    std::uint64_t next = 0;  // where the next entry starts
    for (std::uint64_t at = 0; at < size; at += kPiece) {
        std::uint32_t got = 0;
        if (IoErrorCode code = ReadBytesAt(file, at, page, kPiece, got)) return code;
        if (got < kPiece) return kIoOk;  // emptied meanwhile: nothing is cut short any more
        while (next < at + kPiece) next += 1u + page[next - at];
    }
    missing = static_cast<std::uint32_t>(next - size);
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

// Appends the entry, completing a cut last entry in the same write.
IoErrorCode AppendWhole(RecordFile& file, std::uint64_t size, const CountedString& message) {
    std::uint32_t missing = 0;
    if (IoErrorCode code = MissingBytes(file, size, missing)) return code;
    if (missing == 0) return AppendEntry(file, StoredForm(message), message.length + 1u);
    std::uint8_t bytes[2 * (kMaxLength + 1)];
    const std::uint32_t fill = Completion(missing, bytes);
    const std::uint8_t* stored = StoredForm(message);
    for (std::uint32_t i = 0; i <= message.length; ++i) bytes[fill + i] = stored[i];
    return AppendEntry(file, bytes, fill + message.length + 1u);
}

// What the listing showed at the node's name.
Listed ListedAt(const MessageFileKinds& seen, int node) {
    if (!seen.listed) return Listed::Unknown;
    if (!seen.present[node]) return Listed::Absent;
    return seen.kinds[node] == EntryKind::Regular ? Listed::Regular : Listed::Unknown;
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

}  // namespace

bool OpenNodeTable(const HostDirectory& nodeDirectory, std::uint32_t recordSize, OpenMode shareMode,
                   NodeTable& table) {
    CountedString name;
    return HostFileName(nodeDirectory, "MULTNODE.DAT", name) &&
           OpenRecordFile(table.file, name, recordSize, shareMode) == kIoOk;
}

RunLock TryLockRuns(NodeTable& table) {
    bool taken = false;
    if (TryLockBytes(table.file, kRunLockOffset, 1, taken) != kIoOk) return RunLock::Unavailable;
    return taken ? RunLock::Taken : RunLock::Busy;
}

DeliveryOutcome DeliverToOccupiedNodes(const MessageFiles& files, NodeTable& table,
                                       const CountedString& message, NodeSet* passedOver) {
    using Step = DeliveryOutcome::Step;
    // Each walk reads the table as it stands now, from its first record.
    std::uint32_t records = 0;  // the records served before those in hand
    std::uint32_t got = 0;      // the whole records in hand
    IoErrorCode code = SeekRecord(table.file, 0);
    if (code == kIoOk) code = ReadRecords(table.file, table.records, kNodeRecordsAtOnce, got);
    if (code != kIoOk) return {Step::TableRead, code, 1};
    const std::uint32_t size = table.file.recordSize;
    MessageFileKinds seen{};
    ListMessageFiles(files, seen);
    for (std::uint32_t index = 0; index < records + got || ReadOnward(table, records, got, code); ++index) {
        if (NodeUser(table.records + (index - records) * size) == 0) continue;
        const auto node = static_cast<std::uint8_t>(index + 1);
        const bool other = seen.listed && seen.present[node] && seen.kinds[node] == EntryKind::Other;
        const DeliveryOutcome delivered =
            other ? DeliveryOutcome{Step::Unreachable, kIoOk, node} : DeliverToNode(files, node, message, ListedAt(seen, node));
        // A file that cannot be opened keeps neither the other nodes from the line nor, by ending the
        // run before the reset, every node from the later answers.
        if (delivered.step == Step::Unreachable) {
            if (passedOver) passedOver->Add(node);
            continue;
        }
        if (delivered.step != Step::Done) return delivered;
    }
    if (code != kIoOk) return {Step::TableRead, code, static_cast<std::uint8_t>(records + 1)};
    records += got;
    if (table.file.position != records * size) {
        return {Step::TableRead, kIoShortRead, static_cast<std::uint8_t>(records + 1)};
    }
    return {};
}

DeliveryOutcome DeliverToNode(const MessageFiles& files, std::uint8_t node, const CountedString& message,
                              Listed listed) {
    using Step = DeliveryOutcome::Step;
    CountedString fileName;
    CountedString name;
    RecordFile file;
    if (!JoinWhole(fileName, {files.prefix, DecimalText(node).View(), files.suffix}) ||
        !HostFileName(files.directory, fileName.View(), name) ||
        CreateForAppending(file, name, listed) != kIoOk) {
        return {Step::Unreachable, kIoOk, node};
    }
    // The size as the open found it; a file that the listing showed was opened without asking.
    std::uint64_t size = file.opened.size;
    IoErrorCode appended = listed == Listed::Regular ? FileSize(file, size) : kIoOk;
    // The stored form: the length byte, then the characters.
    if (appended == kIoOk) appended = AppendWhole(file, size, message);
    const IoErrorCode closed = CloseFile(file);
    if (appended != kIoOk) return {Step::Append, appended, node};
    if (closed != kIoOk) return {Step::Close, closed, node};
    return {Step::Done, kIoOk, node};
}
