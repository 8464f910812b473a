#include "app/answers.h"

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
        OpenTextForReading(reader.file, reader.name) != kIoOk) {
        WritePlain(console, Text("Can't open .ASW file"));
        EndLine(console);
        return PlainEnd();
    }
    return GoOn();
}

Ending NextAnswers(AnswerReader& reader, Answers& answers, bool& found) {
    found = false;
    while (!reader.started || reader.more) {
        AnswerBlock block;
        if (Ending e = ReadAnswerBlock(reader, block)) return e;
        if (HoldsAnswer(block)) {
            answers = AnswersOf(block);
            found = true;
            return GoOn();
        }
    }
    return GoOn();
}

Ending ResetAnswerFile(const AnswerReader& reader) {
    RecordFile file;
    // The name that was read; created again if it is gone, as the BBS only ever writes an answer
    // file that exists.
    if (Ending e = CheckIoResult(OpenOrCreate(file, reader.name), CheckSite::AnswerReopen)) return e;
    // The same file at the same size: nothing has been put in its place since it was opened.
    const IoErrorCode emptied = file.opened == reader.file.opened ? EmptyFile(file) : kIoOk;
    const IoErrorCode closed = CloseFile(file);
    if (Ending e = CheckIoResult(emptied, CheckSite::AnswerEmpty)) return e;
    return CheckIoResult(closed, CheckSite::AnswerResetClose);
}
