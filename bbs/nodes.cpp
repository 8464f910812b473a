#include "bbs/nodes.h"

Ending OpenNodeTable(const CountedString& nodeDirectory, OpenMode shareMode, NodeTable& table) {
    CountedString name;
    if (!JoinWhole(name, {nodeDirectory.View(), "MULTNODE.DAT"}) ||
        OpenRecordFile(table.file, name, kNodeRecordSize, shareMode) != kIoOk) {
        return PlainEnd();
    }
    return GoOn();
}

Ending DeliverToOccupiedNodes(Console& console, const CountedString& nodeDirectory,
                              OpenMode shareMode, NodeTable& table, const CountedString& message) {
    for (std::int32_t index = 0; index < kMaxNodes; ++index) {
        bool atEnd = false;
        if (Ending e = CheckIoResult(AtEndOfFile(table.file, atEnd), CheckSite::NodeTableAtEnd)) {
            return e;
        }
        if (atEnd) break;
        if (Ending e = CheckIoResult(SeekRecord(table.file, index), CheckSite::NodeTableSeek)) {
            return e;
        }
        if (Ending e = CheckIoResult(ReadRecord(table.file, table.record.bytes),
                                     CheckSite::NodeTableRead)) {
            return e;
        }
        if (NodeUser(table.record) != 0) {
            const auto node = static_cast<std::uint8_t>(index + 1);
            if (Ending e = DeliverToNode(console, nodeDirectory, shareMode, node, message)) return e;
        }
    }
    return GoOn();
}

Ending DeliverToNode(Console& console, const CountedString& nodeDirectory, OpenMode shareMode,
                     std::uint8_t node, const CountedString& message) {
    const CountedString number = DecimalText(node);
    CountedString name;
    RecordFile file;
    if (!JoinWhole(name, {nodeDirectory.View(), "MESSAGE.", number.View()}) ||
        (OpenForAppending(file, name, shareMode) != kIoOk && CreateForAppending(file, name) != kIoOk)) {
        WritePlain(console, Join({"Unable to Modify MESSAGE.", number.View(), "!!"}));
        EndLine(console);
        return PlainEnd();
    }
    // The stored form: the length byte, then the characters.
    const IoErrorCode appended = AppendEntry(file, StoredForm(message), message.length + 1u);
    const IoErrorCode closed = CloseFile(file);
    if (Ending e = CheckIoResult(appended, CheckSite::MessageAppend)) return e;
    return CheckIoResult(closed, CheckSite::MessageClose);
}
