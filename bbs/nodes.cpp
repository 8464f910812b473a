#include "bbs/nodes.h"

namespace {

// What one listing of the message directory showed at each node's name.
struct MessageFileKinds {
    const MessageFiles* files = nullptr;
    bool listed = false;
    EntryKind kinds[kMaxNodes + 1] = {};  // by node number; Unknown where the listing showed nothing
    bool present[kMaxNodes + 1] = {};
    bool exact[kMaxNodes + 1] = {};  // in a mapped directory: an entry of exactly the BBS's name
    // In a mapped directory, the entry's own spelling of the node's name, as long as the name
    // (stem, prefix, number, suffix); filled only where present.
    char spelled[kMaxNodes + 1][kMaxLength];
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
    exact = Slice(name, 0, stem.size()) == stem && Slice(name, stem.size(), files.prefix.size()) == files.prefix &&
            Slice(name, name.size() - files.suffix.size()) == files.suffix;
    return node <= kMaxNodes ? node : 0;
}

bool NoteKind(void* context, std::string_view name, EntryKind kind) {
    auto& seen = *static_cast<MessageFileKinds*>(context);
    bool exact = false;
    const int node = NodeOfName(*seen.files, name, exact);
    // As DOS finds a name: an entry of exactly the name wins, else the first in another case.
    if (node == 0 || seen.exact[node] || (seen.present[node] && !exact)) return true;
    seen.kinds[node] = kind;
    seen.present[node] = true;
    seen.exact[node] = exact;
    for (std::size_t i = 0; i < name.size(); ++i) seen.spelled[node][i] = name[i];
    return true;
}

// One listing tells the kind of every message file at once, and in a mapped directory the name
// of each as DOS finds it, so that a delivery lists the directory once however many nodes it
// serves. Only where the stored directory is a whole directory (a prefix such as "node/MSG-"
// names files of another directory than the one it starts with); anything else is left to the
// checks of each open.
void ListMessageFiles(const MessageFiles& files, MessageFileKinds& seen) {
    seen.files = &files;
    const std::string_view path = files.directory.path.View();
    const bool wholeDirectory = path.empty() || path.back() == '/';
    seen.listed = wholeDirectory && files.directory.resolved &&
                  ListDirectory(files.directory.path, NoteKind, &seen) == kIoOk;
}

// What the listing showed at the node's name.
Listed ListedAt(const MessageFileKinds& seen, int node) {
    if (!seen.listed) return Listed::Unknown;
    if (!seen.present[node]) return Listed::Absent;
    return seen.kinds[node] == EntryKind::Regular ? Listed::Regular : Listed::Unknown;
}

// In a mapped directory the listing names the node's file: its entry's own spelling, or the BBS's
// name where it showed none. Empty where nothing was listed (or the name does not fit, which the
// file's own look-up then finds again).
CountedString ListedNameAt(const MessageFileKinds& seen, int node) {
    const MessageFiles& files = *seen.files;
    CountedString name;
    if (!seen.listed || !files.directory.mapped ||
        !JoinWhole(name, {files.directory.stem.View(), files.prefix, DecimalText(node).View(), files.suffix})) {
        return {};
    }
    if (seen.present[node]) {
        for (int i = 0; i < name.length; ++i) name.text[i] = seen.spelled[node][i];
    }
    return name;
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
    std::uint32_t records = 0;
    IoErrorCode code = SeekRecord(table.file, 0);
    if (code == kIoOk) code = ReadRecords(table.file, table.records, kMaxNodes, records);
    if (code != kIoOk) return {Step::TableRead, code, 1};
    const std::uint32_t size = table.file.recordSize;
    MessageFileKinds seen;  // the spellings are filled where present, so left as they are
    ListMessageFiles(files, seen);
    for (std::uint32_t index = 0; index < records; ++index) {
        if (NodeUser(table.records + index * size) == 0) continue;
        const auto node = static_cast<std::uint8_t>(index + 1);
        if (seen.listed && seen.present[node] && seen.kinds[node] == EntryKind::Other) {
            return {Step::Unreachable, kIoOk, node};
        }
        const DeliveryOutcome delivered =
            DeliverToNode(files, node, message, ListedAt(seen, node), ListedNameAt(seen, node).View());
        if (delivered.step != Step::Done) return delivered;
    }
    if (table.file.position != records * size) {
        return {Step::TableRead, kIoShortRead, static_cast<std::uint8_t>(records + 1)};
    }
    return {};
}

DeliveryOutcome DeliverToNode(const MessageFiles& files, std::uint8_t node, const CountedString& message,
                              Listed listed, std::string_view listedName) {
    using Step = DeliveryOutcome::Step;
    CountedString fileName;
    CountedString name;
    RecordFile file;
    if (!JoinWhole(fileName, {files.prefix, DecimalText(node).View(), files.suffix}) ||
        !(listedName.empty() ? HostFileName(files.directory, fileName.View(), name)
                             : JoinWhole(name, {files.directory.path.View(), listedName})) ||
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
