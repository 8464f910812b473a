#include "bbs/nodes.h"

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
    for (std::uint32_t index = 0; index < records; ++index) {
        if (NodeUser(table.records + index * size) == 0) continue;
        const DeliveryOutcome delivered = DeliverToNode(files, static_cast<std::uint8_t>(index + 1), message);
        if (delivered.step != Step::Done) return delivered;
    }
    if (table.file.position != records * size) {
        return {Step::TableRead, kIoShortRead, static_cast<std::uint8_t>(records + 1)};
    }
    return {};
}

DeliveryOutcome DeliverToNode(const MessageFiles& files, std::uint8_t node, const CountedString& message) {
    using Step = DeliveryOutcome::Step;
    CountedString fileName;
    CountedString name;
    RecordFile file;
    if (!JoinWhole(fileName, {files.prefix, DecimalText(node).View(), files.suffix}) ||
        !HostFileName(files.directory, fileName.View(), name) ||
        CreateForAppending(file, name) != kIoOk) {
        return {Step::Unreachable, kIoOk, node};
    }
    // The stored form: the length byte, then the characters.
    const IoErrorCode appended = AppendEntry(file, StoredForm(message), message.length + 1u);
    const IoErrorCode closed = CloseFile(file);
    if (appended != kIoOk) return {Step::Append, appended, node};
    if (closed != kIoOk) return {Step::Close, closed, node};
    return {Step::Done, kIoOk, node};
}
