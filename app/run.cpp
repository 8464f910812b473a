#include "app/run.h"

#include "app/broadcast.h"
#include "app/settings.h"
#include "support/process.h"

namespace {

constexpr std::string_view kCredit = "a broadcast door for Renegade sysops";
// How long a run waits for the others before it goes on without its turn.
constexpr std::uint32_t kRunLockWaitMs = 5000;

CountedString UsageBanner() {
    return Join({"|08 %% |15", kProgramName, "  ", kVersion, kVersionMark, "|11 os/2 |07", kCredit,
                 " |08%%"});
}

CountedString RunBanner() {
    return Join({"|08 %% |15", kProgramName, "  v", kVersion, kVersionMark, "|11 os/2     |07",
                 kCredit, " |08%%"});
}

CountedString RuleLine() {
    CountedString rule;
    for (int i = 0; i < 71; ++i) rule.text[i] = '\xC4';
    rule.length = 71;
    Append(rule, "|07");
    return rule;
}

void WriteLine(Console& console, const CountedString& text) {
    WriteColoured(console, text);
    EndLine(console);
}

bool Separates(char c) { return static_cast<unsigned char>(c) <= 0x20; }

Ending ConfigEnding(Console& console, const ConfigOutcome& outcome) {
    switch (outcome.step) {
        case ConfigOutcome::Step::Done: return GoOn();
        case ConfigOutcome::Step::NotFound:
            WriteLine(console, Text("|04RENEGADE.DAT |15not found. Read the dam docs."));
            return PlainEnd();
        case ConfigOutcome::Step::Read: return CheckIoResult(outcome.code, CheckSite::ConfigRead);
        case ConfigOutcome::Step::Close: return CheckIoResult(outcome.code, CheckSite::ConfigClose);
    }
    return PlainEnd();
}

Ending DeliveryEnding(const DeliveryOutcome& outcome) {
    using Step = DeliveryOutcome::Step;
    switch (outcome.step) {
        case Step::Done: return GoOn();
        case Step::TableRead: return CheckIoResult(outcome.code, CheckSite::NodeTableRead);
        case Step::Unreachable: return GoOn();  // passed over, and shown once the answers are sent
        case Step::Append: return CheckIoResult(outcome.code, CheckSite::MessageAppend);
        case Step::Close: return CheckIoResult(outcome.code, CheckSite::MessageClose);
    }
    return PlainEnd();
}

// One line for each node whose message file could be neither opened nor created.
void ShowPassedOver(Console& console, const MessageFiles& files, const NodeSet& passedOver) {
    for (int node = 1; node <= kMaxNodes; ++node) {
        if (!passedOver.Has(static_cast<std::uint8_t>(node))) continue;
        WritePlain(console, Join({"Unable to Modify ", files.prefix, DecimalText(node).View(), files.suffix, "!!"}));
        EndLine(console);
    }
}

// How a waiting run tells the run at work from one that hangs: the run whose turn it is moves its
// lock between the pulse bytes after every block it sends, so a wait lasts as long as the work does,
// however long the answer file. Where nothing moves for kRunLockWaitMs by the clock (however busy
// the machine is), the holder is taken to hang, and the run goes on without its turn; at once once
// the process is asked to end. A run that never lets go, or a file system without locks, must not
// stop the node.
struct TurnWait {
    std::uint64_t lastSign = 0;  // when the pulse was last seen to move, or the wait began
    std::uint8_t pulse = 0;      // the pulse byte last seen held
};

bool GoOnWaiting(NodeTable& table, TurnWait& wait) {
    if (TerminationRequested()) return false;
    const std::uint8_t pulse = PulseSeen(table);
    const std::uint64_t now = MonotonicMilliseconds();
    if (pulse != 0 && pulse != wait.pulse) {
        wait.pulse = pulse;
        wait.lastSign = now;
    }
    if (now - wait.lastSign >= kRunLockWaitMs) return false;
    PauseBriefly(1);
    return true;
}

// Waits for the run byte, which runs of earlier versions take too, and then for the turn byte,
// which orders the runs that went on without the run byte: another program's lock of it, shared
// (no run's) or hanging, leaves the runs still taking turns among themselves; and where another
// program's lock covers the turn byte too, on the whole-table lock of another kind.
void AwaitTurn(NodeTable& table) {
    TurnWait wait{MonotonicMilliseconds(), PulseSeen(table)};
    RunLock lock = RunLock::Busy;
    while ((lock = TryLockRuns(table)) == RunLock::Busy && GoOnWaiting(table, wait)) {
    }
    if (lock == RunLock::Unavailable) return;
    while ((lock = TryTakeTurn(table)) == RunLock::Busy && GoOnWaiting(table, wait)) {
    }
    if (lock != RunLock::Shared) {
        TryTakeWholeTurn(table);
        return;
    }
    // Another program holds every byte: nobody's progress shows, and the wait is the bounded one.
    while (TryTakeWholeTurn(table) == RunLock::Busy && GoOnWaiting(table, wait)) {
    }
}

}  // namespace

