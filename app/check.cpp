#include "app/check.h"

#include <map>
#include <memory>
#include <vector>

#include "app/answers.h"
#include "app/broadcast.h"
#include "app/ending.h"
#include "app/byte_name.h"
#include "app/run.h"
#include "app/settings.h"
#include "bbs/config.h"
#include "bbs/nodes.h"
#include "support/cp437.h"

namespace {

// The report, line by line. Not the run path: this program may use the heap.
struct Writer {
    // Refers to the caller's string, so that string must outlive the writer; in CheckSetUp it is
    // the text of the report being returned.
    std::string& text;
    bool colour;
    // Counted so that the verdict, which stands last, can point back to warnings further up.
    int warnings = 0;

    void Line(std::string_view line) {
        text += line;
        text += '\n';
    }
    // Two blanks set an item under its heading; a caller that wants a deeper level puts more
    // blanks in front itself, as ShowBlock does for the composed line.
    void Item(std::string_view line) { Line("  " + std::string(line)); }
    void Warn(std::string_view line) {
        ++warnings;
        // The escape codes colour the word "warning:" alone and are reset right behind it, so the
        // rest of the line keeps the terminal's own colour.
        Item(colour ? "\x1b[1;33mwarning:\x1b[0m " + std::string(line) : "warning: " + std::string(line));
    }
};

// A text as it was typed, in quotes: a backslash stays a backslash; a control byte is named
// (<LF>), a byte above 0x7E given in hex (<0xE2>).
std::string Shown(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte >= 0x7F ? ByteName(byte) : std::string(1, c);
    }
    return out + "\"";
}

// Counts 0x00 to 0x1F, the bytes that Shown gives by name from its table; 0x7F does not count here
// although Shown names that one too.
bool HasControlByte(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

// Goes through a signed 64-bit value, so a number has to stay below 2 to the 63rd to be shown as
// it is; file sizes and counts do.
std::string Number(std::uint64_t n) { return std::string(DecimalText(static_cast<std::int64_t>(n)).View()); }

// "error 13, Permission denied": the number as the run's report shows it, and the system's words.
std::string Code(IoErrorCode code) {
    // ErrorText is given the buffer's size and leaves its words here as a C string, which is then
    // appended up to its terminating zero.
    char words[256];
    ErrorText(code, words, sizeof words);
    return "error " + std::string(DecimalText(code).View()) + ", " + words;
}

std::string ReportText(IoErrorCode code, CheckSite site) {
    const RuntimeErrorReport r = FormatRuntimeError(code, site);
    // Leaves out the last two characters of the formatted report, so that the closing quote stands
    // directly behind its text and on the same line.
    return "\"" + std::string(r.text, static_cast<std::size_t>(r.length - 2)) + "\"";
}

std::string NodeList(const std::vector<int>& nodes) {
    std::string list;
    // The separator goes in front of each number but the first, so nodes 2, 5 and 9 give "2, 5, 9"
    // and an empty list gives an empty text.
    for (int node : nodes) list += (list.empty() ? "" : ", ") + Number(static_cast<std::uint64_t>(node));
    return list;
}

// ---- The run itself, into memory ------------------------------------------------------------

// The screen a run would leave: 80 by 25 cells of code page 437 characters.
class ScreenRecorder final : public Terminal {
public:
    void Size(int& columns, int& rows) override {
        columns = kColumns;
        rows = kRows;
    }
    // Attribute 7 is the usual light grey on black of a text screen; the recorder keeps no
    // colours, so the value only has to be a plausible one.
    std::uint8_t AttributeAtCursor() override { return 7; }
    // The run is told that the cursor stands at the top left, as on a cleared screen, so its
    // output can be recorded from the first row on.
    void GetCursor(int& row, int& column) override {
        row = 0;
        column = 0;
    }
    // Cursor moves and attributes are dropped: what counts for the report is where Draw puts
    // characters.
    void SetCursor(int, int, std::uint8_t) override {}
    // The row must lie within the 25 that exist, since it is used as an index unchecked. A row's
    // text grows as needed, with blanks in the gap: three characters drawn at column 5 of an empty
    // row make a text of eight.
    void Draw(int row, int column, std::uint8_t, const std::uint8_t* chars, int count) override {
        std::string& line = rows_[static_cast<std::size_t>(row)];
        if (line.size() < static_cast<std::size_t>(column + count)) line.resize(static_cast<std::size_t>(column + count), ' ');
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(column + i)] = static_cast<char>(chars[i]);
    }
    void ScrollUp(int lines, std::uint8_t) override {
        // Rows leave at the top and empty ones are added below, so there are 25 again afterwards.
        // The cap matters for a scroll by more than 25 lines, which would otherwise erase past the
        // end of the vector; it clears the screen instead.
        rows_.erase(rows_.begin(), rows_.begin() + (lines < kRows ? lines : kRows));
        rows_.resize(kRows);
    }
    void Bell() override {}
    void Flush() override {}

    // The rows down to the last one that holds something, without trailing blanks.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        // Copied on purpose: the blanks are trimmed from the copy and the recorded row stays as
        // drawn.
        for (std::string row : rows_) {
            // For a row of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // whole row is erased and becomes empty.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

private:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    // All 25 rows exist from the start, because Draw indexes them without adding any.
    std::vector<std::string> rows_ = std::vector<std::string>(kRows);
};

// One file operation of the run, as the file layer's unchanging mode handed it over.
struct FileStep {
    FileEvent::Kind kind;
    std::string name;  // for appends and truncations, the name the file was opened by
    OpenMode mode;
    IoErrorCode code;
    std::string bytes;  // an append's
    // An append's: how many of its bytes complete the file's last entry, cut short by a killed
    // run, and the entries a node reads in the rest.
    std::uint32_t repair = 0;
    std::vector<std::string> entries;
    bool linkRefused = false;  // the open refuses a link at the name
};

// Where a failed open refused a link at the name: what it is, where it points and that a run
// refuses it; empty where the open follows links, or the name is none.
std::string LinkWords(const FileStep& step) {
    bool isLink = false;
    CountedString target;
    if (step.code == kIoOk || !step.linkRefused || LinkAt(Text(step.name), isLink, target) != kIoOk || !isLink) return "";
    return "a symbolic link to " + (target.length > 0 ? Shown(target.View()) : std::string("a name the system does not tell")) +
           ", which a run refuses: it follows no link at a name it writes";
}

std::string LinkTodo(std::string_view name) {
    return "put the file itself at " + Shown(name) + " in place of the link (a link in the directories in front of "
           "it is followed)";
}

// What Watch gathers, in the order of the run. That order matters: FailedLast looks at the last
// step and ShowSettings at the first.
struct Trace {
    std::vector<FileStep> steps;
    std::map<std::intptr_t, std::string> names;  // open handles and their names
};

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

// What the run did, and what it would have changed.
struct RunRecord {
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    ScreenRecorder screen;
    Ending ending;
    Trace trace;
    std::vector<int> occupied;  // the node table's occupied nodes, as it stands after the run
    std::uint32_t records = 0;
    bool partialRecord = false;
    // With no answer waiting: the steps a run takes with one block as the form makes it.
    bool sampled = false;
    Trace sample;
    Ending sampleEnding;
    CountedString sampleLine;
    NodeSet samplePassedOver;
};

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
    NodeTable& table = run.state->NodeTableFile;
    if (table.file.open) {
        if (SeekRecord(table.file, 0) == kIoOk && ReadRecords(table.file, table.records, kMaxNodes, run.records) == kIoOk) {
            const std::uint32_t size = table.file.recordSize;
            run.partialRecord = table.file.position != run.records * size;
            for (std::uint32_t i = 0; i < run.records; ++i) {
                if (NodeUser(table.records + i * size) != 0) run.occupied.push_back(static_cast<int>(i + 1));
            }
        }
    }
    if (run.state->AnswerFile.file.state == TextFile::State::Reading) CloseFile(run.state->AnswerFile.file);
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
                         state.BroadcastMessage.length == 0 && state.NodeTableFile.file.open &&
                         !(state.AnswerFile.file.opened == FileIdentity{}) && state.AnswerFile.file.opened.size == 0;
    if (!waiting) return;
    AnswerBlock block;
    block.first = Text("User: Sample User");
    JoinWhole(block.fourth, {prompt, "Hello from the check"});
    block.lines = 4;
    const Answers answers = AnswersOf(block);
    run.sampleLine = ComposeBroadcast(answers.SenderText, state.ConfiguredPhrase, answers.MessageText);
    const BbsLayout& layout = *state.BbsConfig.layout;
    const MessageFiles messages{ResolveDirectory(state.Drives, MessageDirectory(state.BbsConfig)), layout.messagePrefix,
                                layout.messageSuffix};
    LeaveFilesUnchanged(Watch, &run.sample);
    // As the run sends a first line: the reset made sure of, the delivery, and the reset unless no
    // occupied node took the line.
    run.sampleEnding = CheckResettable(state.AnswerFile);
    if (!run.sampleEnding) {
        const DeliveryOutcome delivered =
            DeliverToOccupiedNodes(messages, state.NodeTableFile, run.sampleLine, &run.samplePassedOver);
        run.sampleEnding = SampleDeliveryEnding(delivered);
        const bool kept = delivered.served == 0 && delivered.passed > 0;
        if (!run.sampleEnding && !kept) run.sampleEnding = ResetAnswerFile(state.AnswerFile);
    }
    if (!run.sampleEnding) run.sampleEnding = PlainEnd();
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
        next += 1u + piece[next - at];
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
        for (std::size_t at = step.repair; at < step.bytes.size();) {
            const std::size_t length = static_cast<unsigned char>(step.bytes[at]);
            step.entries.push_back(step.bytes.substr(at + 1, length));
            at += 1 + length;
        }
    }
}

