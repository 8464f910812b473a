#include "app/check.h"

#include "app/answers.h"
#include "app/broadcast.h"
#include "app/ending.h"
#include "app/settings.h"
#include "bbs/config.h"
#include "bbs/nodes.h"

namespace {

// The report, line by line. Not the run path: this program may use the heap.
struct Writer {
    std::string& text;
    bool colour;
    int warnings = 0;

    void Line(std::string_view line) {
        text += line;
        text += '\n';
    }
    void Item(std::string_view line) { Line("  " + std::string(line)); }
    void Warn(std::string_view line) {
        ++warnings;
        Item(colour ? "\x1b[1;33mwarning:\x1b[0m " + std::string(line) : "warning: " + std::string(line));
    }
};

std::string Quoted(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(std::uint64_t n) { return std::string(DecimalText(static_cast<std::int64_t>(n)).View()); }

std::string Code(IoErrorCode code) { return "error " + std::string(DecimalText(code).View()); }

std::string ReportText(IoErrorCode code, CheckSite site) {
    const RuntimeErrorReport r = FormatRuntimeError(code, site);
    return "\"" + std::string(r.text, static_cast<std::size_t>(r.length - 2)) + "\"";
}

// The whole file as it is, at most 1 MiB of it; false where it cannot be read.
bool RawBytes(const CountedString& name, std::string& bytes) {
    RecordFile file;
    if (OpenRecordFile(file, name, 1, kReadOnlyDenyNone) != kIoOk) return false;
    char chunk[4096];
    std::uint32_t got = 0;
    while (bytes.size() < (1u << 20) && ReadRecords(file, chunk, sizeof chunk, got) == kIoOk && got > 0) {
        bytes.append(chunk, got);
    }
    CloseFile(file);
    return true;
}

// The traps of text files: line ends of LF alone, and lines longer than the 255 characters kept.
void CheckLineEnds(Writer& out, std::string_view what, const CountedString& name) {
    std::string bytes;
    if (!RawBytes(name, bytes)) return;
    std::size_t line = 0;
    bool lfAlone = false;
    bool longLine = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) lfAlone = true;
        if (bytes[i] == '\r' || bytes[i] == '\x1a') {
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

// Where a name is missing as written, the same name in another letter case, if the directory has one.
void CheckLetterCase(Writer& out, const HostDirectory& directory, std::string_view name) {
    if (directory.mapped || !directory.resolved) return;
    CountedString found;
    bool present = false;
    const CountedString where = directory.path.length == 0 ? Text(".") : directory.path;
    if (FindNameIgnoringCase(where, name, found, present) == kIoOk && present && found.View() != name) {
        out.Warn("there is " + Quoted(found.View()) + " but no " + Quoted(name) +
                 ": names are matched as written here (a drive mapping matches them as DOS does)");
    }
}

bool LooksLikeDosPath(const CountedString& path) {
    const std::string_view s = path.View();
    return (s.size() >= 2 && s[1] == ':') || s.find('\\') != std::string_view::npos;
}

void ShowDirectory(Writer& out, std::string_view what, const CountedString& stored, const HostDirectory& host,
                   const DriveMap& drives) {
    std::string line = std::string(what) + ": stored as " + Quoted(stored.View());
    if (!host.resolved) {
        out.Item(line + ", which no drive mapping reaches: nothing in it can be opened");
    } else {
        out.Item(line + ", opened as " + Quoted(std::string(host.path.View()) + std::string(host.stem.View())) + (host.mapped ? " (drive mapping)" : ""));
    }
    if (drives.count == 0 && LooksLikeDosPath(stored)) {
        out.Warn(std::string(what) + " is a DOS path; this system cannot open it as stored: tie its drive to a "
                 "directory with a \"drive\" line in yellix.cfg");
    }
    if (stored.length > 0 && stored.text[stored.length - 1] != '/' && stored.text[stored.length - 1] != '\\') {
        out.Warn(std::string(what) + " does not end with a directory separator: file names are put straight "
                 "behind it");
    }
}

const char* FamilyText(const BbsLayout& layout) {
    switch (layout.family) {
        case ReleaseFamily::A: return "A, the releases before the Y2K fix";
        case ReleaseFamily::B: return "B, the Y2K releases";
        case ReleaseFamily::C: return "C, release 1.19 and later";
    }
    return "";
}

std::string FamilyWhy(std::uint64_t size) {
    const std::string bytes = Number(size) + " bytes";
    if (size == 9473 || size == 9499) return bytes + " (9473 or 9499 bytes)";
    if (size >= 11392) return bytes + " (11392 bytes or more)";
    if (size == 9471) return bytes;
    return bytes + " (neither 9473, 9499 nor 11392 or more: read by the first releases' rules)";
}

// What the report has found so far, from one part to the next.
struct Findings {
    Findings(std::string& text, bool colour, std::string_view runWord) : out{text, colour}, word(runWord) {}

    Writer out;
    std::string_view word;
    bool going = true;  // nothing found yet that stops a run before it sends
    CountedString phrase;
    DriveMap drives;
    BbsConfigRecord config;
    HostDirectory answerDirectory;
    HostDirectory nodeDirectory;
    MessageFiles messages;
    int nodes = 0;         // occupied
    std::string occupied;  // their numbers
    int sending = 0;       // blocks that would be sent
};

void CheckSettings(Findings& f) {
    f.out.Line("");
    f.out.Line("Settings, yellix.cfg:");
    if (Ending e = ReadSettings(f.phrase, f.drives)) {
        f.out.Item("cannot be read (" + Code(e.status) + "): a run ends with " + ReportText(e.status, e.site));
        CheckLetterCase(f.out, HostDirectory{}, "yellix.cfg");
        f.going = false;
        return;
    }
    f.out.Item("phrase: " + Quoted(f.phrase.View()));
    for (int i = 0; i < f.drives.count; ++i) {
        const DriveMapping& drive = f.drives.drives[i];
        f.out.Item("drive " + std::string(1, drive.letter) + ": is " + Quoted(drive.root.length ? drive.root.View() : "/"));
    }
    CheckLineEnds(f.out, "yellix.cfg", Text("yellix.cfg"));
}

void CheckConfiguration(Findings& f) {
    f.out.Line("");
    f.out.Line("Configuration, RENEGADE.DAT:");
    const ConfigOutcome read = ReadBbsConfig(kReadWriteDenyNone, f.config);
    if (read.step == ConfigOutcome::Step::NotFound) {
        f.out.Item("cannot be opened for reading and writing: a run shows \"RENEGADE.DAT not found. Read the dam docs.\"");
        CheckLetterCase(f.out, HostDirectory{}, "RENEGADE.DAT");
        f.going = false;
        return;
    }
    if (read.step != ConfigOutcome::Step::Done) {
        const CheckSite site = read.step == ConfigOutcome::Step::Read ? CheckSite::ConfigRead : CheckSite::ConfigClose;
        f.out.Item("cannot be read whole (" + Code(read.code) + "): a run ends with " + ReportText(read.code, site));
        f.going = false;
        return;
    }
    const BbsLayout& layout = *f.config.layout;
    f.out.Item(std::string("release family ") + FamilyText(layout) + ": the file is " + FamilyWhy(f.config.fileSize));
    if (layout.family == ReleaseFamily::C) {
        f.out.Item("version text (written by installers only): " + Quoted(VersionText(f.config).View()));
    }
    const CountedString answers = AnswerDirectory(f.config);
    const CountedString nodes = NodeDirectory(f.config);
    const CountedString messages = MessageDirectory(f.config);
    f.answerDirectory = ResolveDirectory(f.drives, answers);
    f.nodeDirectory = ResolveDirectory(f.drives, nodes);
    f.messages = {ResolveDirectory(f.drives, messages), layout.messagePrefix, layout.messageSuffix};
    ShowDirectory(f.out, "answer directory", answers, f.answerDirectory, f.drives);
    const bool later = layout.family == ReleaseFamily::C;
    ShowDirectory(f.out, later ? "data directory (node table)" : "node directory", nodes, f.nodeDirectory, f.drives);
    if (later) ShowDirectory(f.out, "temp directory (message files)", messages, f.messages.directory, f.drives);
}

// How the run would open the message file of the node.
std::string MessageFileState(const MessageFiles& files, std::uint8_t node, CountedString& name) {
    const std::string fileName = std::string(files.prefix) + Number(node) + std::string(files.suffix);
    const std::string unable = "a run shows \"Unable to Modify " + fileName + "!!\"";
    if (!HostFileName(files.directory, fileName, name)) return "cannot be reached: " + unable;
    RecordFile probe;
    if (IoErrorCode code = OpenRecordFile(probe, name, 1, kReadWriteDenyNone)) {
        return code == kIoFileNotFound ? "absent; a run creates it" : "cannot be opened (" + Code(code) + "): " + unable;
    }
    CloseFile(probe);
    return "opens for appending";
}

void CheckNodes(Findings& f) {
    f.out.Line("");
    f.out.Line("Node table, MULTNODE.DAT:");
    const std::uint32_t size = f.config.layout->nodeRecordSize;
    static NodeTable table;
    CountedString tableName;
    if (!HostFileName(f.nodeDirectory, "MULTNODE.DAT", tableName) ||
        !OpenNodeTable(f.nodeDirectory, size, kReadWriteDenyNone, table)) {
        f.out.Item(Quoted(tableName.View()) + " cannot be opened for reading and writing: a run ends silently after "
                   "its banner");
        CheckLetterCase(f.out, f.nodeDirectory, "MULTNODE.DAT");
        f.going = false;
        return;
    }
    std::uint32_t records = 0;
    ReadRecords(table.file, table.records, kMaxNodes, records);
    f.out.Item(Quoted(tableName.View()) + ": " + Number(records) + " records of " + Number(size) + " bytes" +
               (table.file.opened.size > kMaxNodes * size ? " (only the first 255 are nodes)" : ""));
    if (table.file.position != records * size) {
        f.out.Warn("the last record is partial: a run serves the whole ones, then ends with " +
                   ReportText(kIoShortRead, CheckSite::NodeTableRead));
    }
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint16_t user = NodeUser(table.records + i * size);
        if (user == 0) continue;
        const auto node = static_cast<std::uint8_t>(i + 1);
        CountedString name;
        const std::string state = MessageFileState(f.messages, node, name);
        f.out.Item("node " + Number(node) + ": user " + Number(user) + "; " + Quoted(name.View()) + " " + state);
        if (state.rfind("absent", 0) == 0) {
            CheckLetterCase(f.out, f.messages.directory, std::string(Slice(name.View(), f.messages.directory.path.length)));
        }
        ++f.nodes;
        f.occupied += f.occupied.empty() ? Number(node) : ", " + Number(node);
    }
    CloseFile(table.file);
    if (f.nodes == 0) f.out.Item("no node is occupied: a run sends the line to nobody");
}

void CheckBlock(Findings& f, int number, const AnswerBlock& block) {
    const std::string where = "block " + Number(static_cast<std::uint64_t>(number)) + " (" +
                              Number(static_cast<std::uint64_t>(block.lines)) + " lines, " + Quoted(block.first.View()) + ")";
    if (!HoldsAnswer(block)) {
        f.out.Item(where + ": no answer on its fourth line; passed over");
        if (block.lines > 4) {
            f.out.Warn("its fourth line is empty but the form goes on: the form's first line must be the question, "
                       "or nothing is ever sent");
        }
        return;
    }
    const Answers answers = AnswersOf(block);
    const CountedString line = ComposeBroadcast(answers.SenderText, f.phrase, answers.MessageText);
    ++f.sending;
    f.out.Item(where + ": sends " + Number(line.length) + " bytes:");
    f.out.Item("  " + Quoted(line.View()));
    // The line's own bytes, and what the texts add to them, uncut.
    const std::size_t whole = ComposeBroadcast({}, {}, {}).length + DisarmUserText(answers.SenderText).length +
                              f.phrase.length + DisarmUserText(answers.MessageText).length;
    if (whole > static_cast<std::size_t>(kMaxLength)) f.out.Warn("the line is longer than 255 characters and loses its end");
}

void CheckAnswers(Findings& f) {
    f.out.Line("");
    f.out.Line("Answer file:");
    AnswerReader reader;
    const std::string fileName = "YLLIX" + std::string(f.word) + ".ASW";
    if (!AnswerFileName(f.answerDirectory, f.word, reader.name)) {
        f.out.Item("the word cannot name an answer file (a path separator or another character no DOS or Windows name may hold in it, or too long a name): a run shows "
                   "\"Can't open .ASW file\"");
        f.going = false;
        return;
    }
    if (IoErrorCode code = OpenTextForReading(reader.file, reader.name)) {
        f.out.Item(Quoted(reader.name.View()) + " cannot be opened (" + Code(code) + "): a run shows \"Can't open .ASW file\"");
        CheckLetterCase(f.out, f.answerDirectory, fileName);
        if (code == kIoFileNotFound) {
            f.out.Warn("the BBS never creates a missing answer file (its questionnaire writer fails, and the answers are "
                       "lost): create it empty");
        }
        f.going = false;
        return;
    }
    f.out.Item(Quoted(reader.name.View()) + ": " + Number(reader.file.opened.size) + " bytes");
    CheckLineEnds(f.out, "the answer file", reader.name);
    RecordFile reset;
    if (IoErrorCode code = OpenRecordFile(reset, reader.name, 1, kReadWriteDenyNone)) {
        f.out.Warn("it cannot be opened for writing (" + Code(code) + "): a run sends its lines and then ends with " +
                   ReportText(code, CheckSite::AnswerReopen) + ", and the next run sends them again");
    } else {
        CloseFile(reset);
    }
    for (int number = 1; !reader.started || reader.more; ++number) {
        AnswerBlock block;
        if (Ending e = ReadAnswerBlock(reader, block)) {
            f.out.Item("cannot be read (" + Code(e.status) + "): a run ends with " + ReportText(e.status, e.site));
            f.going = false;
            return;
        }
        CheckBlock(f, number, block);
    }
    if (f.sending == 0) f.out.Item("no block holds an answer: a run ends silently and leaves the file");
}

}  // namespace

CheckReport CheckSetUp(std::string_view word, bool colour) {
    CheckReport report;
    Findings f(report.text, colour, word);
    f.out.Line("yellix-check " + std::string(kVersion) + ": what \"yellix " + std::string(word) + "\" would do here");
    CheckSettings(f);
    CheckConfiguration(f);
    if (f.config.layout != nullptr && f.going) {
        CheckNodes(f);
        CheckAnswers(f);
    }
    f.out.Line("");
    report.delivers = f.going && f.sending > 0 && f.nodes > 0;
    if (!report.delivers) {
        f.out.Line("A run would send nothing.");
    } else {
        f.out.Line("A run would send " + Number(static_cast<std::uint64_t>(f.sending)) + (f.sending == 1 ? " line" : " lines") +
                   " to node" + (f.nodes == 1 ? " " : "s ") + f.occupied + ", then empty the answer file." +
                   (f.out.warnings ? " Read the warnings above." : ""));
    }
    return report;
}
