#include "bbs/config.h"

#include "bbs/nodes.h"

namespace {

constexpr BbsLayout kFamilyA{ReleaseFamily::A, kFamilyASize, 41, 5908, 5908, 198, "MESSAGE.", ""};
// The Y2K fix widened a date field in front of the node directory by two bytes.
constexpr BbsLayout kFamilyB{ReleaseFamily::B, kFamilyBSize, 41, 5910, 5910, 198, "MESSAGE.", ""};
// No node directory of its own: the table in the data directory, the messages in the temporary one.
constexpr BbsLayout kFamilyC{ReleaseFamily::C, kLargestConfigRecord, 316, 275, 480, 228, "MSG", ".TMP"};
// Family C's version text: a string of at most 20 characters.
constexpr std::uint32_t kVersionTextAt = 880;
constexpr int kVersionTextLength = 20;

CountedString FieldOf(const std::uint8_t* field) {
    CountedString text;
    text.length = field[0];
    for (int i = 0; i < text.length; ++i) text.text[i] = static_cast<char>(field[1 + i]);
    return text;
}

// Copies the bytes of the piece that lie in the field at offset: only where the two meet, so that
// a piece far from the field costs nothing (on DOS, where instructions are dear, the record is
// read in pieces).
void KeepPart(const std::uint8_t* piece, std::uint32_t at, std::uint32_t count, std::uint32_t offset,
              std::uint8_t* field) {
    const std::uint32_t from = offset > at ? offset : at;
    const std::uint32_t to = offset + kFieldBytes < at + count ? offset + kFieldBytes : at + count;
    for (std::uint32_t i = from; i < to; ++i) field[i - offset] = piece[i - at];
}

void KeepPiece(const BbsLayout& layout, const std::uint8_t* piece, std::uint32_t at, std::uint32_t count,
               BbsConfigRecord& record) {
    KeepPart(piece, at, count, layout.answerDirectoryAt, record.answerField);
    KeepPart(piece, at, count, layout.nodeDirectoryAt, record.nodeField);
    KeepPart(piece, at, count, layout.messageDirectoryAt, record.messageField);
    if (layout.family == ReleaseFamily::C) KeepPart(piece, at, count, kVersionTextAt, record.versionField);
}

// The record is read whole, in one read, or where the build keeps its memory small (DOS: one 64 KB
// segment for everything) in pieces, of which only the fields are kept.
constexpr std::uint32_t kConfigPiece = kSmallMemory ? 2048 : kLargestConfigRecord;

// Reads the record of the layout's size from the file's start; fewer bytes is kIoShortRead.
IoErrorCode ReadFields(RecordFile& file, const BbsLayout& layout, BbsConfigRecord& record) {
    std::uint8_t piece[kConfigPiece];
    for (std::uint32_t at = 0; at < layout.recordSize; at += kConfigPiece) {
        const std::uint32_t wanted = layout.recordSize - at < kConfigPiece ? layout.recordSize - at : kConfigPiece;
        std::uint32_t got = 0;
        if (IoErrorCode code = ReadBytesAt(file, at, piece, wanted, got)) return code;
        KeepPiece(layout, piece, at, got, record);
        if (got < wanted) return kIoShortRead;
    }
    return kIoOk;
}

const BbsLayout& LayoutOf(const BbsConfigRecord& record) {
    return record.layout ? *record.layout : kFamilyA;
}

}  // namespace

const BbsLayout& LayoutForSize(std::uint64_t fileSize) {
    if (fileSize == kFamilyBSize || fileSize == kFamilyBWideSize) return kFamilyB;
    if (fileSize >= kFamilyC.recordSize) return kFamilyC;
    return kFamilyA;
}

void KeepFields(const BbsLayout& layout, const std::uint8_t* bytes, std::uint32_t count, BbsConfigRecord& record) {
    record.layout = &layout;
    KeepPiece(layout, bytes, 0, count, record);
}

CountedString AnswerDirectory(const BbsConfigRecord& record) { return FieldOf(record.answerField); }

CountedString NodeDirectory(const BbsConfigRecord& record) { return FieldOf(record.nodeField); }

CountedString MessageDirectory(const BbsConfigRecord& record) { return FieldOf(record.messageField); }

CountedString VersionText(const BbsConfigRecord& record) {
    if (LayoutOf(record).family != ReleaseFamily::C) return {};
    CountedString text = FieldOf(record.versionField);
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
    if (IoErrorCode code = ReadFields(file, *record.layout, record)) return {Step::Read, code};
    if (IoErrorCode code = CloseFile(file)) return {Step::Close, code};
    return {};
}