void CloseWhatTheRunKeeps(RunRecord& run) {
    if (run.state->NodeTableFile.file.open) CloseFile(run.state->NodeTableFile.file);
}

// ---- What the run read, told -----------------------------------------------------------------

// What the report has found so far, from one part to the next.
struct Findings {
    // Keeps a reference to the text and a view of the word; both belong to the caller and must
    // last as long as the findings.
    Findings(std::string& text, bool colour, std::string_view runWord) : out{text, colour}, word(runWord) {}

    Writer out;
    std::string_view word;
    RunRecord run;
    HostDirectory answerDirectory;
    HostDirectory nodeDirectory;
    MessageFiles messages;
    int answered = 0;  // blocks that hold an answer
    bool formAnswers = false;
    std::string prompt = "Enter: ";  // the form's first question's, as the BBS writes it in a block
};

// The whole file as it is, at most 1 MiB of it; false where it cannot be read.
bool RawBytes(const CountedString& name, std::string& bytes) {
    // Opened with a record size of 1, so that the counts given to and returned by ReadRecords are
    // bytes.
    RecordFile file;
    if (OpenRecordFile(file, name, 1, kReadOnlyDenyNone) != kIoOk) return false;
    char chunk[4096];
    std::uint32_t got = 0;
    // The limit is tested before each read: 256 full chunks of 4096 bytes make exactly 1 MiB and
    // end the loop. An error in the middle also ends it, and the bytes read up to there are still
    // returned as a success.
    while (bytes.size() < (1u << 20) && ReadRecords(file, chunk, sizeof chunk, got) == kIoOk && got > 0) {
        bytes.append(chunk, got);
    }
    CloseFile(file);
    return true;
}

// The traps of text files: line ends of LF alone where only CR ends a line, and lines longer than
// the 255 characters kept.
void CheckLineEnds(Writer& out, std::string_view what, const CountedString& name, bool lineFeedEnds) {
    std::string bytes;
    if (!RawBytes(name, bytes)) return;
    std::size_t line = 0;
    bool lfAlone = false;
    bool longLine = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r') && !lineFeedEnds) lfAlone = true;
        if (bytes[i] == '\r' || bytes[i] == '\x1a' || (bytes[i] == '\n' && lineFeedEnds)) {
            line = 0;
        } else if (++line == 256) {
            longLine = true;
        }
    }
    if (lfAlone) {
        out.Warn(std::string(what) + " has line ends of LF alone; yellix ends a line only at CR, so an LF "
                 "stays inside the line (write the file with CR LF line ends)");
    }
    if (longLine) out.Warn(std::string(what) + " has a line longer than 255 characters: it is cut there");
}

// An empty directory stands for the current one, which has to be written "." both to be listed and
// to be shown.
std::string_view ParentOf(std::string_view parent) { return parent.empty() ? "." : parent; }

