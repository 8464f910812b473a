#include "app/answers.h"

bool AnswerFileName(const CountedString& answerDirectory, std::string_view word, CountedString& name) {
    if (word.find_first_of("/\\") != std::string_view::npos) return false;
    return JoinWhole(name, {answerDirectory.View(), "YLLIX", word, ".ASW"});
}

Ending ReadAnswers(Console& console, const CountedString& answerDirectory, std::string_view word,
                   Answers& answers) {
    CountedString name;
    TextFile file;
    if (!AnswerFileName(answerDirectory, word, name) || OpenTextForReading(file, name) != kIoOk) {
        WritePlain(console, Text("Can't open .ASW file"));
        EndLine(console);
        return PlainEnd();
    }
    CountedString sender;
    CountedString message;
    if (Ending e = CheckIoResult(ReadLine(file, sender), CheckSite::AnswerReadSender)) return e;
    CountedString passedOver;
    if (Ending e = CheckIoResult(ReadLine(file, passedOver), CheckSite::AnswerReadSecond)) return e;
    if (Ending e = CheckIoResult(SkipLine(file), CheckSite::AnswerSkipThird)) return e;
    if (Ending e = CheckIoResult(ReadLine(file, message), CheckSite::AnswerReadMessage)) return e;
    if (Ending e = CheckIoResult(CloseFile(file), CheckSite::AnswerClose)) return e;
    if (message.length == 0) return PlainEnd();
    // The BBS writes its own prompts in front of the answers: "User: " and the question's.
    answers.SenderText = Delete(sender, 1, 6);
    answers.MessageText = Delete(message, 1, 7);
    return GoOn();
}

Ending ResetAnswerFile(const CountedString& answerDirectory, std::string_view word) {
    CountedString name;
    TextFile file;
    // The same name that ReadAnswers opened; it was usable, or the run had ended there.
    AnswerFileName(answerDirectory, word, name);
    if (Ending e = CheckIoResult(EraseFile(name), CheckSite::AnswerErase)) return e;
    if (Ending e = CheckIoResult(CreateText(file, name), CheckSite::AnswerCreate)) return e;
    return CheckIoResult(CloseFile(file), CheckSite::AnswerCreatedClose);
}
