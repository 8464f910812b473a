// The steps the run would take, where it would stop, and the verdict.
#include "app/check/parts.h"

namespace checking {


// Writes a line for each recorded step, in the order taken. ReadAppends must have gone over the
// trace before, since it works out repair and takes repeated repair bytes out of later appends.
void ShowStepList(Findings& f, const Trace& trace) {
    for (const FileStep& step : trace.steps) {
        const std::string link = LinkWords(step);
        const std::string failed = step.code == kIoOk ? "" : ": fails (" + Code(step.code) + ")" + (link.empty() ? "" : ": " + link);
        switch (step.kind) {
            case FileEvent::Kind::Open: f.out.Item("opens " + Shown(step.name) + " " + Access(step.mode) + failed); break;
            case FileEvent::Kind::Create:
                // The creation was only tried out, so success is worded as what the directory
                // permits, not as a file made.
                f.out.Item("creates " + Shown(step.name) + ", which is absent" +
                           (step.code == kIoOk ? " (its directory lets it)" : failed));
                break;
            case FileEvent::Kind::Append:
                // ReadAppends leaves repair above 0 only on the first append to a file, so the
                // mended entry is told once per file.
                if (step.repair > 0) {
                    f.out.Item("completes the last entry of " + Shown(step.name) + ", which a killed run left cut short, with " +
                               Number(step.repair) + (step.repair == 1 ? " byte" : " bytes") + ", in the same write as:");
                }
                // The repair bytes are part of the same write and were told above, so they are
                // taken off: a write of 84 bytes with a repair of 4 is shown as 80.
                f.out.Item("appends " + Number(step.bytes.size() - step.repair) + " bytes to " + Shown(step.name));
                break;
            case FileEvent::Kind::Truncate: f.out.Item("empties " + Shown(step.name)); break;
            case FileEvent::Kind::Erase: f.out.Item("deletes " + Shown(step.name) + failed); break;
        }
    }
}


// Shows the recorded run first and, where a sample was taken, the steps that would follow once a
// user answers. The screen and the error report after that belong to the recorded run alone.
void ShowSteps(Findings& f) {
    f.out.Line("");
    f.out.Line("What a run would do (nothing of it is done here):");
    ShowStepList(f, f.run.trace);
    if (f.run.sampled) {
        f.out.Line("");
        // These words repeat the block that TakeTheStepsWithASample builds; the name and the
        // answer text must be changed in both places together.
        f.out.Line("No answer is waiting. Once a user answers, with one block as the form makes it (\"User: Sample User\", "
                   "the answer " + Shown(f.prompt + "Hello from the check") + "), the line would be:");
        f.out.Item("  " + Shown(f.run.sampleLine.View()));
        f.out.Line("and a run would go on:");
        ShowStepList(f, f.run.sample);
    }
    const std::vector<std::string> rows = f.run.screen.Rows();
    f.out.Line("");
    f.out.Line("The screen it would leave:");
    for (const std::string& row : rows) {
        std::string shown;
        for (char c : row) {
            char glyph[3];
            // The screen holds CP437 bytes, and each becomes up to three bytes of UTF-8: 0xDB, the
            // full block, becomes E2 96 88. The glyph has no closing zero, so the returned length
            // says how much to append. The cast keeps bytes above 0x7F from turning negative where
            // char is signed.
            shown.append(glyph, static_cast<std::size_t>(Cp437ToUtf8(static_cast<std::uint8_t>(c), glyph)));
        }
        f.out.Item("| " + shown);
    }
    if (f.run.ending.kind == Ending::Kind::Report) {
        f.out.Line("");
        f.out.Line("The report it would write on standard error, with exit status " + std::string(DecimalText(f.run.ending.status).View()) + ":");
        f.out.Item(ReportText(f.run.ending.status, f.run.ending.site));
    }
}


// Turns an ending with a report into the three texts of a Stop: where the run ends, what happens
// there and what to do. The step text must fit behind "it ends at", as SayShortfall puts it there.
Stop ReportStop(const Findings& f, const Ending& e) {
    const std::string report = "it ends with " + ReportText(e.status, e.site);
    switch (e.site) {
        case CheckSite::SettingsOpen:
        case CheckSite::SettingsRead:
        case CheckSite::SettingsClose:
        case CheckSite::SettingsAtEnd:
        case CheckSite::SettingsReadFurther:
            return {"reading yellix.cfg", "yellix.cfg cannot be read (" + Code(e.status) + "): " + report,
                    "put yellix.cfg, its first line the phrase, in the directory the BBS starts the door in, readable to the door's user"};
        case CheckSite::ConfigRead:
        case CheckSite::ConfigClose:
            return {"reading RENEGADE.DAT", "RENEGADE.DAT cannot be read whole (" + Code(e.status) + "): " + report,
                    "RENEGADE.DAT must be the BBS's own configuration, as the BBS writes it"};
        case CheckSite::NodeTableRead:
            return {"reading the node table", "the node table cannot be read whole (" + Code(e.status) + "): " + report,
                    e.status == kIoShortRead ? "the table ends in a partial record: it is not the table of this release, or it was cut"
                                             : "check the disk and the table's permissions"};
        case CheckSite::MessageAppend:
        case CheckSite::MessageClose:
            return {"writing a node's message file", "a message file cannot be written (" + Code(e.status) + "): " + report,
                    "free space on the disk of the message files, and let the door's user write them"};
        case CheckSite::AnswerErase:
            // Erasing can fail before the first line or after the lines went out. The trace tells
            // which: without an entry for any message file, nothing was sent and nothing is
            // repeated. The sample's trace is the one to ask when a sample was taken.
            if (SentEntries(f.run, f.run.sampled ? f.run.sample : f.run.trace).empty()) {
                return {"emptying the answer file",
                        "the answer file can be neither written nor erased and created again (" + Code(e.status) +
                            "): nothing would be sent; before the first line " + report +
                            ", and the answer file stays as it is",
                        "let the door's user write the answer file " + Shown(AnswerName(f.run)) +
                            ", or add and remove files in its directory"};
            }
            // Entries were appended before the failure, so the wording for a reset that fails
            // after sending applies.
            [[fallthrough]];
        case CheckSite::AnswerReopen:
        case CheckSite::AnswerEmpty:
        case CheckSite::AnswerResetClose:
            // The lines are in the message files while their answers still stand in the answer
            // file, hence the warning that they go out again.
            return {"emptying the answer file",
                    "the answer file cannot be emptied (" + Code(e.status) + "): the lines are sent, then " + report +
                        ", and the next run sends them again",
                    "let the door's user write the answer file " + Shown(f.run.state->answerFile.name.View())};
        // Takes all sites not named above as failures of reading the answer file. A new CheckSite
        // of another kind needs its own case, or it is explained wrongly.
        default:
            return {"reading the answer file", "the answer file cannot be read (" + Code(e.status) + "): " + report,
                    "check the disk and the answer file's permissions"};
    }
}


// A node passed over: its message file could be neither opened nor created. kept: every occupied
// node was passed over, so that the answers stay in the answer file.
Stop MessageStop(Findings& f, const Trace& trace, const std::string& fileName, bool kept) {
    const RunState& state = *f.run.state;
    // Searched by name through the whole trace, because the run goes on to other nodes after
    // passing one over and the failure need not be its last step.
    const FileStep* failed = FailedOpening(trace, fileName);
    Stop stop{kept ? "appending to the message files: no occupied node can take the lines, so the answers stay in "
                     "the answer file, and the run after the mend sends them"
                   : "appending to a node's message file (the node is passed over, the others are served)",
              "it shows " + Shown("Unable to Modify " + fileName + "!!") + ": ", ""};
    const CountedString stored = MessageDirectory(state.bbsConfig);
    // Tested before the failed step: with no directory to name the file in, the cause lies in the
    // stored path or the drive lines, and WhyUnreachable gives both the reason and the remedy.
    if (!f.messages.directory.resolved) {
        const Unreached why = WhyUnreachable(state.drives, stored);
        stop.what += "the message directory " + Shown(stored.View()) + " cannot be reached: " + why.why;
        stop.todo = why.todo;
    } else if (failed != nullptr) {
        stop.what += FailureOf(failed, "");
        stop.todo = CauseTodo(*failed, "create the message directory " + Shown(f.messages.directory.path.View()));
    } else {
        // Passed over without an open: the listing showed something other than a regular file.
        stop.what += "what stands at the message file's name is no regular file (a directory, a FIFO or a device)";
        stop.todo = "put the node's message file itself there, or move what stands there away: the door then creates "
                    "the file";
    }
    return stop;
}


// The name of the node's message file, as the run names it when it passes the node over.
std::string MessageFileOf(const Findings& f, int node) {
    // Built from the prefix and suffix that ShowConfiguration stored. FailedOpening looks for this
    // name at the end of the names in the trace.
    return std::string(f.messages.prefix) + Number(static_cast<std::uint64_t>(node)) + std::string(f.messages.suffix);
}


// The run could not open the node table: it ends silently after its banner.
Stop NodeTableStop(const Findings& f, const FileStep* failed) {
    const RunState& state = *f.run.state;
    const CountedString stored = NodeDirectory(state.bbsConfig);
    // An unresolved directory explains the ending by itself, so the failed step is not consulted.
    if (!f.nodeDirectory.resolved) {
        const Unreached why = WhyUnreachable(state.drives, stored);
        return {"opening the node table", "it ends silently after its banner: the node directory " + Shown(stored.View()) +
                " cannot be reached: " + why.why, why.todo};
    }
    const std::string_view missing = "the node directory in RENEGADE.DAT must hold MULTNODE.DAT";
    // With the directory resolved and no failed open at the end of the trace, the table was never
    // tried, which leaves a name too long to build as the cause.
    return {"opening the node table", "it ends silently after its banner: " + FailureOf(failed, "the node table's name is too long"),
            failed ? CauseTodo(*failed, missing) : "mend the node directory in RENEGADE.DAT"};
}

// The run could not open the answer file.
Stop AnswerFileStop(Findings& f, const FileStep* failed) {
    const RunState& state = *f.run.state;
    const CountedString stored = AnswerDirectory(state.bbsConfig);
    // The same word and prefix as the form's name in ShowForm; here it serves to look for the file
    // under another letter case.
    const std::string fileName = "YLLIX" + std::string(f.word) + ".ASW";
    Stop stop{"opening the answer file", "it shows \"Can't open .ASW file\": ", ""};
    if (!f.answerDirectory.resolved) {
        const Unreached why = WhyUnreachable(state.drives, stored);
        stop.what += "the answer directory " + Shown(stored.View()) + " cannot be reached: " + why.why;
        stop.todo = why.todo;
    } else if (failed == nullptr) {
        // No open was tried although the directory is resolved, so the name itself stood in the
        // way: either the word has a character no file name may hold, or the whole name is too
        // long.
        stop.what += !WordFitsAName(f.word)
                         ? "the word holds a path separator or another character that no DOS or Windows name may "
                           "hold, and names no file of the answer directory"
                         : "the answer file's name is longer than 255 characters";
        stop.todo = "give the door the word that the BBS's form is named after";
    } else {
        stop.what += FailureOf(failed, "");
        // This call may write to the report as well as answer, so it is made once and its result
        // kept. A file found under another letter case calls for renaming, not for creating an
        // empty one.
        const bool otherCase = CheckLetterCase(f.out, f.answerDirectory.path.View(), fileName);
        stop.todo = CauseTodo(*failed, otherCase ? "name the answer file as the door names it, or the word as the file is named"
                                                 : "the BBS never creates a missing answer file (its questionnaire writer "
                                                   "fails, and the answers are lost): create it empty");
    }
    return stop;
}

// Explains an ending without a report. The reasons are tested in the order of the run's stages,
// then come nodes passed over, and last the runs that found nothing to send. A Stop with empty
// texts means that no single place explains the outcome, and SayShortfall then words it itself.
Stop PlainStop(Findings& f) {
    const RunState& state = *f.run.state;
    // Looks at the last file step alone: where the run ended over a file it could not open, that
    // attempt is the last thing it did. It is null otherwise, so each use below has a fallback.
    const FileStep* failed = FailedLast(f.run.trace);
    const EndReason reason = f.run.ending.reason;
    if (reason == EndReason::Usage) {
        return {"reading its command line", "it shows \"Doh not the right parameters\": the word must be one word, without blanks",
                "let the BBS's menu command start yellix with exactly one word"};
    }
    if (reason == EndReason::NoConfig) {
        Stop stop{"opening RENEGADE.DAT", "it shows \"RENEGADE.DAT not found. Read the dam docs.\": " +
                  FailureOf(failed, "RENEGADE.DAT cannot be opened"), ""};
        const std::string_view missing = "start yellix in the BBS's main directory, where RENEGADE.DAT is";
        stop.todo = failed ? CauseTodo(*failed, missing) : std::string(missing);
        CheckLetterCase(f.out, "", "RENEGADE.DAT");
        return stop;
    }
    if (reason == EndReason::NoNodeTable) return NodeTableStop(f, failed);
    if (reason == EndReason::NoAnswerFile) return AnswerFileStop(f, failed);
    // The run names the nodes passed over in their order: the last one named is the one told.
    for (int node = kMaxNodes; node >= 1; --node) {
        // Counting down from kMaxNodes makes the first hit the highest node passed over.
        if (!state.passedOver.Has(static_cast<std::uint8_t>(node))) continue;
        return MessageStop(f, f.run.trace, MessageFileOf(f, node), reason == EndReason::AnswersKept);
    }
    if (f.run.sampled) {
        // The sample keeps its own set of nodes passed over and its own trace; the two must be
        // used together, or the failed open would not be found. Counting up, the lowest node is
        // the one told.
        for (int node = 1; node <= kMaxNodes; ++node) {
            if (!f.run.samplePassedOver.Has(static_cast<std::uint8_t>(node))) continue;
            return MessageStop(f, f.run.sample, MessageFileOf(f, node));
        }
        // Must return here. A sample is taken only when the run composed no line, so the tests
        // below would match and speak of a missing answer instead of the sample's outcome.
        return {"", "", ""};
    }
    // Blocks with answers, no line composed and yet an emptied file: together these mean that each
    // block was known from before. This has to come ahead of the next test, which would claim that
    // no block holds an answer.
    if (state.broadcastMessage.length == 0 && f.answered > 0 && EmptiesAnswers(f.run, f.run.trace)) {
        return {"reading the answer file",
                "every block with an answer was sent before (the memory beside the answer file, " +
                    Shown(MemoryNameOf(f.run)) + ", knows each): nothing is sent again, and the answer file is emptied",
                "nothing, unless a block must go out again: then erase " + Shown(MemoryNameOf(f.run))};
    }
    if (state.broadcastMessage.length == 0) {
        return {"reading the answer file", "no block holds an answer: it ends silently and leaves the answer file as it is",
                "wait for a user to answer the form (see the form above)"};
    }
    return {"", "", ""};
}


namespace {

// The verdict where a run delivers: how many lines go to which nodes.
void SayDelivery(Findings& f, const Trace& trace, const std::string& notice) {
    // Called once Delivers has returned true, and relies on it: there is at least one occupied
    // node, and each message file got the same entries.
    const RunRecord& run = f.run;
    const auto& nodes = f.run.occupied;
    // The first file's count stands for all of them. begin() can be used without a test because
    // Delivers found as many files as occupied nodes, and at least one.
    const std::size_t lines = SentEntries(run, trace).begin()->second.size();
    // With 5 answered blocks and 3 lines sent, the text adds "2 sent before". A sample has no such
    // difference to tell, so it is left out there.
    const std::string again = !run.sampled && static_cast<int>(lines) < f.answered
                                  ? " (" + Number(static_cast<std::uint64_t>(f.answered) - lines) +
                                        " sent before, which the memory beside the answer file knows)"
                                  : "";
    const std::string to =
        " to node" + std::string(nodes.size() == 1 ? " " : "s ") + NodeList(nodes) + again + ", then empty the answer file.";
    if (run.sampled) {
        f.out.Line("No answer is waiting; once a user answers, a run would send the line" + to + notice);
        return;
    }
    f.out.Line("A run would send " + Number(lines) + (lines == 1 ? " line" : " lines") + to + notice);
}

// The verdict where a run falls short: where it ends, and what it changes all the same.
void SayShortfall(Findings& f, const Trace& trace, const Ending& ending, const std::string& notice) {
    const RunRecord& run = f.run;
    // ReportStop gets the ending that was passed in, which may be the sample's. PlainStop reads
    // the run's own ending and turns to the sample itself.
    const Stop stop = ending.kind == Ending::Kind::Report ? ReportStop(f, ending) : PlainStop(f);
    if (!stop.step.empty()) {
        f.out.Line("A run would not deliver the answers: it ends at " + stop.step + ".");
        f.out.Item(stop.what);
        f.out.Item("to do: " + stop.todo);
    } else if (f.run.occupied.empty()) {
        // Reached when PlainStop has no explanation. An empty table of users comes first, since
        // the answers are then lost without any error.
        f.out.Line("A run would send the lines to nobody, as no node is occupied, and still empty the answer file: "
                   "the answers would be lost.");
        f.out.Item("to do: run yellix-check again while a user is on line");
    } else {
        f.out.Line("A run would not deliver every line to every occupied node (see what it would do above).");
    }
    std::size_t appends = 0;
    // Counts entries over all message files, not lines: 2 lines for 3 nodes make 6.
    for (const auto& [name, entries] : SentEntries(run, trace)) appends += entries.size();
    const bool emptied = EmptiesAnswers(run, trace);
    // Without entries, whether the answer file is emptied decides between a harmless run and one
    // that loses the answers.
    if (appends == 0) {
        f.out.Line((emptied ? "A run would send nothing, and still empty the answer file: the answers would be lost."
                            : "A run would send nothing.") + notice);
        return;
    }
    f.out.Line("A run would still append " + Number(appends) + (appends == 1 ? " entry" : " entries") + " to message files, and " +
               (emptied ? "empty" : "leave") + " the answer file." + notice);
}

}  // namespace

// Judges one trace and its matching ending: the sample's if one was taken, else the run's. It also
// fills the two flags of the report that the caller gets beside the text.
void ShowVerdict(Findings& f, CheckReport& report) {
    f.out.Line("");
    const RunRecord& run = f.run;
    const Trace& trace = run.sampled ? run.sample : run.trace;
    const Ending& ending = run.sampled ? run.sampleEnding : run.ending;
    // The last argument is the most lines a node may get: 1 for the sample's single block,
    // otherwise the blocks that ShowAnswers counted. Fewer is accepted, because blocks sent before
    // are left out.
    report.delivers = Delivers(run, trace, ending, run.sampled ? 1 : f.answered);
    report.formAnswers = f.formAnswers;
    const std::string notice = f.out.warnings ? " Read the warnings above." : "";
    if (report.delivers) {
        SayDelivery(f, trace, notice);
    } else if (f.run.ending.kind == Ending::Kind::Interrupted) {
        f.out.Line("The check was asked to end before the run's file work: no verdict.");
    } else {
        SayShortfall(f, trace, ending, notice);
    }
}

}  // namespace checking

