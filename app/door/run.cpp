#include "app/door/run.h"

#include "app/door/broadcast.h"
#include "app/door/settings.h"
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
            return PlainEnd(EndReason::NoConfig);
        case ConfigOutcome::Step::Read: return CheckIoResult(outcome.code, CheckSite::ConfigRead);
        case ConfigOutcome::Step::Close: return CheckIoResult(outcome.code, CheckSite::ConfigClose);
    }
    return PlainEnd(EndReason::None);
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
    return PlainEnd(EndReason::None);
}

// What the run draws between taking its turn and its reset, kept until the reset is done: a
// console that does not take a write at once (a Windows console in selection mode waits) must not
// hold up this run while other runs wait for their turn. The nodes passed over are in the state.
struct HeldScreen {
    bool cannotOpen = false;  // the answer file cannot be opened
    bool sent = false;        // lines went out: two empty lines
    bool kept = false;        // no occupied node took them: the answer file is kept
};

// One line for each node whose message file could be neither opened nor created.
void ShowPassedOver(Console& console, const MessageFiles& files, const NodeSet& passedOver) {
    for (int node = 1; node <= kMaxNodes; ++node) {
        if (!passedOver.Has(static_cast<std::uint8_t>(node))) continue;
        WritePlain(console, Join({"Unable to Modify ", files.prefix, DecimalText(node).View(), files.suffix, "!!"}));
        EndLine(console);
    }
}

void DrawHeld(Console& console, const MessageFiles& files, const NodeSet& passedOver, const HeldScreen& held) {
    if (held.cannotOpen) {
        WritePlain(console, Text("Can't open .ASW file"));
        EndLine(console);
    }
    if (held.sent) {
        EndLine(console);
        EndLine(console);
    }
    ShowPassedOver(console, files, passedOver);
    if (held.kept) {
        WritePlain(console, Text("No node took the answers: the answer file is kept."));
        EndLine(console);
    }
}

// Sends the lines gathered so far to every occupied node in one write each, then notes them as
// sent. Before the first lines, the run makes sure that its reset can be made: where it cannot,
// the run ends before anything is sent, and the next run does not send the same lines again.
Ending SendBatch(RunState& state, const MessageFiles& messages, HeldScreen& held) {
    if (state.batch.entries > 0) {
        const bool first = !held.sent;
        if (first) {
            if (Ending e = CheckResettable(state.answerFile)) return e;
        }
        if (Ending e = PauseAnswers(state.answerFile)) return e;
        const DeliveryOutcome delivered =
            DeliverBatch(messages, state.nodeTableFile, state.batch, &state.passedOver);
        held.sent = true;
        state.batch.length = 0;
        state.batch.entries = 0;
        if (Ending e = DeliveryEnding(delivered)) return e;
        ShowProgress(state.nodeTableFile);
        // Every occupied node was passed over: nobody has the lines, so they stay for the run
        // after the sysop's mend.
        if (first && delivered.served == 0 && delivered.passed > 0) {
            held.kept = true;
            return GoOn();
        }
    }
    WriteSentMemory(state.answerFile, state.sent);
    return GoOn();
}

// From the turn taken to the reset: reads every block, sends the lines in batches, resets the
// answer file. Draws nothing.
Ending BroadcastAnswers(RunState& state, const HostDirectory& answerDirectory, std::string_view word,
                        const MessageFiles& messages, HeldScreen& held) {
    if (!OpenAnswers(answerDirectory, word, state.answerFile)) {
        held.cannotOpen = true;
        return PlainEnd(EndReason::NoAnswerFile);
    }
    LoadSentMemory(state.answerFile, state.sent);
    bool again = false;  // a block sent before was found again
    for (;;) {
        bool found = false;
        std::uint64_t digest = 0;
        if (Ending e = NextAnswers(state.answerFile, state.answer, digest, found)) return e;
        if (!found) break;
        const bool sentBefore = WasSent(state.sent, digest);
        again = again || sentBefore;
        if (!sentBefore) {
            state.broadcastMessage = ComposeBroadcast(state.answer.senderText, state.configuredPhrase,
                                                      state.answer.messageText);
        }
        if (MemoryFull(state.sent) || (!sentBefore && !AddEntry(state.batch, state.broadcastMessage))) {
            if (Ending e = SendBatch(state, messages, held)) return e;
            if (held.kept) return PlainEnd(EndReason::AnswersKept);
            if (!sentBefore) AddEntry(state.batch, state.broadcastMessage);
        }
        Remember(state.sent, digest);
    }
    if (Ending e = SendBatch(state, messages, held)) return e;
    if (held.kept) return PlainEnd(EndReason::AnswersKept);
    // Without an answer to send, the file is left as it is.
    if (!held.sent && !again) {
        EndSentMemory(state.answerFile, state.sent);
        return PlainEnd(EndReason::NothingToSend);
    }
    const Ending reset = ResetAnswerFile(state.answerFile);
    EndSentMemory(state.answerFile, state.sent);
    return reset;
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
    // The pulse is first looked at once the turn is found taken: a run that finds it free at once
    // makes no look at all.
    TurnWait wait{MonotonicMilliseconds(), 0};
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
    state.fileShareMode = kReadWriteDenyNone;
    if (words.count != 1) {
        ClearScreen(console);
        WriteLine(console, UsageBanner());
        WriteLine(console, RuleLine());
        WriteLine(console, Text("|13Doh not the right parameters"));
        WriteLine(console, Text("|15Please read the DOCS."));
        return PlainEnd(EndReason::Usage);
    }
    ClearScreen(console);
    if (Ending e = ReadSettings(state.configuredPhrase, state.drives)) return e;
    EndLine(console);
    WriteLine(console, RunBanner());
    WriteLine(console, RuleLine());
    const Ending ending = RunBroadcast(console, state, words.first);
    // The turn goes with the run's work, however it ended.
    LetRunsGo(state.nodeTableFile);
    if (ending) return ending;
    return PlainEnd(EndReason::Sent);
}

Ending RunBroadcast(Console& console, RunState& state, std::string_view word) {
    if (Ending e = ConfigEnding(console, ReadBbsConfig(state.fileShareMode, state.bbsConfig))) return e;
    const BbsLayout& layout = *state.bbsConfig.layout;
    const HostDirectory answerDirectory = ResolveDirectory(state.drives, AnswerDirectory(state.bbsConfig));
    const HostDirectory nodeDirectory = ResolveDirectory(state.drives, NodeDirectory(state.bbsConfig));
    if (!OpenNodeTable(nodeDirectory, layout.nodeRecordSize, state.fileShareMode, state.nodeTableFile)) {
        return PlainEnd(EndReason::NoNodeTable);
    }
    // From here until the answer file is reset no other run reads or resets it.
    AwaitTurn(state.nodeTableFile);
    // Until the first line goes out, a request to end is honoured: here, and between the pieces
    // in which the answer file is read.
    if (int request = TerminationRequested()) return Interrupted(request);
    const MessageFiles messages{ResolveDirectory(state.drives, MessageDirectory(state.bbsConfig)),
                                layout.messagePrefix, layout.messageSuffix};
    HeldScreen held;
    const Ending ending = BroadcastAnswers(state, answerDirectory, word, messages, held);
    if (ending.kind != Ending::Kind::Interrupted) DrawHeld(console, messages, state.passedOver, held);
    return ending;
}