// Where a name is missing as written, the same name in another letter case, if the directory has
// one. Not where names are blind to letter case: a mapped directory, or a system that opens DOS
// paths itself.
bool CheckLetterCase(Writer& out, std::string_view directory, std::string_view name) {
    if (OpensDosPaths()) return false;
    CountedString found;
    bool present = false;
    // A name found in exactly the letter case asked for is no reason for a warning; the trouble in
    // that case lies elsewhere.
    if (FindNameIgnoringCase(Text(ParentOf(directory)), name, found, present) == kIoOk && present &&
        found.View() != name) {
        out.Warn("there is " + Shown(found.View()) + " but no " + Shown(name) + " in " + Shown(ParentOf(directory)) +
                 ": names are matched as written here (a drive mapping matches them as DOS does)");
        // Tells the caller that the cause has been named: CheckDirectoryParts then leaves out its
        // own line, and PlainStop gives advice that fits a wrong letter case.
        return true;
    }
    return false;
}

bool Listable(std::string_view directory) {
    // Only the result code of the listing counts and the callback ignores the entries. A directory
    // that exists but may not be read therefore gives false too.
    return ListDirectory(Text(ParentOf(directory)), [](void*, std::string_view, EntryKind) { return false; }, nullptr) == kIoOk;
}

// A directory used as stored that is not there: which part of it is missing, and whether it is
// there in another letter case.
void CheckDirectoryParts(Writer& out, std::string_view what, std::string_view path) {
    if (path.empty() || Listable(path)) return;
    // An absolute path starts behind its slash with "/" as the parent; a relative one starts with
    // an empty parent, which stands for the current directory. For "/bbs/msgs/" the parts tried
    // are "/bbs" and then "/bbs/msgs".
    std::size_t at = path.front() == '/' ? 1 : 0;
    std::string parent(path.substr(0, at));
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string part(path.substr(at, end - at));
        const std::string here = parent + part;
        // An empty part comes from a doubled slash and names nothing, so it is passed over. The
        // first part that cannot be listed ends the search, as nothing below it can be reached
        // either.
        if (!part.empty() && !Listable(here)) {
            if (!CheckLetterCase(out, parent, part)) {
                out.Item(std::string(what) + ": there is no directory " + Shown(part) + " in " + Shown(ParentOf(parent)));
            }
            return;
        }
        parent = here + "/";
        at = end + 1;
    }
}

