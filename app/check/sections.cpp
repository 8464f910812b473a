// The sections of the report: the settings, RENEGADE.DAT, the node table, the form and the answers.
#include "app/check/parts.h"

namespace checking {


// Words that finish the "release family" line of ShowConfiguration. The switch has no default, so
// a compiler that warns of unhandled enum values can point here when a family is added.
const char* FamilyText(const BbsLayout& layout) {
    switch (layout.family) {
        case ReleaseFamily::A: return "A, the releases before the Y2K fix";
        case ReleaseFamily::B: return "B, the Y2K releases";
        case ReleaseFamily::C: return "C, release 1.19 and later";
    }
    // Reached for a value outside the three cases: the report then shows no family text, and the
    // function still returns a valid string.
    return "";
}


// Gives the size and, for families B and C, the size rule that it meets. Other sizes get the bare
// byte count; ShowConfiguration adds UnknownSizeWords where no release writes such a file.
std::string FamilyWhy(std::uint64_t size) {
    const std::string bytes = Number(size) + " bytes";
    if (size == kFamilyBSize || size == kFamilyBWideSize) {
        return bytes + " (" + Number(kFamilyBSize) + " or " + Number(kFamilyBWideSize) + " bytes)";
    }
    if (size >= kLargestConfigRecord) return bytes + " (" + Number(kLargestConfigRecord) + " bytes or more)";
    return bytes;
}


// What the run assumes of a file of a size that no release writes: family A's layout.
std::string UnknownSizeWords(std::uint64_t size) {
    const BbsLayout& a = LayoutForSize(kFamilyASize);
    return "no known release writes a RENEGADE.DAT of " + Number(size) + " bytes (" + Number(kFamilyASize) +
           ": before the Y2K fix; " + Number(kFamilyBSize) + " or " + Number(kFamilyBWideSize) + ": the Y2K releases; " +
           Number(kLargestConfigRecord) + " or more: 1.19 and later): the door assumes family A's layout, answer "
           "directory at byte " + Number(a.answerDirectoryAt) + ", node directory at byte " + Number(a.nodeDirectoryAt) +
           ", " + Number(a.nodeRecordSize) + "-byte node records";
}


// A drive named on two lines: the later line replaces the earlier one, as the run reads them.
void CheckDriveLines(Writer& out) {
    TextFile file;
    if (OpenTextForReading(file, Text("yellix.cfg")) != kIoOk) return;
    // Indexed by drive letter, 0 for A to 25 for Z. A 0 means "not met yet", which works because
    // lines are counted from 1. The index holds only as long as ReadDriveLine yields a capital
    // letter.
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


// Shows the phrase and drives as the run itself kept them in its state. The two ways of having no
// settings, a failed read and a run that ended earlier, are settled first, since the state would
// then hold nothing worth showing.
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
    // yellix.cfg must be the first file step of the trace. If it is not, the phrase in the state
    // was never read, and going on would warn of an empty phrase that the file may not have.
    const auto& steps = f.run.trace.steps;
    if (steps.empty() || steps.front().name != "yellix.cfg") {
        f.out.Item("not read: the run ends before");
        return;
    }
    f.out.Item("phrase: " + Shown(state.configuredPhrase.View()));
    if (state.configuredPhrase.length == 0) {
        f.out.Warn("the phrase, the first line of yellix.cfg, is empty: nothing stands between the sender's name and the "
                   "program's in the lines sent");
    }
    // A phrase shorter than three bytes is no problem: substr from 0 gives what there is, and the
    // comparison fails.
    if (state.configuredPhrase.View().substr(0, 3) == "\xEF\xBB\xBF") {
        f.out.Warn("yellix.cfg starts with a UTF-8 byte order mark (<0xEF><0xBB><0xBF>): those bytes are part of the "
                   "phrase and go into every line sent; save the file without it");
    }
    for (int i = 0; i < state.drives.count; ++i) {
        const DriveMapping& drive = state.drives.drives[i];
        // An empty root stands for the file system's root, so it is shown as "/" rather than as
        // nothing.
        const std::string root(drive.root.length ? drive.root.View() : "/");
        f.out.Item("drive " + std::string(1, drive.letter) + ": is " + Shown(root));
        if (HasControlByte(root)) {
            f.out.Warn("the \"drive " + std::string(1, drive.letter) + ":\" line holds a control byte, kept in the "
                       "directory's name");
        }
    }
    // The file is read again for this, because the drive map in the state no longer tells which
    // lines were replaced.
    CheckDriveLines(f.out);
    CheckLineEnds(f.out, "yellix.cfg", Text("yellix.cfg"), true);
}


// Besides printing, this fills answerDirectory, nodeDirectory and messages in the findings.
// ShowNodes, ShowForm and the explanations of the verdict read them, so it has to run before
// those.
void ShowConfiguration(Findings& f) {
    const RunState& state = *f.run.state;
    // No layout means that no configuration was taken in. ShowNodes and ShowForm make the same
    // test, so the directories left unset here are not used there.
    if (state.bbsConfig.layout == nullptr) return;
    f.out.Line("");
    f.out.Line("Configuration, RENEGADE.DAT:");
    const BbsLayout& layout = *state.bbsConfig.layout;
    const std::uint64_t size = state.bbsConfig.fileSize;
    f.out.Item(std::string("release family ") + FamilyText(layout) + ": the file is " + FamilyWhy(size));
    if (!ReleaseWritesSize(size)) f.out.Warn(UnknownSizeWords(size));
    if (layout.family == ReleaseFamily::C) {
        f.out.Item("version text (written by installers only): " + Shown(VersionText(state.bbsConfig).View()));
    }
    const CountedString answers = AnswerDirectory(state.bbsConfig);
    const CountedString nodes = NodeDirectory(state.bbsConfig);
    const CountedString messages = MessageDirectory(state.bbsConfig);
    // The stored paths are DOS paths, resolved through the drives of yellix.cfg. A path that
    // cannot be resolved is kept too: later sections look at its resolved flag and explain the
    // failure.
    f.answerDirectory = ResolveDirectory(state.drives, answers);
    f.nodeDirectory = ResolveDirectory(state.drives, nodes);
    // Prefix and suffix depend on the release. MessageFileOf puts the node's number between them
    // to name a message file.
    f.messages = {ResolveDirectory(state.drives, messages), layout.messagePrefix, layout.messageSuffix};
    ShowDirectory(f, "answer directory", answers, f.answerDirectory);
    // Family C keeps the node table and the message files in separate directories, so it gets a
    // third line. For A and B, one directory line covers both.
    const bool later = layout.family == ReleaseFamily::C;
    ShowDirectory(f, later ? "data directory (node table)" : "node directory (node table, message files)", nodes, f.nodeDirectory);
    if (later) ShowDirectory(f, "temp directory (message files)", messages, f.messages.directory);
}


// Tells what TakeTheRun recorded about the table (opened or not, records, occupied nodes) instead
// of reading the table again.
void ShowNodes(Findings& f) {
    const RunRecord& run = f.run;
    CountedString tableName;
    if (run.state->bbsConfig.layout == nullptr || !HostFileName(f.nodeDirectory, "MULTNODE.DAT", tableName)) return;
    f.out.Line("");
    f.out.Line("Node table, " + Shown(tableName.View()) + ":");
    const std::uint32_t size = run.state->bbsConfig.layout->nodeRecordSize;
    if (!run.tableOpened) {
        f.out.Item("not opened by the run (see below)");
        CheckLetterCase(f.out, f.nodeDirectory.path.View(), "MULTNODE.DAT");
        return;
    }
    // TakeTheRun asks for kMaxNodes records at most, so the count alone cannot show that the file
    // is longer. The file's size can: with records of 100 bytes, anything above 255 * 100 = 25500
    // bytes gets the remark.
    f.out.Item(Number(run.records) + " records of " + Number(size) + " bytes" +
               (run.state->nodeTableFile.file.opened.size > kMaxNodes * size ? " (only the first 255 are nodes)" : ""));
    if (run.partialRecord) f.out.Warn("the last record is partial: a run serves the whole ones, then ends with a report");
    if (run.occupied.empty()) {
        f.out.Item("no node is occupied: a run sends the lines to nobody, and still empties the answer file");
    } else {
        f.out.Item("occupied: node" + std::string(run.occupied.size() == 1 ? " " : "s ") + NodeList(run.occupied));
    }
}


// A question of the form with nothing in front of the answer: "*" or ";A" alone.
bool BareQuestion(std::string_view line) {
    // The size is tested before line[1] is read. The match is exact: ";a" is bare, while ";A "
    // with a blank behind it has a prompt of one character.
    return line == "*" || (line.size() == 2 && line[0] == ';' && (line[1] == 'A' || line[1] == 'a'));
}


// Scans a form for the first line that the BBS writes into the block, then goes on only to gather
// bare questions behind it. If the form cannot be opened or holds no such line, found stays false;
// a read error midway keeps what was found so far.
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
        // Counts skipped lines too, so that a warning gives the line's place in the file.
        ++number;
        // The first written line itself never lands in bare. If it is "*", its prompt is empty and
        // TellFirstLine warns of the prompt's length instead.
        if (first.found) {
            if (BareQuestion(line)) first.bare.push_back("line " + Number(static_cast<std::uint64_t>(number)) + ", " + Shown(line));
            continue;
        }
        if (!line.empty() && line[0] == ':') continue;
        if (!line.empty() && line[0] == ';') {
            // Of the lines that start with ";", those with A or a next are questions; the rest, a
            // lone ";" included, write nothing and are passed over.
            if (line.size() < 2 || (line[1] != 'A' && line[1] != 'a')) continue;
            // The prompt is what follows the two command characters: ";AEnter: " gives "Enter: ",
            // 7 characters.
            first = {true, true, line, line.substr(2), {}};
            continue;
        }
        // Any other line is written, and is a question if it ends in "*": "Enter: *" gives the
        // prompt "Enter: ". An empty line counts as written too, and TellFirstLine has a warning
        // of its own for it.
        first = {true, !line.empty() && line.back() == '*', line, "", {}};
        if (first.question) first.prompt = line.substr(0, line.size() - 1);
    }
    CloseFile(file);
    return first;
}


