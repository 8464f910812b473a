#include "app/answers.h"

#include "support/process.h"

namespace {

constexpr std::string_view kBlockStart = "User: ";

// Where a failure to read the block's line of this number (from 1) is reported.
CheckSite LineSite(int line) {
    constexpr CheckSite kSites[] = {CheckSite::AnswerReadSender, CheckSite::AnswerReadSecond,
                                    CheckSite::AnswerReadThird, CheckSite::AnswerReadMessage};
    return line <= 4 ? kSites[line - 1] : CheckSite::AnswerReadFurther;
}

}  // namespace

bool WordFitsAName(std::string_view word) {
    // A path separator would take the name out of the answer directory, a ':' names a drive or
    // (on Windows) a stream of another file, and the rest are wildcards, redirections or control
    // characters.
    constexpr std::string_view kRefused = "/\\:*?\"<>|";
    for (char c : word) {
        if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

Ending ReadAnswerBlock(AnswerReader& reader, AnswerBlock& block) {
    block = {};
    if (reader.started) {
        block.first = reader.nextFirst;
    } else if (Ending e = CheckIoResult(ReadLine(reader.file, block.first), LineSite(1))) {
        return e;
    }
    reader.started = true;
    reader.more = false;
    for (block.lines = 1;;) {
        bool atEnd = false;
        if (Ending e = CheckIoResult(AtEndOfText(reader.file, atEnd), CheckSite::AnswerAtEnd)) return e;
        if (atEnd) break;
        CountedString text;
        if (Ending e = CheckIoResult(ReadLine(reader.file, text), LineSite(block.lines + 1))) return e;
        if (Slice(text.View(), 0, kBlockStart.size()) == kBlockStart) {
            reader.nextFirst = text;
            reader.more = true;
            return GoOn();
        }
        if (++block.lines == 4) block.fourth = text;
    }
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerClose);
}

bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name) {
    if (!WordFitsAName(word)) return false;
    CountedString fileName;
    return JoinWhole(fileName, {"YLLIX", word, ".ASW"}) &&
           HostFileName(answerDirectory, fileName.View(), name);
}

bool HoldsAnswer(const AnswerBlock& block) { return block.fourth.length > 0; }

Answers AnswersOf(const AnswerBlock& block) {
    // The BBS writes its own prompts in front of the answers: "User: " and the question's.
    return {Delete(block.first, 1, 6), Delete(block.fourth, 1, 7)};
}

Ending OpenAnswers(Console& console, const HostDirectory& answerDirectory, std::string_view word,
                   AnswerReader& reader) {
    if (!AnswerFileName(answerDirectory, word, reader.name) ||
        OpenTextForReading(reader.file, reader.name, Links::Refused) != kIoOk) {
        WritePlain(console, Text("Can't open .ASW file"));
        EndLine(console);
        return PlainEnd();
    }
    reader.identity = reader.file.opened;
    return GoOn();
}

namespace {

// Opens the file again where the last block ended; replaced tells that the name now refers to
// another file, or to none (the BBS deletes its old file before it renames the new one onto the
// name): that file holds the blocks not yet sent, and is the next run's to send.
Ending ResumeAnswers(AnswerReader& reader) {
    const IoErrorCode opened = ReopenTextAt(reader.file, reader.name, reader.resumeAt, Links::Refused);
    if (opened == kIoFileNotFound) {
        reader.replaced = true;
        return GoOn();
    }
    if (Ending e = CheckIoResult(opened, CheckSite::AnswerResume)) return e;
    if (reader.file.opened == reader.identity) return GoOn();
    reader.replaced = true;
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerLeave);
}

}  // namespace

Ending NextAnswers(AnswerReader& reader, Answers& answers, bool& found) {
    found = false;
    while (!found && (!reader.started || reader.more)) {
        if (reader.file.state == TextFile::State::Closed) {
            if (Ending e = ResumeAnswers(reader)) return e;
            if (reader.replaced) return GoOn();
        }
        AnswerBlock block;
        if (Ending e = ReadAnswerBlock(reader, block)) return e;
        if (HoldsAnswer(block)) {
            answers = AnswersOf(block);
            found = true;
        }
    }
    // The last block closed the file at its end; otherwise it is closed while the line goes out.
    if (reader.file.state == TextFile::State::Closed) return GoOn();
    reader.resumeAt = ConsumedBytes(reader.file);
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerPause);
}

Ending ResetAnswerFile(const AnswerReader& reader) {
    if (reader.replaced) return GoOn();
    RecordFile file;
    // The file at the name now; read-only where it cannot be written, to tell whether it is the one
    // that was read.
    IoErrorCode opened = OpenRecordFile(file, reader.name, 1, kReadWriteDenyNone, Links::Refused);
    const bool writable = opened == kIoOk;
    if (!writable && opened != kIoFileNotFound) {
        const IoErrorCode seen = OpenRecordFile(file, reader.name, 1, kReadOnlyDenyNone, Links::Refused);
        if (seen == kIoOk || seen == kIoFileNotFound) opened = seen;
    }
    bool gone = opened == kIoFileNotFound;
    if (!gone) {
        if (Ending e = CheckIoResult(opened, CheckSite::AnswerReopen)) return e;
        // The same file, size and times: nothing has been put in its place since it was read.
        const bool same = file.opened == reader.identity;
        const IoErrorCode emptied = same && writable ? EmptyFile(file) : kIoOk;
        const IoErrorCode closed = CloseFile(file);
        if (Ending e = CheckIoResult(emptied, CheckSite::AnswerEmpty)) return e;
        if (Ending e = CheckIoResult(closed, CheckSite::AnswerResetClose)) return e;
        if (!same || writable) return GoOn();
        // Not writable in place: erased and created again, as the BBS's own reset does.
        const IoErrorCode erased = EraseFile(reader.name);
        gone = erased == kIoFileNotFound;
        if (!gone) {
            if (Ending e = CheckIoResult(erased, CheckSite::AnswerErase)) return e;
        }
    }
    // Gone before the reset: the BBS's rename may be on its way; an empty file made first would
    // make the system refuse it, and the BBS would leave the answers in its own temporary file.
    if (gone) PauseBriefly(kRenameGraceMs);
    // Created only where the name is still free, so that the BBS can go on writing answers; a file
    // that arrived meanwhile is left as it is.
    bool existed = false;
    return CheckIoResult(CreateEmptyIfAbsent(reader.name, existed), CheckSite::AnswerCreate);
}
