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
                                       const CountedString& message) {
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
        if (seen.listed && seen.present[node] && seen.kinds[node] == EntryKind::Other) {
            return {Step::Unreachable, kIoOk, node};
        }
        const DeliveryOutcome delivered = DeliverToNode(files, node, message, ListedAt(seen, node));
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
    // The stored form: the length byte, then the characters.
    const IoErrorCode appended = AppendEntry(file, StoredForm(message), message.length + 1u);
    const IoErrorCode closed = CloseFile(file);
    if (appended != kIoOk) return {Step::Append, appended, node};
    if (closed != kIoOk) return {Step::Close, closed, node};
    return {Step::Done, kIoOk, node};
}