// What the form's first written line makes of the block's fourth line: true where it is a question
// behind a 7-character prompt, whose answer the door sends.
bool TellFirstLine(Writer& out, const std::string& where, const FormLine& first) {
    // The order of the tests matters: the prompt is looked at only once the line is known to
    // exist, to hold something and to be a question.
    if (!first.found) {
        out.Warn(where + "writes no line into the block: its fourth line is empty, and nothing is ever sent");
        return false;
    } else if (first.line.empty()) {
        out.Warn(where + "its first line is empty; the BBS writes it as the block's fourth line, which the door "
                 "passes over: nothing is ever sent (put the question first)");
        return false;
    } else if (!first.question) {
        out.Warn(where + "its first line " + Shown(first.line) + " is no question; the BBS writes it as the block's "
                 "fourth line, the door sends it with its first 7 characters cut, and the answer is lost (put the "
                 "question first)");
        return false;
    } else if (first.prompt.size() != 7) {
        // The cut is always 7 characters. Behind "Name: " (6) the answer "Hello" goes out as
        // "ello"; behind "Your text: " (11) it goes out as "xt: Hello".
        out.Warn(where + "the question " + Shown(first.line) + " has a prompt of " + Number(first.prompt.size()) +
                 " characters; the door cuts 7 from the block's fourth line, so it sends " +
                 (first.prompt.size() > 7 ? "a piece of the prompt with the answer" : "the answer without its start") +
                 " (make the prompt 7 characters, as \"Enter: \")");
        return false;
    } else {
        out.Item(where + "the question " + Shown(first.line) + " comes first: the door sends the answer behind its "
                 "7-character prompt");
    }
    return true;
}

