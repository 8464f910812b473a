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
        out.Item(line + ", opened as " + Quoted(host.path.View()) + (host.mapped ? " (drive mapping)" : ""));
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

}  // namespace

CheckReport CheckSetUp(std::string_view word, bool colour) {
    CheckReport report;
    Writer out{report.text, colour};
    out.Line("yellix-check " + std::string(kVersion) + ": what \"yellix " + std::string(word) + "\" would do here");

    // The settings.
    out.Line("");
    out.Line("Settings, yellix.cfg:");
    CountedString phrase;
    DriveMap drives;
    bool going = true;
    if (Ending e = ReadSettings(phrase, drives)) {
        out.Item("cannot be read (" + Code(e.status) + "): a run ends with " + ReportText(e.status, e.site));
        CheckLetterCase(out, HostDirectory{}, "yellix.cfg");
        going = false;
    } else {
        out.Item("phrase: " + Quoted(phrase.View()));
        for (int i = 0; i < drives.count; ++i) {
            out.Item("drive " + std::string(1, drives.drives[i].letter) + ": is " +
                     Quoted(drives.drives[i].root.length ? drives.drives[i].root.View() : "/"));
        }
        CheckLineEnds(out, "yellix.cfg", Text("yellix.cfg"));
    }

    // The configuration record.
    out.Line("");
    out.Line("Configuration, RENEGADE.DAT:");
    BbsConfigRecord config;
    const ConfigOutcome read = ReadBbsConfig(kReadWriteDenyNone, config);
    if (read.step == ConfigOutcome::Step::NotFound) {
        out.Item("cannot be opened for reading and writing: a run shows \"RENEGADE.DAT not found. Read the dam docs.\"");
        CheckLetterCase(out, HostDirectory{}, "RENEGADE.DAT");
        going = false;
    } else if (read.step != ConfigOutcome::Step::Done) {
        out.Item("cannot be read whole (" + Code(read.code) + "): a run ends with " +
                 ReportText(read.code, read.step == ConfigOutcome::Step::Read ? CheckSite::ConfigRead
                                                                               : CheckSite::ConfigClose));
        going = false;
    }
    if (!going) {
        out.Line("");
        out.Line("A run would send nothing.");
        return report;
    }
    RecordFile sized;
    std::uint64_t size = 0;
    if (OpenRecordFile(sized, Text("RENEGADE.DAT"), 1, kReadOnlyDenyNone) == kIoOk) {
        size = sized.opened.size;
        CloseFile(sized);
    }
    const BbsLayout& layout = *config.layout;
    out.Item(std::string("release family ") + FamilyText(layout) + ": the file is " + FamilyWhy(size));
    if (layout.family == ReleaseFamily::C) {
        const std::uint8_t length = config.bytes[880] <= 20 ? config.bytes[880] : 20;
        out.Item("version text (written by installers only): " +
                 Quoted(std::string_view(reinterpret_cast<const char*>(config.bytes + 881), length)));
    }
    const CountedString storedAnswers = AnswerDirectory(config);
    const CountedString storedNodes = NodeDirectory(config);
    const CountedString storedMessages = MessageDirectory(config);
    const HostDirectory answerDirectory = ResolveDirectory(drives, storedAnswers);
    const HostDirectory nodeDirectory = ResolveDirectory(drives, storedNodes);
    const MessageFiles messages{ResolveDirectory(drives, storedMessages), layout.messagePrefix, layout.messageSuffix};
    ShowDirectory(out, "answer directory", storedAnswers, answerDirectory, drives);
    ShowDirectory(out, layout.family == ReleaseFamily::C ? "data directory (node table)" : "node directory",
                  storedNodes, nodeDirectory, drives);
    if (layout.family == ReleaseFamily::C) {
        ShowDirectory(out, "temp directory (message files)", storedMessages, messages.directory, drives);
    }

    // The node table.
    out.Line("");
    out.Line("Node table, MULTNODE.DAT:");
    static NodeTable table;
    std::uint32_t records = 0;
    std::string occupied;
    int nodes = 0;
    bool tableWhole = true;
    CountedString tableName;
    if (!HostFileName(nodeDirectory, "MULTNODE.DAT", tableName) ||
        !OpenNodeTable(nodeDirectory, layout.nodeRecordSize, kReadWriteDenyNone, table)) {
        out.Item(Quoted(tableName.View()) + " cannot be opened for reading and writing: a run ends silently "
                 "after its banner");
        CheckLetterCase(out, nodeDirectory, "MULTNODE.DAT");
        going = false;
    } else {
        ReadRecords(table.file, table.records, kMaxNodes, records);
        tableWhole = table.file.position == records * layout.nodeRecordSize;
        out.Item(Quoted(tableName.View()) + ": " + Number(records) + " records of " + Number(layout.nodeRecordSize) +
                 " bytes" + (table.file.opened.size > kMaxNodes * layout.nodeRecordSize ? " (only the first 255 are nodes)" : ""));
        if (!tableWhole) {
            out.Warn("the last record is partial: a run serves the whole ones, then ends with " +
                     ReportText(kIoShortRead, CheckSite::NodeTableRead));
        }
        for (std::uint32_t i = 0; i < records; ++i) {
            const std::uint16_t user = NodeUser(table.records + i * layout.nodeRecordSize);
            if (user == 0) continue;
            ++nodes;
            const auto node = static_cast<std::uint8_t>(i + 1);
            const std::string fileName = std::string(layout.messagePrefix) + Number(node) + std::string(layout.messageSuffix);
            CountedString name;
            std::string state;
            RecordFile probe;
            if (!HostFileName(messages.directory, fileName, name)) {
                state = "cannot be reached: a run shows \"Unable to Modify " + fileName + "!!\"";
            } else if (IoErrorCode code = OpenRecordFile(probe, name, 1, kReadWriteDenyNone)) {
                state = code == kIoFileNotFound ? "absent; a run creates it"
                                                : "cannot be opened (" + Code(code) + "): a run shows \"Unable to Modify " +
                                                      fileName + "!!\"";
            } else {
                state = "opens for appending";
                CloseFile(probe);
            }
            out.Item("node " + Number(node) + ": user " + Number(user) + "; " + Quoted(name.View()) + " " + state);
            if (state.rfind("absent", 0) == 0) CheckLetterCase(out, messages.directory, fileName);
            occupied += occupied.empty() ? Number(node) : ", " + Number(node);
        }
        if (nodes == 0) out.Item("no node is occupied: a run sends the line to nobody");
    }

    // The answer file.
    out.Line("");
    out.Line("Answer file:");
    AnswerReader reader;
    int sending = 0;
    if (!AnswerFileName(answerDirectory, word, reader.name)) {
        out.Item("the word cannot name an answer file (a path separator in it, or too long a name): a run shows "
                 "\"Can't open .ASW file\"");
        going = false;
    } else if (IoErrorCode code = OpenTextForReading(reader.file, reader.name)) {
        out.Item(Quoted(reader.name.View()) + " cannot be opened (" + Code(code) + "): a run shows \"Can't open .ASW file\"");
        CheckLetterCase(out, answerDirectory, "YLLIX" + std::string(word) + ".ASW");
        if (code == kIoFileNotFound) {
            out.Warn("the BBS never creates a missing answer file (its questionnaire writer fails, and the answers "
                     "are lost): create it empty");
        }
        going = false;
    } else {
        out.Item(Quoted(reader.name.View()) + ": " + Number(reader.file.opened.size) + " bytes");
        CheckLineEnds(out, "the answer file", reader.name);
        RecordFile reset;
        if (IoErrorCode code = OpenRecordFile(reset, reader.name, 1, kReadWriteDenyNone)) {
            out.Warn("it cannot be opened for writing (" + Code(code) + "): a run sends its lines and then ends with " +
                     ReportText(code, CheckSite::AnswerReopen) + ", and the next run sends them again");
        } else {
            CloseFile(reset);
        }
        for (int number = 1; !reader.started || reader.more; ++number) {
            AnswerBlock block;
            if (Ending e = ReadAnswerBlock(reader, block)) {
                out.Item("cannot be read (" + Code(e.status) + "): a run ends with " + ReportText(e.status, e.site));
                going = false;
                break;
            }
            const std::string where = "block " + Number(static_cast<std::uint64_t>(number)) + " (" +
                                      Number(static_cast<std::uint64_t>(block.lines)) + " lines, " +
                                      Quoted(block.first.View()) + ")";
            if (!HoldsAnswer(block)) {
                out.Item(where + ": no answer on its fourth line; passed over");
                if (block.lines > 4) {
                    out.Warn("its fourth line is empty but the form goes on: the form's first line must be the "
                             "question, or nothing is ever sent");
                }
                continue;
            }
            const Answers answers = AnswersOf(block);
            const CountedString line = ComposeBroadcast(answers.SenderText, phrase, answers.MessageText);
            ++sending;
            out.Item(where + ": sends " + Number(line.length) + " bytes:");
            out.Item("  " + Quoted(line.View()));
            const std::size_t whole = 47 + DisarmUserText(answers.SenderText).length + phrase.length +
                                      DisarmUserText(answers.MessageText).length;
            if (whole > kMaxLength + 0u) {
                out.Warn("the line is longer than 255 characters and loses its end");
            }
        }
        if (sending == 0 && going) out.Item("no block holds an answer: a run ends silently and leaves the file");
    }

    out.Line("");
    report.delivers = going && sending > 0 && nodes > 0;
    if (report.delivers) {
        out.Line("A run would send " + Number(static_cast<std::uint64_t>(sending)) + (sending == 1 ? " line" : " lines") +
                 " to node" + (nodes == 1 ? " " : "s ") + occupied + ", then empty the answer file." +
                 (out.warnings ? " Read the warnings above." : ""));
    } else {
        out.Line("A run would send nothing.");
    }
    return report;
}