using namespace checking;

// Takes the run once without changing files, then writes the report from what was recorded. The
// order of the calls is part of how it works, as sections leave results in the findings for later
// ones.
CheckReport CheckSetUp(std::string_view word, bool colour, std::string_view directory) {
    CheckReport report;
    Findings f(report.text, colour, word);
    f.out.Line("yellix-check " + std::string(kVersion) + ": what \"yellix " + std::string(word) + "\" would do in " +
               Shown(directory));
    // First of all, since every section below reads the state, trace or ending that it fills.
    TakeTheRun(f.run, word);
    ShowSettings(f);
    ShowConfiguration(f);
    ShowNodes(f);
    ShowForm(f);
    // Needs the prompt that ShowForm found, and the node table that the run still holds open.
    TakeTheStepsWithASample(f.run, f.prompt);
    // Both traces are prepared before anything is shown or judged from them: the step list needs
    // repair, and the verdict compares the entries.
    ReadAppends(f.run.trace);
    ReadAppends(f.run.sample);
    // Not earlier, because the sample's delivery uses the open table.
    CloseWhatTheRunKeeps(f.run);
    ShowAnswers(f);
    ShowSteps(f);
    ShowVerdict(f, report);
    // Ends the dry run that TakeTheRun began. It stands last so that no section can change a file;
    // from here on the process may write again.
    AllowFileChanges();
    return report;
}