// Looks for the word's three forms and judges each one found. It leaves two results: f.prompt,
// from which the sample block is built, and f.formAnswers, which ShowVerdict hands to the caller.
void ShowForm(Findings& f) {
    if (f.run.state->bbsConfig.layout == nullptr) return;
    const std::string base = "YLLIX" + std::string(f.word);
    f.out.Line("");
    f.out.Line("Form, " + base + ".INF (.INA for ANSI callers, .INV for Avatar callers, where they exist):");
    if (!f.answerDirectory.resolved) {
        f.out.Warn("the answer directory cannot be reached, and with it no form: a run sends nothing");
        return;
    }
    // The BBS is a DOS program: it finds the forms whatever their letter case.
    bool any = false;
    // One bad form is enough to turn this false, even beside a good one, as callers with another
    // terminal would get the bad one.
    bool good = true;
    // .INF comes first, so where it exists the sample takes its prompt from it.
    for (const char* suffix : {".INF", ".INA", ".INV"}) {
        CountedString found;
        bool present = false;
        const std::string wanted = base + suffix;
        // A search that fails is treated like an absent form.
        if (FindNameIgnoringCase(Text(ParentOf(f.answerDirectory.path.View())), wanted, found, present) != kIoOk || !present) {
            continue;
        }
        // Taken before any is set, otherwise no form would count as the first.
        const bool firstForm = !any;
        any = true;
        CountedString name;
        // Uses the name as spelled on disk, since the host's file system may tell letter cases
        // apart where the BBS does not.
        JoinWhole(name, {f.answerDirectory.path.View(), found.View()});
        const FormLine first = FirstWrittenLine(name);
        const std::string where = Shown(name.View()) + ": ";
        if (!TellFirstLine(f.out, where, first)) good = false;
        // The prompt is kept even when its length is wrong, so the sample line shows what the cut
        // would make of it. If the first form starts with no question, a later form does not stand
        // in.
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
    // Such a block does not raise f.answered. Its length tells two cases apart: more than 4 lines
    // means that the form went on after an empty fourth line, which points to the form rather than
    // to the user.
    if (!HoldsAnswer(block)) {
        f.out.Item(where + ": no answer on its fourth line; passed over");
        if (block.lines > 4) {
            f.out.Warn("its fourth line is empty but the form goes on: the form's first line must be the question, "
                       "or nothing is ever sent");
        }
        return;
    }
    const Answers answers = AnswersOf(block);
    const CountedString line = ComposeBroadcast(answers.senderText, f.run.state->configuredPhrase, answers.messageText);
    // Counts blocks with an answer. The verdict uses it as the upper limit of lines per node and
    // to work out how many were sent before.
    ++f.answered;
    f.out.Item(where + ": the line of " + Number(line.length) + " bytes:");
    f.out.Item("  " + Shown(line.View()));
    // The line's own bytes, and what the texts add to them, uncut.
    const std::size_t whole = ComposeBroadcast({}, {}, {}).length + DisarmUserText(answers.senderText).length +
                              f.run.state->configuredPhrase.length + DisarmUserText(answers.messageText).length;
    // The composed line is already cut, so its own length cannot show a loss. The sum of the parts
    // can: parts of 290 bytes lose the last 35.
    if (whole > static_cast<std::size_t>(kMaxLength)) f.out.Warn("the line is longer than 255 characters and loses its end");
}


// Reads the answer file afresh from its start and shows each block. It must come before
// ShowVerdict, which relies on the f.answered that ShowBlock counts here.
void ShowAnswers(Findings& f) {
    const AnswerReader& ran = f.run.state->answerFile;
    if (ran.file.opened == FileIdentity{}) return;  // the run did not open it
    f.out.Line("");
    f.out.Line("Answer file, " + Shown(ran.name.View()) + ":");
    // A reader of its own, sharing only the name: the run's reader has moved on, and TakeTheRun
    // has closed its file.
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
    // The first turn is taken because started is still false; after that, more decides. The number
    // counts blocks without an answer too, and a block whose read ends in an error is not shown.
    for (int number = 1; !reader.started || reader.more; ++number) {
        AnswerBlock block;
        if (ReadAnswerBlock(reader, block)) break;
        ShowBlock(f, number, block);
    }
    // The file may have left the Reading state during the loop, so it is closed only if it is
    // still in it.
    if (reader.file.state == TextFile::State::Reading) CloseFile(reader.file);
    if (f.answered == 0) f.out.Item("no block holds an answer: a run sends nothing and leaves the file as it is");
}

}  // namespace checking
