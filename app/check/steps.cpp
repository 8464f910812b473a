// The run taken with the file layer in its dry run, with a sample block where no answer waits, and
// what its recorded steps would change.
#include "app/check/parts.h"

namespace checking {


void Watch(void* context, const FileEvent& event) {
    auto& trace = *static_cast<Trace*>(context);
    FileStep step{event.kind, event.name, event.mode, event.code, {}, 0, {}, event.linkRefused};
    if (event.kind == FileEvent::Kind::Open || event.kind == FileEvent::Kind::Create) {
        if (event.code == kIoOk) trace.names[event.handle.native] = event.name;
    } else if (event.kind != FileEvent::Kind::Erase) {
        step.name = trace.names[event.handle.native];
        if (event.data) step.bytes.assign(static_cast<const char*>(event.data), event.count);
    }
    trace.steps.push_back(step);
}


void TakeTheRun(RunRecord& run, std::string_view word) {
    const std::string argument(word);
    const char* const argv[] = {"yellix", argument.c_str()};
    Console console;
    InitConsole(console, run.screen);
    LeaveFilesUnchanged(Watch, &run.trace);
    run.ending = RunProgram(console, *run.state, CountCommandWords(2, argv));
    // The files the run keeps open until its process ends, read for the report and closed; from
    // here on nothing is watched, and still nothing is changed.
    LeaveFilesUnchanged(nullptr, nullptr);
    NodeTable& table = run.state->nodeTableFile;
    run.tableOpened = table.file.open;
    if (table.file.open) {
        if (SeekRecord(table.file, 0) == kIoOk && ReadRecords(table.file, table.records, kMaxNodes, run.records) == kIoOk) {
            const std::uint32_t size = table.file.recordSize;
            run.partialRecord = table.file.position != run.records * size;
            for (std::uint32_t i = 0; i < run.records; ++i) {
                if (NodeUser(table.records + i * size) != 0) run.occupied.push_back(static_cast<int>(i + 1));
            }
        }
    }
    if (run.state->answerFile.file.state == TextFile::State::Reading) CloseFile(run.state->answerFile.file);
}


// The delivery's ending as the run takes it.
Ending SampleDeliveryEnding(const DeliveryOutcome& outcome) {
    switch (outcome.step) {
        case DeliveryOutcome::Step::TableRead: return CheckIoResult(outcome.code, CheckSite::NodeTableRead);
        case DeliveryOutcome::Step::Append: return CheckIoResult(outcome.code, CheckSite::MessageAppend);
        case DeliveryOutcome::Step::Close: return CheckIoResult(outcome.code, CheckSite::MessageClose);
        default: return GoOn();
    }
}


// Where the answer file is empty, as at set-up time before any user answered: the rest of the
// run's steps, the delivery and the reset, with the line of one block as the form makes it.
void TakeTheStepsWithASample(RunRecord& run, std::string_view prompt) {
    RunState& state = *run.state;
    const bool waiting = run.ending.kind == Ending::Kind::Plain && run.ending.status == 0 &&
                         state.broadcastMessage.length == 0 && state.nodeTableFile.file.open &&
                         !(state.answerFile.file.opened == FileIdentity{}) && state.answerFile.file.opened.size == 0;
    if (!waiting) return;
    AnswerBlock block;
    block.first = Text("User: Sample User");
    JoinWhole(block.fourth, {prompt, "Hello from the check"});
    block.lines = 4;
    const Answers answers = AnswersOf(block);
    run.sampleLine = ComposeBroadcast(answers.senderText, state.configuredPhrase, answers.messageText);
    const BbsLayout& layout = *state.bbsConfig.layout;
    const MessageFiles messages{ResolveDirectory(state.drives, MessageDirectory(state.bbsConfig)), layout.messagePrefix,
                                layout.messageSuffix};
    LeaveFilesUnchanged(Watch, &run.sample);
    // As the run sends a first line: the reset made sure of, the delivery, and the reset unless no
    // occupied node took the line.
    run.sampleEnding = CheckResettable(state.answerFile);
    bool kept = false;
    if (!run.sampleEnding) {
        const DeliveryOutcome delivered =
            DeliverToOccupiedNodes(messages, state.nodeTableFile, run.sampleLine, &run.samplePassedOver);
        run.sampleEnding = SampleDeliveryEnding(delivered);
        kept = delivered.served == 0 && delivered.passed > 0;
        if (!run.sampleEnding && !kept) run.sampleEnding = ResetAnswerFile(state.answerFile);
    }
    if (!run.sampleEnding) run.sampleEnding = PlainEnd(kept ? EndReason::AnswersKept : EndReason::Sent);
    LeaveFilesUnchanged(nullptr, nullptr);
    run.sampled = true;
}


// How many bytes the file's last entry lacks, read as a node reads it, from its first entry: 0
// where it ends in a whole entry, or where it cannot be read (a file the run would create).
std::uint64_t MissingOfLastEntry(const std::string& name) {
    RecordFile file;
    if (OpenRecordFile(file, Text(name), 1, kReadOnlyDenyNone) != kIoOk) return 0;
    const std::uint64_t size = file.opened.size;
    std::uint8_t piece[1u << 14];
    std::uint64_t at = 0;
    std::uint32_t got = 0;
    std::uint64_t next = 0;  // where the next entry starts
    while (next < size) {
        if (next >= at + got) {
            at = next;
            if (ReadBytesAt(file, at, piece, sizeof piece, got) != kIoOk || got == 0) break;
        }
        next = EntryEnd(next, piece[next - at]);
    }
    CloseFile(file);
    return next > size ? next - size : 0;
}


// What a node reads of each append: the bytes that complete a cut entry first, then whole entries.
// The file is never changed here, so the run finds the entry cut again at each later append to
// the same file and completes it again; a real run's first append has made it whole, so those
// bytes are left out of the later ones.
void ReadAppends(Trace& trace) {
    std::map<std::string, std::uint64_t> missingOf;
    for (FileStep& step : trace.steps) {
        if (step.kind != FileEvent::Kind::Append) continue;
        const bool first = missingOf.find(step.name) == missingOf.end();
        if (first) missingOf[step.name] = MissingOfLastEntry(step.name);
        const std::uint64_t missing = missingOf[step.name];
        step.repair = static_cast<std::uint32_t>(missing < step.bytes.size() ? missing : step.bytes.size());
        if (!first) {
            step.bytes.erase(0, step.repair);
            step.repair = 0;
        }
        EntryReader reader{reinterpret_cast<const std::uint8_t*>(step.bytes.data()), step.bytes.size(), step.repair};
        for (std::string_view entry; reader.Next(entry);) step.entries.emplace_back(entry);
    }
}


void CloseWhatTheRunKeeps(RunRecord& run) {
    if (run.state->nodeTableFile.file.open) CloseFile(run.state->nodeTableFile.file);
}


// The last open or creation of the run that failed, if its last file step is one.
const FileStep* FailedLast(const Trace& trace) {
    if (trace.steps.empty()) return nullptr;
    const FileStep& last = trace.steps.back();
    const bool opening = last.kind == FileEvent::Kind::Open || last.kind == FileEvent::Kind::Create;
    return opening && last.code != kIoOk ? &last : nullptr;
}


// The failed open or creation of the file of this name (its end, in any letter case: a drive
// mapping opens the name as the directory spells it), wherever the run met it.
const FileStep* FailedOpening(const Trace& trace, std::string_view name) {
    for (auto step = trace.steps.rbegin(); step != trace.steps.rend(); ++step) {
        const bool opening = step->kind == FileEvent::Kind::Open || step->kind == FileEvent::Kind::Create;
        const std::string_view stepName = step->name;
        if (opening && step->code != kIoOk && stepName.size() >= name.size() &&
            SameIgnoringCase(stepName.substr(stepName.size() - name.size()), name)) {
            return &*step;
        }
    }
    return nullptr;
}


// The answer file's name as the run used it, and that of the memory of what was sent beside it.
std::string AnswerName(const RunRecord& run) { return std::string(run.state->answerFile.name.View()); }

std::string MemoryNameOf(const RunRecord& run) {
    const std::string answer = AnswerName(run);
    return answer.size() < 3 ? answer : answer.substr(0, answer.size() - 3) + "SNT";
}


// The entries that the steps would append to each message file, in their order, as a node reads
// them (several entries in one append; the memory of what was sent is no message file).
std::map<std::string, std::vector<std::string>> SentEntries(const RunRecord& run, const Trace& trace) {
    std::map<std::string, std::vector<std::string>> sent;
    const std::string memory = MemoryNameOf(run);
    for (const FileStep& step : trace.steps) {
        if (step.kind != FileEvent::Kind::Append || step.name == memory) continue;
        std::vector<std::string>& entries = sent[step.name];
        entries.insert(entries.end(), step.entries.begin(), step.entries.end());
    }
    return sent;
}


// Whether the steps would empty the answer file (in place, or by erasing it to create it again).
bool EmptiesAnswers(const RunRecord& run, const Trace& trace) {
    for (const FileStep& step : trace.steps) {
        const bool reset = step.kind == FileEvent::Kind::Truncate || (step.kind == FileEvent::Kind::Erase && step.code == kIoOk);
        if (reset && step.name == AnswerName(run)) return true;
    }
    return false;
}


// Whether the steps would deliver every line to every occupied node and empty the answer file,
// read off what they would have changed: every node reads the same entries, one a line. Blocks
// sent before (the memory beside the answer file knows them) are not sent again.
bool Delivers(const RunRecord& run, const Trace& trace, const Ending& ending, int lines) {
    if (ending.kind != Ending::Kind::Plain || ending.status != 0 || run.occupied.empty()) return false;
    const auto read = SentEntries(run, trace);
    if (!EmptiesAnswers(run, trace) || read.size() != run.occupied.size()) return false;
    for (const auto& [name, entries] : read) {
        if (entries != read.begin()->second || entries.empty() || static_cast<int>(entries.size()) > lines) return false;
    }
    return true;
}

}  // namespace checking
