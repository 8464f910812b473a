#include "bbs/config.h"

namespace {

constexpr BbsLayout kFamilyA{ReleaseFamily::A, 9471, 41, 5908, 5908, 198, "MESSAGE.", ""};
// The Y2K fix widened a date field in front of the node directory by two bytes.
constexpr BbsLayout kFamilyB{ReleaseFamily::B, 9473, 41, 5910, 5910, 198, "MESSAGE.", ""};
// No node directory of its own: the table in the data directory, the messages in the temporary one.
constexpr BbsLayout kFamilyC{ReleaseFamily::C, 11392, 316, 275, 480, 228, "MSG", ".TMP"};
// Family C's version text: a string of at most 20 characters.
constexpr std::uint32_t kVersionTextAt = 880;
constexpr int kVersionTextLength = 20;

CountedString FieldAt(const BbsConfigRecord& record, std::uint32_t offset) {
    CountedString text;
    text.length = record.bytes[offset];
    for (int i = 0; i < text.length; ++i) text.text[i] = static_cast<char>(record.bytes[offset + 1 + i]);
    return text;
}

const BbsLayout& LayoutOf(const BbsConfigRecord& record) {
    return record.layout ? *record.layout : kFamilyA;
}

}  // namespace

const BbsLayout& LayoutForSize(std::uint64_t fileSize) {
    if (fileSize == 9473 || fileSize == 9499) return kFamilyB;
    if (fileSize >= kFamilyC.recordSize) return kFamilyC;
    return kFamilyA;
}

CountedString AnswerDirectory(const BbsConfigRecord& record) {
    return FieldAt(record, LayoutOf(record).answerDirectoryAt);
}

CountedString NodeDirectory(const BbsConfigRecord& record) {
    return FieldAt(record, LayoutOf(record).nodeDirectoryAt);
}

CountedString MessageDirectory(const BbsConfigRecord& record) {
    return FieldAt(record, LayoutOf(record).messageDirectoryAt);
}

CountedString VersionText(const BbsConfigRecord& record) {
    if (LayoutOf(record).family != ReleaseFamily::C) return {};
    CountedString text = FieldAt(record, kVersionTextAt);
    if (text.length > kVersionTextLength) text.length = kVersionTextLength;
    return text;
}

ConfigOutcome ReadBbsConfig(OpenMode shareMode, BbsConfigRecord& record) {
    using Step = ConfigOutcome::Step;
    RecordFile file;
    if (OpenRecordFile(file, Text("RENEGADE.DAT"), 1, shareMode) != kIoOk) return {Step::NotFound, kIoOk};
    // The record of the family that the size shows; the rest of the file is never read.
    record.fileSize = file.opened.size;
    record.layout = &LayoutForSize(record.fileSize);
    file.recordSize = record.layout->recordSize;
    if (IoErrorCode code = ReadRecord(file, record.bytes)) return {Step::Read, code};
    if (IoErrorCode code = CloseFile(file)) return {Step::Close, code};
    return {};
}
