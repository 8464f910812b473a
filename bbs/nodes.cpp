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

DeliveryOutcome DeliverToOccupiedNodes(const MessageFiles& files, OpenMode shareMode,
                                       NodeTable& table, const CountedString& message) {
    using Step = DeliveryOutcome::Step;
    for (std::int32_t index = 0; index < kMaxNodes; ++index) {
        const auto node = static_cast<std::uint8_t>(index + 1);
        // Each walk starts from the first record, whatever an earlier one left.
        if (IoErrorCode code = SeekRecord(table.file, index)) return {Step::TableSeek, code, node};
        bool atEnd = false;
        if (IoErrorCode code = AtEndOfFile(table.file, atEnd)) return {Step::TableAtEnd, code, node};
        if (atEnd) break;
        if (IoErrorCode code = ReadRecord(table.file, table.record.bytes)) {
            return {Step::TableRead, code, node};
        }
        if (NodeUser(table.record) != 0) {
            const DeliveryOutcome delivered = DeliverToNode(files, shareMode, node, message);
            if (delivered.step != Step::Done) return delivered;
        }
    }
    return {};
}

DeliveryOutcome DeliverToNode(const MessageFiles& files, OpenMode shareMode, std::uint8_t node,
                              const CountedString& message) {
    using Step = DeliveryOutcome::Step;
    CountedString fileName;
    CountedString name;
    RecordFile file;
    if (!JoinWhole(fileName, {files.prefix, DecimalText(node).View(), files.suffix}) ||
        !HostFileName(files.directory, fileName.View(), name) ||
        (OpenForAppending(file, name, shareMode) != kIoOk && CreateForAppending(file, name) != kIoOk)) {
        return {Step::Unreachable, kIoOk, node};
    }
    // The stored form: the length byte, then the characters.
    const IoErrorCode appended = AppendEntry(file, StoredForm(message), message.length + 1u);
    const IoErrorCode closed = CloseFile(file);
    if (appended != kIoOk) return {Step::Append, appended, node};
    if (closed != kIoOk) return {Step::Close, closed, node};
    return {Step::Done, kIoOk, node};
}