// Why a stored path cannot be reached through the drive mappings, and what to do about it.
struct Unreached {
    std::string why;
    std::string todo;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The stored path's drive part ("C:", "\", "C:\", or nothing) is resolved by the run's own code;
// then the path cut at each separator after it, up to the first part that no directory matches.
Unreached WhyUnreachable(const DriveMap& drives, const CountedString& stored) {
    const std::string_view path = stored.View();
    const char first = static_cast<char>(path.empty() ? 0 : path[0] & ~0x20);
    const bool hasDrive = path.size() >= 2 && path[1] == ':' && first >= 'A' && first <= 'Z';
    const std::string mendPath = "mend the path in RENEGADE.DAT (the BBS's configuration program sets it)";
    if (path.find(':', hasDrive ? 2 : 0) != std::string_view::npos) {
        return {"a name in it holds a ':', which no DOS name may hold", mendPath};
    }
    std::size_t from = hasDrive ? 2 : 0;
    const bool rooted = from < path.size() && IsSeparator(path[from]);
    if (rooted) ++from;
    const std::string letter(1, first);
    std::string drive;  // the drive it is on, where it names one
    if (hasDrive) {
        const DriveMapping* mapping = nullptr;
        for (int i = 0; i < drives.count; ++i) {
            if (drives.drives[i].letter == first) mapping = &drives.drives[i];
        }
        if (mapping == nullptr) {
            return {"it is on drive " + letter + ":, which no \"drive\" line of yellix.cfg maps",
                    "add a line \"drive " + letter + ": DIRECTORY\" to yellix.cfg, DIRECTORY the host directory that the "
                    "BBS's drive " + letter + ": stands for"};
        }
        const std::string host = mapping->root.length ? std::string(mapping->root.View()) : "/";
        drive = " on drive " + letter + ": (" + Shown(host) + ")";
        if (!Listable(host)) {
            return {"drive " + letter + ": (" + Shown(host) + ") cannot be listed" +
                        (HasControlByte(host) ? ": its \"drive\" line holds a control byte" : ""),
                    "mend the \"drive " + letter + ":\" line of yellix.cfg: it must name a directory the door's user can list"};
        }
    }
    const HostDirectory base = ResolveDirectory(drives, Text(path.substr(0, from)));
    if (!base.resolved) {
        return {"yellix runs in a directory on no mapped drive, so a path without a drive letter has no drive to be on",
                "start yellix in the BBS's main directory, on a mapped drive, or give the path a drive letter"};
    }
    std::string reached(base.path.View());
    for (std::size_t at = from; at < path.size(); ++at) {
        if (!IsSeparator(path[at])) continue;
        // Up to and with the separator: what stands after the last one only starts the names.
        const HostDirectory partial = ResolveDirectory(drives, Text(path.substr(0, at + 1)));
        const std::string part(path.substr(from, at - from));
        if (!partial.resolved && part == "..") {
            return {"yellix runs in a directory on no mapped drive, so a path without a drive letter has no drive to "
                    "climb \"..\" in", "start yellix in the BBS's main directory, on a mapped drive, or give the path a drive letter"};
        }
        if (!partial.resolved) {
            return {"there is no " + Shown(part) + " in " + Shown(ParentOf(reached)) + drive +
                        ", in any letter case, or it cannot be listed",
                    "create the directory " + Shown(part) + " in " + Shown(ParentOf(reached)) + " (or let the door's user "
                    "list it), or " + mendPath};
        }
        reached = std::string(partial.path.View());
        from = at + 1;
    }
    return {"the path on the host is too long", mendPath};
}

// A colon in second place or a backslash anywhere is enough; a path written with slashes and
// without a drive is taken as one of the host.
bool LooksLikeDosPath(const CountedString& path) {
    const std::string_view s = path.View();
    return (s.size() >= 2 && s[1] == ':') || s.find('\\') != std::string_view::npos;
}

void ShowDirectory(Findings& f, std::string_view what, const CountedString& stored, const HostDirectory& host) {
    const DriveMap& drives = f.run.state->Drives;
    std::string line = std::string(what) + ": stored as " + Shown(stored.View());
    if (!host.resolved) {
        f.out.Item(line + ", which cannot be reached: " + WhyUnreachable(drives, stored).why);
    } else {
        f.out.Item(line + (host.mapped ? ", opened as " + Shown(std::string(host.path.View()) + std::string(host.stem.View())) +
                                             " (drive mapping)"
                                       : ""));
    }
    if (drives.count == 0 && LooksLikeDosPath(stored) && !OpensDosPaths()) {
        f.out.Warn(std::string(what) + " is a DOS path; this system cannot open it as stored: tie its drive to a "
                   "directory with a \"drive\" line in yellix.cfg");
    }
    if (stored.length > 0 && stored.text[stored.length - 1] != '/' && stored.text[stored.length - 1] != '\\') {
        f.out.Warn(std::string(what) + " does not end with a directory separator: file names are put straight "
                   "behind it");
    }
    if (host.resolved && !host.mapped && !OpensDosPaths()) {
        const std::string_view path = host.path.View();
        const std::size_t slash = path.rfind('/');
        CheckDirectoryParts(f.out, what, slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
    }
}

const char* FamilyText(const BbsLayout& layout) {
    // Has no default case; a family not listed here ends up with the empty text below.
    switch (layout.family) {
        case ReleaseFamily::A: return "A, the releases before the Y2K fix";
        case ReleaseFamily::B: return "B, the Y2K releases";
        case ReleaseFamily::C: return "C, release 1.19 and later";
    }
    return "";
}

// The first three sizes must match exactly, while the newest family is open upwards. A size
// outside this list makes ShowConfiguration warn that the layout was assumed.
bool KnownSize(std::uint64_t size) { return size == 9471 || size == 9473 || size == 9499 || size >= kLargestConfigRecord; }

std::string FamilyWhy(std::uint64_t size) {
    const std::string bytes = Number(size) + " bytes";
    if (size == 9473 || size == 9499) return bytes + " (9473 or 9499 bytes)";
    // The number in the text is written out and does not follow the constant, so a change of
    // kLargestConfigRecord has to be made here, and in the warning of ShowConfiguration, as well.
    if (size >= kLargestConfigRecord) return bytes + " (11392 bytes or more)";
    return bytes;
}

// A drive named on two lines: the later line replaces the earlier one, as the run reads them.
void CheckDriveLines(Writer& out) {
    TextFile file;
    if (OpenTextForReading(file, Text("yellix.cfg")) != kIoOk) return;
    int lineOf[26] = {};
    for (int line = 1;; ++line) {
        bool atEnd = false;
        CountedString text;
        if (AtEndOfText(file, atEnd) != kIoOk || atEnd || ReadLine(file, text) != kIoOk) break;
        DriveMap one;
        if (line == 1 || !ReadDriveLine(text.View(), one)) continue;
        const int letter = one.drives[0].letter - 'A';
        if (lineOf[letter] != 0) {
            out.Warn("another line for drive " + std::string(1, one.drives[0].letter) + ": (line " + Number(static_cast<std::uint64_t>(line)) +
                     ") replaces the one on line " + Number(static_cast<std::uint64_t>(lineOf[letter])) + ": the later line is the one used");
        }
        lineOf[letter] = line;
    }
    CloseFile(file);
}

void ShowSettings(Findings& f) {
    f.out.Line("");
    f.out.Line("Settings, yellix.cfg:");
    const RunState& state = *f.run.state;
    const Ending& e = f.run.ending;
    if (e.kind == Ending::Kind::Report && (e.site == CheckSite::SettingsOpen || e.site == CheckSite::SettingsRead ||
                                           e.site == CheckSite::SettingsAtEnd || e.site == CheckSite::SettingsReadFurther ||
                                           e.site == CheckSite::SettingsClose)) {
        f.out.Item("cannot be read (" + Code(e.status) + ")");
        CheckLetterCase(f.out, "", "yellix.cfg");
        return;
    }
    const auto& steps = f.run.trace.steps;
    if (steps.empty() || steps.front().name != "yellix.cfg") {
        f.out.Item("not read: the run ends before");
        return;
    }
    f.out.Item("phrase: " + Shown(state.ConfiguredPhrase.View()));
    if (state.ConfiguredPhrase.length == 0) {
        f.out.Warn("the phrase, the first line of yellix.cfg, is empty: nothing stands between the sender's name and the "
                   "program's in the lines sent");
    }
    if (state.ConfiguredPhrase.View().substr(0, 3) == "\xEF\xBB\xBF") {
        f.out.Warn("yellix.cfg starts with a UTF-8 byte order mark (<0xEF><0xBB><0xBF>): those bytes are part of the "
                   "phrase and go into every line sent; save the file without it");
    }
    for (int i = 0; i < state.Drives.count; ++i) {
        const DriveMapping& drive = state.Drives.drives[i];
        const std::string root(drive.root.length ? drive.root.View() : "/");
        f.out.Item("drive " + std::string(1, drive.letter) + ": is " + Shown(root));
        if (HasControlByte(root)) {
            f.out.Warn("the \"drive " + std::string(1, drive.letter) + ":\" line holds a control byte, kept in the "
                       "directory's name");
        }
    }
    CheckDriveLines(f.out);
    CheckLineEnds(f.out, "yellix.cfg", Text("yellix.cfg"), true);
}

void ShowConfiguration(Findings& f) {
    const RunState& state = *f.run.state;
    // Without a layout the run did not get as far as a loaded RENEGADE.DAT. This part and those on
    // nodes and form are left out, and PlainStop gives the reason instead.
    if (state.BbsConfig.layout == nullptr) return;
    f.out.Line("");
    f.out.Line("Configuration, RENEGADE.DAT:");
    const BbsLayout& layout = *state.BbsConfig.layout;
    const std::uint64_t size = state.BbsConfig.fileSize;
    f.out.Item(std::string("release family ") + FamilyText(layout) + ": the file is " + FamilyWhy(size));
    if (!KnownSize(size)) {
        f.out.Warn("no known release writes a RENEGADE.DAT of " + Number(size) + " bytes (9471: before the Y2K fix; "
                   "9473 or 9499: the Y2K releases; 11392 or more: 1.19 and later): the door assumes family A's "
                   "layout, answer directory at byte 41, node directory at byte 5908, 198-byte node records");
    }
    if (layout.family == ReleaseFamily::C) {
        f.out.Item("version text (written by installers only): " + Shown(VersionText(state.BbsConfig).View()));
    }
    const CountedString answers = AnswerDirectory(state.BbsConfig);
    const CountedString nodes = NodeDirectory(state.BbsConfig);
    const CountedString messages = MessageDirectory(state.BbsConfig);
    // Resolved again from the stored paths and the run's own drive map, so that the later parts
    // can tell which directory could not be reached; the run itself shows little or nothing about
    // that.
    f.answerDirectory = ResolveDirectory(state.Drives, answers);
    f.nodeDirectory = ResolveDirectory(state.Drives, nodes);
    f.messages = {ResolveDirectory(state.Drives, messages), layout.messagePrefix, layout.messageSuffix};
    ShowDirectory(f, "answer directory", answers, f.answerDirectory);
    const bool later = layout.family == ReleaseFamily::C;
    ShowDirectory(f, later ? "data directory (node table)" : "node directory (node table, message files)", nodes, f.nodeDirectory);
    // The earlier families keep the message files in the node directory, which is already shown
    // above; the latest one has a separate directory for them.
    if (later) ShowDirectory(f, "temp directory (message files)", messages, f.messages.directory);
}

void ShowNodes(Findings& f) {
    const RunRecord& run = f.run;
    CountedString tableName;
    if (run.state->BbsConfig.layout == nullptr || !HostFileName(f.nodeDirectory, "MULTNODE.DAT", tableName)) return;
    f.out.Line("");
    f.out.Line("Node table, " + Shown(tableName.View()) + ":");
    const std::uint32_t size = run.state->BbsConfig.layout->nodeRecordSize;
    // The record size is set when the run opens the table, so 0 means that it was never opened.
    // The table has been closed since, and this test and the size below rely on the close leaving
    // these fields as they were.
    if (run.state->NodeTableFile.file.recordSize == 0) {
        f.out.Item("not opened by the run (see below)");
        CheckLetterCase(f.out, f.nodeDirectory.path.View(), "MULTNODE.DAT");
        return;
    }
    // The file may hold more than a run looks at: with records of 198 bytes, 255 nodes take 50490
    // bytes, and a larger table gets the remark.
    f.out.Item(Number(run.records) + " records of " + Number(size) + " bytes" +
               (run.state->NodeTableFile.file.opened.size > kMaxNodes * size ? " (only the first 255 are nodes)" : ""));
    if (run.partialRecord) f.out.Warn("the last record is partial: a run serves the whole ones, then ends with a report");
    if (run.occupied.empty()) {
        f.out.Item("no node is occupied: a run sends the lines to nobody, and still empties the answer file");
    } else {
        f.out.Item("occupied: node" + std::string(run.occupied.size() == 1 ? " " : "s ") + NodeList(run.occupied));
    }
}

// ---- The BBS's form for the word -------------------------------------------------------------

// The first line of the form that the BBS writes into a block: every line but a ';' command and
// a ':' label, plain text as it stands, "text*" as the text and the answer behind it; ";A" asks
// the question behind it the same way.
struct FormLine {
    bool found = false;     // the form writes any line at all
    bool question = false;  // an answer follows the prompt
    std::string line;       // as it stands in the form
    std::string prompt;     // what stands in front of the answer
    // Later questions with no prompt, "line N, "..."": the BBS writes such an answer alone on its
    // line, where "User: " at its start begins a block of its own.
    std::vector<std::string> bare;
};

// A question of the form with nothing in front of the answer: "*" or ";A" alone.
bool BareQuestion(std::string_view line) {
    return line == "*" || (line.size() == 2 && line[0] == ';' && (line[1] == 'A' || line[1] == 'a'));
}

FormLine FirstWrittenLine(const CountedString& name) {
    FormLine first;
    TextFile file;
    if (OpenTextForReading(file, name) != kIoOk) return first;
    int number = 0;
    for (;;) {
        bool atEnd = false;
        if (AtEndOfText(file, atEnd) != kIoOk || atEnd) break;
        CountedString text;
        if (ReadLine(file, text) != kIoOk) break;
        const std::string line(text.View());
        ++number;
        if (first.found) {
            if (BareQuestion(line)) first.bare.push_back("line " + Number(static_cast<std::uint64_t>(number)) + ", " + Shown(line));
            continue;
        }
        if (!line.empty() && line[0] == ':') continue;
        if (!line.empty() && line[0] == ';') {
            if (line.size() < 2 || (line[1] != 'A' && line[1] != 'a')) continue;
            first = {true, true, line, line.substr(2), {}};
            continue;
        }
        first = {true, !line.empty() && line.back() == '*', line, "", {}};
        if (first.question) first.prompt = line.substr(0, line.size() - 1);
    }
    CloseFile(file);
    return first;
}

void ShowForm(Findings& f) {
    if (f.run.state->BbsConfig.layout == nullptr) return;
    const std::string base = "YLLIX" + std::string(f.word);
    f.out.Line("");
    f.out.Line("Form, " + base + ".INF (.INA for ANSI callers, .INV for Avatar callers, where they exist):");
    if (!f.answerDirectory.resolved) {
        f.out.Warn("the answer directory cannot be reached, and with it no form: a run sends nothing");
        return;
    }
    // The BBS is a DOS program: it finds the forms whatever their letter case.
    bool any = false;
    bool good = true;
    for (const char* suffix : {".INF", ".INA", ".INV"}) {
        CountedString found;
        bool present = false;
        const std::string wanted = base + suffix;
        if (FindNameIgnoringCase(Text(ParentOf(f.answerDirectory.path.View())), wanted, found, present) != kIoOk || !present) {
            continue;
        }
        const bool firstForm = !any;
        any = true;
        CountedString name;
        JoinWhole(name, {f.answerDirectory.path.View(), found.View()});
        const FormLine first = FirstWrittenLine(name);
        const std::string where = Shown(name.View()) + ": ";
        if (!first.found) {
            f.out.Warn(where + "writes no line into the block: its fourth line is empty, and nothing is ever sent");
            good = false;
        } else if (first.line.empty()) {
            f.out.Warn(where + "its first line is empty; the BBS writes it as the block's fourth line, which the door "
                       "passes over: nothing is ever sent (put the question first)");
            good = false;
        } else if (!first.question) {
            f.out.Warn(where + "its first line " + Shown(first.line) + " is no question; the BBS writes it as the block's "
                       "fourth line, the door sends it with its first 7 characters cut, and the answer is lost (put the "
                       "question first)");
            good = false;
        } else if (first.prompt.size() != 7) {
            f.out.Warn(where + "the question " + Shown(first.line) + " has a prompt of " + Number(first.prompt.size()) +
                       " characters; the door cuts 7 from the block's fourth line, so it sends " +
                       (first.prompt.size() > 7 ? "a piece of the prompt with the answer" : "the answer without its start") +
                       " (make the prompt 7 characters, as \"Enter: \")");
            good = false;
        } else {
            f.out.Item(where + "the question " + Shown(first.line) + " comes first: the door sends the answer behind its "
                       "7-character prompt");
        }
        if (first.question && firstForm) f.prompt = first.prompt;
        for (const std::string& bare : first.bare) {
            f.out.Warn(where + "its " + bare + ", is a question without a prompt: the BBS writes the user's answer alone on "
                       "its line, and an answer that starts with \"User: \" starts a block of its own, which the door sends "
                       "under the name it gives (give the question a prompt)");
        }
    }
    if (!any) {
        f.out.Warn("there is no " + base + ".INF, .INA or .INV in " + Shown(ParentOf(f.answerDirectory.path.View())) +
                   ": the BBS has no form for the word, no user answers, and a run sends nothing");
        good = false;
    }
    f.formAnswers = good;
}

// ---- The answer file -------------------------------------------------------------------------

void ShowBlock(Findings& f, int number, const AnswerBlock& block) {
    const std::string where = "block " + Number(static_cast<std::uint64_t>(number)) + " (" +
                              Number(static_cast<std::uint64_t>(block.lines)) + " lines, " + Shown(block.first.View()) + ")";
    // The same test by which NextAnswers passes over a block, so the report and the run agree on
    // which blocks are sent.
    if (!HoldsAnswer(block)) {
        f.out.Item(where + ": no answer on its fourth line; passed over");
        // More than four lines with an empty fourth one point to the form itself and not to a user
        // who left it unanswered, so this gets a warning of its own.
        if (block.lines > 4) {
            f.out.Warn("its fourth line is empty but the form goes on: the form's first line must be the question, "
                       "or nothing is ever sent");
        }
        return;
    }
    const Answers answers = AnswersOf(block);
    // Composed by the functions that the run uses, from the phrase it read, so the text shown is
    // what the nodes would receive, cuts included.
    const CountedString line = ComposeBroadcast(answers.SenderText, f.run.state->ConfiguredPhrase, answers.MessageText);
    ++f.answered;
    f.out.Item(where + ": the line of " + Number(line.length) + " bytes:");
    f.out.Item("  " + Shown(line.View()));
    // The line's own bytes, and what the texts add to them, uncut.
    const std::size_t whole = ComposeBroadcast({}, {}, {}).length + DisarmUserText(answers.SenderText).length +
                              f.run.state->ConfiguredPhrase.length + DisarmUserText(answers.MessageText).length;
    if (whole > static_cast<std::size_t>(kMaxLength)) f.out.Warn("the line is longer than 255 characters and loses its end");
}

void ShowAnswers(Findings& f) {
    const AnswerReader& ran = f.run.state->AnswerFile;
    if (ran.file.opened == FileIdentity{}) return;  // the run did not open it
    f.out.Line("");
    f.out.Line("Answer file, " + Shown(ran.name.View()) + ":");
    AnswerReader reader;
    reader.name = ran.name;
    if (OpenTextForReading(reader.file, reader.name) != kIoOk) return;
    if (reader.file.opened.size == 0) {
        CloseFile(reader.file);
        f.out.Item("empty: no user has answered yet");
        return;
    }
    f.out.Item(Number(reader.file.opened.size) + " bytes");
    CheckLineEnds(f.out, "the answer file", reader.name, false);
    for (int number = 1; !reader.started || reader.more; ++number) {
        AnswerBlock block;
        if (ReadAnswerBlock(reader, block)) break;
        ShowBlock(f, number, block);
    }
    if (reader.file.state == TextFile::State::Reading) CloseFile(reader.file);
    if (f.answered == 0) f.out.Item("no block holds an answer: a run sends nothing and leaves the file as it is");
}

// ---- What the run would do, and the verdict --------------------------------------------------

std::string Access(OpenMode mode) {
    // The access part of the mode is compared by value; what is neither 0 nor 1 is taken as
    // reading and writing.
    switch (mode & kAccessMask) {
        case 0: return "for reading";
        case 1: return "for writing";
        default: return "for reading and writing";
    }
}

void ShowStepList(Findings& f, const Trace& trace) {
    for (const FileStep& step : trace.steps) {
        const std::string link = LinkWords(step);
        const std::string failed = step.code == kIoOk ? "" : ": fails (" + Code(step.code) + ")" + (link.empty() ? "" : ": " + link);
        switch (step.kind) {
            case FileEvent::Kind::Open: f.out.Item("opens " + Shown(step.name) + " " + Access(step.mode) + failed); break;
            case FileEvent::Kind::Create:
                f.out.Item("creates " + Shown(step.name) + ", which is absent" +
                           (step.code == kIoOk ? " (its directory lets it)" : failed));
                break;
            case FileEvent::Kind::Append:
                if (step.repair > 0) {
                    f.out.Item("completes the last entry of " + Shown(step.name) + ", which a killed run left cut short, with " +
                               Number(step.repair) + (step.repair == 1 ? " byte" : " bytes") + ", in the same write as:");
                }
                f.out.Item("appends " + Number(step.bytes.size() - step.repair) + " bytes to " + Shown(step.name));
                break;
            case FileEvent::Kind::Truncate: f.out.Item("empties " + Shown(step.name)); break;
            case FileEvent::Kind::Erase: f.out.Item("deletes " + Shown(step.name) + failed); break;
        }
    }
}

void ShowSteps(Findings& f) {
    f.out.Line("");
    f.out.Line("What a run would do (nothing of it is done here):");
    ShowStepList(f, f.run.trace);
    if (f.run.sampled) {
        f.out.Line("");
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

// The last open or creation of the run that failed, if its last file step is one.
const FileStep* FailedLast(const Trace& trace) {
    if (trace.steps.empty()) return nullptr;
    const FileStep& last = trace.steps.back();
    const bool opening = last.kind == FileEvent::Kind::Open || last.kind == FileEvent::Kind::Create;
    // Points into the trace, so it holds as long as no step is added; all steps are in before the
    // report starts. A last step of another kind gives null, and so does one that succeeded.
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

// An empty step means that no stop was recognised; ShowVerdict then looks for another explanation.
struct Stop {
    std::string step;  // where the run ends
    std::string what;  // what it shows, or why it ends there
    std::string todo;  // what to do about it
};

// What failed at the open or creation, or the cause given where no file step failed.
std::string FailureOf(const FileStep* failed, std::string_view whole) {
    if (failed == nullptr) return std::string(whole);
    const std::string link = LinkWords(*failed);
    if (!link.empty()) return Shown(failed->name) + " is " + link + " (" + Code(failed->code) + ")";
    return Shown(failed->name) + (failed->kind == FileEvent::Kind::Create ? " cannot be created (" : " cannot be opened " +
                                  Access(failed->mode) + " (") + Code(failed->code) + ")";
}

// The answer file's name as the run used it, and that of the memory of what was sent beside it.
std::string AnswerName(const RunRecord& run) { return std::string(run.state->AnswerFile.name.View()); }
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

constexpr std::string_view kKeptLine = "No node took the answers: the answer file is kept.";

std::string_view DirectoryOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

std::string AccessWords(OpenMode mode) {
    switch (mode & kAccessMask) {
        case 0: return "read";
        case 1: return "write";
        default: return "read and write";
    }
}

// What to do about a file the run could not open or create, from the cause its failure names;
// missing: what to do where the file itself is missing from a directory that is there.
std::string CauseTodo(const FileStep& failed, std::string_view missing) {
    if (!LinkWords(failed).empty()) return LinkTodo(failed.name);
    const std::string name = Shown(failed.name);
    const std::string directory = Shown(ParentOf(DirectoryOf(failed.name)));
    switch (CauseOf(failed.code)) {
        case FailureCause::Missing:
            if (failed.kind == FileEvent::Kind::Create || !Listable(DirectoryOf(failed.name))) {
                return "create the directory " + directory + " (or mend the path that leads to it)";
            }
            return std::string(missing);
        case FailureCause::Permission:
            return failed.kind == FileEvent::Kind::Create ? "let the door's user create files in " + directory
                                                          : "let the door's user " + AccessWords(failed.mode) + " " + name;
        case FailureCause::Loop:
            return name + " is a symbolic link that leads round in a loop, or a link on its path is: make the link lead to "
                   "the file or its directory, or put them there themselves";
        case FailureCause::NotRegular:
            return "what stands at " + name + " is no regular file (a directory, a FIFO or a device): put the file itself "
                   "there, under that name";
        case FailureCause::NotDirectory:
            return "a part of the path to " + name + " is a file, not a directory: mend the path";
        case FailureCause::DiskFull: return "free space on the disk of " + name;
        case FailureCause::Other: break;
    }
    return "check the disk, and that the door's user may " + AccessWords(failed.mode) + " " + name;
}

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
            if (SentEntries(f.run, f.run.sampled ? f.run.sample : f.run.trace).empty()) {
                return {"emptying the answer file",
                        "the answer file can be neither written nor erased and created again (" + Code(e.status) +
                            "): nothing would be sent; before the first line " + report +
                            ", and the answer file stays as it is",
                        "let the door's user write the answer file " + Shown(AnswerName(f.run)) +
                            ", or add and remove files in its directory"};
            }
            [[fallthrough]];
        case CheckSite::AnswerReopen:
        case CheckSite::AnswerEmpty:
        case CheckSite::AnswerResetClose:
            return {"emptying the answer file",
                    "the answer file cannot be emptied (" + Code(e.status) + "): the lines are sent, then " + report +
                        ", and the next run sends them again",
                    "let the door's user write the answer file " + Shown(f.run.state->AnswerFile.name.View())};
        default:
            return {"reading the answer file", "the answer file cannot be read (" + Code(e.status) + "): " + report,
                    "check the disk and the answer file's permissions"};
    }
}

// A node passed over: its message file could be neither opened nor created. kept: every occupied
// node was passed over, so that the answers stay in the answer file.
Stop MessageStop(Findings& f, const Trace& trace, const std::string& fileName, bool kept = false) {
    const RunState& state = *f.run.state;
    const FileStep* failed = FailedOpening(trace, fileName);
    Stop stop{kept ? "appending to the message files: no occupied node can take the lines, so the answers stay in "
                     "the answer file, and the run after the mend sends them"
                   : "appending to a node's message file (the node is passed over, the others are served)",
              "it shows " + Shown("Unable to Modify " + fileName + "!!") + ": ", ""};
    const CountedString stored = MessageDirectory(state.BbsConfig);
    if (!f.messages.directory.resolved) {
        const Unreached why = WhyUnreachable(state.Drives, stored);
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

Stop PlainStop(Findings& f) {
    const RunState& state = *f.run.state;
    const FileStep* failed = FailedLast(f.run.trace);
    const std::vector<std::string> rows = f.run.screen.Rows();
    // Where no node took the lines, the last node named stands above the line that says so.
    const bool kept = !rows.empty() && rows.back() == kKeptLine;
    const std::string shown = rows.size() < (kept ? 2u : 1u) ? "" : rows[rows.size() - (kept ? 2 : 1)];
    if (shown.find("Please read the DOCS.") != std::string::npos) {
        return {"reading its command line", "it shows \"Doh not the right parameters\": the word must be one word, without blanks",
                "let the BBS's menu command start yellix with exactly one word"};
    }
    if (state.BbsConfig.layout == nullptr) {
        Stop stop{"opening RENEGADE.DAT", "it shows \"RENEGADE.DAT not found. Read the dam docs.\": " +
                  FailureOf(failed, "RENEGADE.DAT cannot be opened"), ""};
        const std::string_view missing = "start yellix in the BBS's main directory, where RENEGADE.DAT is";
        stop.todo = failed ? CauseTodo(*failed, missing) : std::string(missing);
        CheckLetterCase(f.out, "", "RENEGADE.DAT");
        return stop;
    }
    if (state.NodeTableFile.file.recordSize == 0) {
        const CountedString stored = NodeDirectory(state.BbsConfig);
        if (!f.nodeDirectory.resolved) {
            const Unreached why = WhyUnreachable(state.Drives, stored);
            return {"opening the node table", "it ends silently after its banner: the node directory " + Shown(stored.View()) +
                    " cannot be reached: " + why.why, why.todo};
        }
        const std::string_view missing = "the node directory in RENEGADE.DAT must hold MULTNODE.DAT";
        return {"opening the node table", "it ends silently after its banner: " + FailureOf(failed, "the node table's name is too long"),
                failed ? CauseTodo(*failed, missing) : "mend the node directory in RENEGADE.DAT"};
    }
    if (shown.find("Can't open .ASW file") != std::string::npos) {
        const CountedString stored = AnswerDirectory(state.BbsConfig);
        const std::string fileName = "YLLIX" + std::string(f.word) + ".ASW";
        Stop stop{"opening the answer file", "it shows \"Can't open .ASW file\": ", ""};
        if (!f.answerDirectory.resolved) {
            const Unreached why = WhyUnreachable(state.Drives, stored);
            stop.what += "the answer directory " + Shown(stored.View()) + " cannot be reached: " + why.why;
            stop.todo = why.todo;
        } else if (failed == nullptr) {
            stop.what += !WordFitsAName(f.word)
                             ? "the word holds a path separator or another character that no DOS or Windows name may "
                               "hold, and names no file of the answer directory"
                             : "the answer file's name is longer than 255 characters";
            stop.todo = "give the door the word that the BBS's form is named after";
        } else {
            stop.what += FailureOf(failed, "");
            const bool otherCase = CheckLetterCase(f.out, f.answerDirectory.path.View(), fileName);
            stop.todo = CauseTodo(*failed, otherCase ? "name the answer file as the door names it, or the word as the file is named"
                                                     : "the BBS never creates a missing answer file (its questionnaire writer "
                                                       "fails, and the answers are lost): create it empty");
        }
        return stop;
    }
    if (shown.find("Unable to Modify ") != std::string::npos) {
        const std::string line = shown.substr(shown.find("Unable to Modify ") + 17);
        return MessageStop(f, f.run.trace, line.substr(0, line.find("!!")), kept);
    }
    if (f.run.sampled) {
        for (int node = 1; node <= kMaxNodes; ++node) {
            if (!f.run.samplePassedOver.Has(static_cast<std::uint8_t>(node))) continue;
            return MessageStop(f, f.run.sample, std::string(f.messages.prefix) + Number(static_cast<std::uint64_t>(node)) +
                                                    std::string(f.messages.suffix));
        }
        return {"", "", ""};
    }
    if (state.BroadcastMessage.length == 0 && f.answered > 0 && EmptiesAnswers(f.run, f.run.trace)) {
        return {"reading the answer file",
                "every block with an answer was sent before (the memory beside the answer file, " +
                    Shown(MemoryNameOf(f.run)) + ", knows each): nothing is sent again, and the answer file is emptied",
                "nothing, unless a block must go out again: then erase " + Shown(MemoryNameOf(f.run))};
    }
    if (state.BroadcastMessage.length == 0) {
        return {"reading the answer file", "no block holds an answer: it ends silently and leaves the answer file as it is",
                "wait for a user to answer the form (see the form above)"};
    }
    return {"", "", ""};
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

void ShowVerdict(Findings& f, CheckReport& report) {
    f.out.Line("");
    const RunRecord& run = f.run;
    const Trace& trace = run.sampled ? run.sample : run.trace;
    const Ending& ending = run.sampled ? run.sampleEnding : run.ending;
    report.delivers = Delivers(run, trace, ending, run.sampled ? 1 : f.answered);
    report.formAnswers = f.formAnswers;
    const std::string notice = f.out.warnings ? " Read the warnings above." : "";
    if (report.delivers) {
        const auto& nodes = f.run.occupied;
        const std::size_t lines = SentEntries(run, trace).begin()->second.size();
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
        return;
    }
    if (f.run.ending.kind == Ending::Kind::Interrupted) {
        f.out.Line("The check was asked to end before the run's file work: no verdict.");
        return;
    }
    const Stop stop = ending.kind == Ending::Kind::Report ? ReportStop(f, ending) : PlainStop(f);
    if (!stop.step.empty()) {
        f.out.Line("A run would not deliver the answers: it ends at " + stop.step + ".");
        f.out.Item(stop.what);
        f.out.Item("to do: " + stop.todo);
    } else if (f.run.occupied.empty()) {
        f.out.Line("A run would send the lines to nobody, as no node is occupied, and still empty the answer file: "
                   "the answers would be lost.");
        f.out.Item("to do: run yellix-check again while a user is on line");
    } else {
        f.out.Line("A run would not deliver every line to every occupied node (see what it would do above).");
    }
    std::size_t appends = 0;
    for (const auto& [name, entries] : SentEntries(run, trace)) appends += entries.size();
    const bool emptied = EmptiesAnswers(run, trace);
    if (appends == 0) {
        f.out.Line((emptied ? "A run would send nothing, and still empty the answer file: the answers would be lost."
                            : "A run would send nothing.") + notice);
        return;
    }
    f.out.Line("A run would still append " + Number(appends) + (appends == 1 ? " entry" : " entries") + " to message files, and " +
               (emptied ? "empty" : "leave") + " the answer file." + notice);
}

}  // namespace

CheckReport CheckSetUp(std::string_view word, bool colour, std::string_view directory) {
    CheckReport report;
    Findings f(report.text, colour, word);
    f.out.Line("yellix-check " + std::string(kVersion) + ": what \"yellix " + std::string(word) + "\" would do in " +
               Shown(directory));
    TakeTheRun(f.run, word);
    ShowSettings(f);
    ShowConfiguration(f);
    ShowNodes(f);
    ShowForm(f);
    TakeTheStepsWithASample(f.run, f.prompt);
    ReadAppends(f.run.trace);
    ReadAppends(f.run.sample);
    CloseWhatTheRunKeeps(f.run);
    ShowAnswers(f);
    ShowSteps(f);
    ShowVerdict(f, report);
    AllowFileChanges();
    return report;
}