CommandWords CountCommandWords(int argc, const char* const* argv) {
    // The system hands the line over already split; a word never runs across two arguments.
    CommandWords words;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg(argv[a]);
        std::size_t i = 0;
        while (i < arg.size()) {
            while (i < arg.size() && Separates(arg[i])) ++i;
            if (i == arg.size()) break;
            const std::size_t start = i;
            while (i < arg.size() && !Separates(arg[i])) ++i;
            if (words.count++ == 0) words.first = Slice(arg, start, i - start);
        }
    }
    return words;
}

Ending RunProgram(Console& console, RunState& state, const CommandWords& words) {
    state.FileShareMode = kReadWriteDenyNone;
    if (words.count != 1) {
        ClearScreen(console);
        WriteLine(console, UsageBanner());
        WriteLine(console, RuleLine());
        WriteLine(console, Text("|13Doh not the right parameters"));
        WriteLine(console, Text("|15Please read the DOCS."));
        return PlainEnd();
    }
    ClearScreen(console);
    if (Ending e = ReadSettings(state.ConfiguredPhrase, state.Drives)) return e;
    EndLine(console);
    WriteLine(console, RunBanner());
    WriteLine(console, RuleLine());
    const Ending ending = RunBroadcast(console, state, words.first);
    // The turn goes with the run's work, however it ended.
    LetRunsGo(state.NodeTableFile);
    if (ending) return ending;
    return PlainEnd();
}

Ending RunBroadcast(Console& console, RunState& state, std::string_view word) {
    if (Ending e = ConfigEnding(console, ReadBbsConfig(state.FileShareMode, state.BbsConfig))) return e;
    const BbsLayout& layout = *state.BbsConfig.layout;
    const HostDirectory answerDirectory = ResolveDirectory(state.Drives, AnswerDirectory(state.BbsConfig));
    const HostDirectory nodeDirectory = ResolveDirectory(state.Drives, NodeDirectory(state.BbsConfig));
    if (!OpenNodeTable(nodeDirectory, layout.nodeRecordSize, state.FileShareMode, state.NodeTableFile)) {
        return PlainEnd();
    }
    // From here until the answer file is reset no other run reads or resets it.
    AwaitTurn(state.NodeTableFile);
    // The last moment to honour a request to end: from here on the run finishes its file work.
    if (int request = TerminationRequested()) return Interrupted(request);
    if (Ending e = OpenAnswers(console, answerDirectory, word, state.AnswerFile)) return e;
    const MessageFiles messages{ResolveDirectory(state.Drives, MessageDirectory(state.BbsConfig)),
                                layout.messagePrefix, layout.messageSuffix};
    bool sent = false;
    for (;;) {
        bool found = false;
        if (Ending e = NextAnswers(state.AnswerFile, state.Answer, found)) return e;
        if (!found) break;
        state.BroadcastMessage = ComposeBroadcast(state.Answer.SenderText, state.ConfiguredPhrase,
                                                  state.Answer.MessageText);
        if (!sent) {
            EndLine(console);
            EndLine(console);
            sent = true;
        }
        const DeliveryOutcome delivered =
            DeliverToOccupiedNodes(messages, state.NodeTableFile, state.BroadcastMessage, &state.PassedOver);
        if (Ending e = DeliveryEnding(delivered)) return e;
        ShowProgress(state.NodeTableFile);
    }
    ShowPassedOver(console, messages, state.PassedOver);
    // Without an answer to send, the file is left as it is.
    if (!sent) return PlainEnd();
    return ResetAnswerFile(state.AnswerFile);
}
