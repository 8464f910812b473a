// How a run ends: it goes on, ends plainly with a status, or ends with the fatal report of a file
// failure and the place that found it. Every step hands its ending back; only main ends the process.
#pragma once

#include <cstdint>

#include "support/fileio.h"

// Every place that hands a file outcome to CheckIoResult has a site of its own, and the report
// names it. The numbers are part of what sysops see and look up: never renumber one.
enum class CheckSite : std::uint32_t {
    None = 0,
    SettingsOpen = 1,
    SettingsRead = 2,
    SettingsClose = 3,
    ConfigRead = 4,
    ConfigClose = 5,
    AnswerReadSender = 6,   // the first line of a block
    AnswerReadSecond = 7,
    AnswerReadThird = 8,
    AnswerReadMessage = 9,  // the fourth line of a block
    AnswerClose = 10,
    // 11 to 13 named the erasing and re-creating of the answer file, 14 and 15 the record-by-record
    // walk of the node table: no run does those any more.
    NodeTableRead = 16,
    MessageAppend = 17,
    MessageClose = 18,
    AnswerAtEnd = 19,          // whether the answer file goes on
    AnswerReadFurther = 20,    // a line of a block after its fourth
    AnswerReopen = 21,
    AnswerEmpty = 22,
    AnswerResetClose = 23,
    SettingsAtEnd = 24,        // whether the settings go on
    SettingsReadFurther = 25,  // a line after the phrase
    AnswerPause = 26,          // closing the answer file while a line goes out
    AnswerResume = 27,         // opening it again for the next block
    AnswerLeave = 28,          // closing a file found in its place
    AnswerErase = 29,          // erasing an answer file that cannot be written in place
    AnswerCreate = 30,         // creating it again empty
};

// Why a run ended plainly, as a value that a tool taking the run's steps can switch on.
enum class EndReason : std::uint8_t {
    None,           // not a plain ending
    Usage,          // not exactly one word on the command line
    NoConfig,       // the BBS's configuration file is not there
    NoNodeTable,    // the node table cannot be opened
    NoAnswerFile,   // the answer file cannot be opened
    NothingToSend,  // no answer that was not sent before: the answer file is left as it is
    AnswersKept,    // no occupied node took the answers: the answer file is kept
    Sent,           // the answers went out and the answer file was reset
};

struct Ending {
    // Interrupted: a request to end the process came before the run touched the BBS's files.
    enum class Kind : std::uint8_t { GoOn, Plain, Report, Interrupted };
    Kind kind = Kind::GoOn;
    EndReason reason = EndReason::None;  // for a plain ending
    std::int32_t status = 0;  // the exit status; for a report, the failure's code; else the request
    CheckSite site = CheckSite::None;

    explicit operator bool() const { return kind != Kind::GoOn; }
};

inline constexpr Ending GoOn() { return {}; }
inline constexpr Ending PlainEnd(EndReason reason) { return {Ending::Kind::Plain, reason, 0, CheckSite::None}; }
inline constexpr Ending Interrupted(int request) {
    return {Ending::Kind::Interrupted, EndReason::None, request, CheckSite::None};
}
// Goes on after success; otherwise the fatal report of the failure, found at this site.
inline constexpr Ending CheckIoResult(IoErrorCode outcome, CheckSite site) {
    if (outcome == kIoOk) return GoOn();
    return {Ending::Kind::Report, EndReason::None, outcome, site};
}

// "Runtime error <code> at <site, 8 hex digits> TID=1." and CR LF.
struct RuntimeErrorReport {
    char text[48];
    int length;
};
RuntimeErrorReport FormatRuntimeError(IoErrorCode code, CheckSite site);
