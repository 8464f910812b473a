#include "bbs/config.h"

namespace {

constexpr std::uint32_t kAnswerDirectoryOffset = 41;
constexpr std::uint32_t kNodeDirectoryOffset = 5908;

// The length byte as stored, and exactly that many characters after it.
CountedString FieldAt(const BbsConfigRecord& record, std::uint32_t offset) {
    CountedString text;
    text.length = record.bytes[offset];
    for (int i = 0; i < text.length; ++i) text.text[i] = static_cast<char>(record.bytes[offset + 1 + i]);
    return text;
}

}  // namespace

CountedString AnswerDirectory(const BbsConfigRecord& record) {
    return FieldAt(record, kAnswerDirectoryOffset);
}

CountedString NodeDirectory(const BbsConfigRecord& record) {
    return FieldAt(record, kNodeDirectoryOffset);
}

ConfigOutcome ReadBbsConfig(OpenMode shareMode, BbsConfigRecord& record) {
    using Step = ConfigOutcome::Step;
    RecordFile file;
    if (OpenRecordFile(file, Text("RENEGADE.DAT"), kBbsConfigRecordSize, shareMode) != kIoOk) {
        return {Step::NotFound, kIoOk};
    }
    if (IoErrorCode code = ReadRecord(file, record.bytes)) return {Step::Read, code};
    if (IoErrorCode code = CloseFile(file)) return {Step::Close, code};
    return {};
}
