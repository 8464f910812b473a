#include "app/answers.h"

namespace {

constexpr std::string_view kBlockStart = "User: ";

// Where a failure to read the block's line of this number (from 1) is reported.
CheckSite LineSite(int line) {
    constexpr CheckSite kSites[] = {CheckSite::AnswerReadSender, CheckSite::AnswerReadSecond,
                                    CheckSite::AnswerReadThird, CheckSite::AnswerReadMessage};
    return line <= 4 ? kSites[line - 1] : CheckSite::AnswerReadFurther;
}

// One block: its first line, and its fourth if it has one. The first block starts at the first
// line, whatever it holds; every later one at a line that starts as the BBS starts a block.
Ending ReadBlock(AnswerReader& reader, CountedString& first, CountedString& fourth) {
    fourth.length = 0;
    if (reader.started) {
        first = reader.nextFirst;
    } else if (Ending e = CheckIoResult(ReadLine(reader.file, first), LineSite(1))) {
        return e;
    }
    reader.started = true;
    reader.more = false;
    for (int line = 2;; ++line) {
        bool atEnd = false;
        if (Ending e = CheckIoResult(AtEndOfText(reader.file, atEnd), CheckSite::AnswerAtEnd)) return e;
        if (atEnd) break;
        CountedString text;
        if (Ending e = CheckIoResult(ReadLine(reader.file, text), LineSite(line))) return e;
        if (Slice(text.View(), 0, kBlockStart.size()) == kBlockStart) {
            reader.nextFirst = text;
            reader.more = true;
            return GoOn();
        }
        if (line == 4) fourth = text;
    }
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerClose);
}

}  // namespace

bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name) {
    if (word.find_first_of("/\\") != std::string_view::npos) return false;
    CountedString fileName;
    return JoinWhole(fileName, {"YLLIX", word, ".ASW"}) &&
           HostFileName(answerDirectory, fileName.View(), name);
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
        CountedString first;
        CountedString fourth;
        if (Ending e = ReadBlock(reader, first, fourth)) return e;
        // An empty fourth line is a form that was never answered: nothing to send.
        if (fourth.length > 0) {
            // The BBS writes its own prompts in front of the answers: "User: " and the question's.
            answers.SenderText = Delete(first, 1, 6);
            answers.MessageText = Delete(fourth, 1, 7);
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
