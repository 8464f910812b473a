// The DOS kit as a DOS sysop follows it: README.TXT's own commands typed at the DOS prompt under
// DOSBox, in their order; the BBS's part played as the BBS plays it (the questionnaire writes the
// answer file from the kit's form, the door command runs through COMMAND /C in the BBS's main
// directory); the check from the host that README.TXT describes, with the Linux build's
// yellix-check (and the Windows build's under wine, where it is given); and the door's own DOS
// habits: settings in any line ends, /? and -? as --help. Runs when YELLIX_DOS_COM names the
// program; the kit's texts are those the DOS build made beside it, in dos-kit/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "tests/bbs_tree.h"
#include "tests/dosbox_run.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/pty_run.h"
#include "tests/temp_dir.h"

namespace {

std::filesystem::path KitDirectory() { return std::filesystem::path(DosProgram()).parent_path() / "dos-kit"; }

std::string KitText(const std::string& name) { return ReadFile(KitDirectory() / name); }

// The lines of a kit text without their CR LF.
std::vector<std::string> KitLines(const std::string& name) {
    std::vector<std::string> lines;
    const std::string text = KitText(name);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

// The lines of README.TXT from the one that is the text up to the next one that starts with it.
std::vector<std::string> ReadmeBetween(const std::string& first, const std::string& next) {
    std::vector<std::string> part;
    bool in = false;
    for (const std::string& line : KitLines("README.TXT")) {
        if (in && line.rfind(next, 0) == 0) break;
        if (line == first || line.rfind(first, 0) == 0) in = true;
        if (in) part.push_back(line);
    }
    return part;
}

// The commands a text gives to type: its lines set in by five spaces.
std::vector<std::string> Commands(const std::vector<std::string>& lines, const std::regex& shape) {
    std::vector<std::string> commands;
    for (const std::string& line : lines) {
        if (line.rfind("     ", 0) == 0 && line[5] != ' ' && std::regex_match(line.substr(5), shape)) {
            commands.push_back(line.substr(5));
        }
    }
    return commands;
}

// The first group of the first line of README.TXT that matches.
std::string ReadmeMatch(const std::regex& pattern) {
    std::smatch found;
    for (const std::string& line : KitLines("README.TXT")) {
        if (std::regex_search(line, found, pattern)) return found[1];
    }
    return "";
}

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// What a user's answer to the kit's form makes the BBS write: the block's three lines, then the
// form's first line with the answer where its "*" stands.
std::string AnswerToTheForm(const std::string& user, const std::string& answer) {
    const std::string question = KitLines("YLLIX1.INF").front();
    return "User: " + user + "\r\nDate: 5:43 PM  Fri Feb 18, 2000\r\n\r\n" + question.substr(0, question.find('*')) +
           answer + "\r\n";
}

class DosKit : public ::testing::Test {
protected:
    void SetUp() override {
        if (DosProgram().empty()) GTEST_SKIP() << "YELLIX_DOS_COM names no DOS program";
    }
};

struct Release {
    std::size_t size;
    bool later;  // 1.19 and on: the node table in DATA, MSG<n>.TMP in TEMP
};

// Drive C: of a DOS machine with a BBS installed in C:\RG (nodes 1 and 3 occupied) and the kit
// unzipped into C:\YELLIX, as README.TXT takes it.
struct DosMachine : TempDir {
    explicit DosMachine(const Release& r) : release(r) {
        const std::string table = r.later ? "C:\\RG\\DATA\\" : "C:\\RG\\MULTI\\";
        Write("RG/RENEGADE.DAT",
              ConfigRecordOfRelease(r.size, "C:\\RG\\MISC\\", table, r.later ? "C:\\RG\\TEMP\\" : table));
        Write(r.later ? "RG/DATA/MULTNODE.DAT" : "RG/MULTI/MULTNODE.DAT", NodeTableOf({4, 0, 9}, r.later ? 228 : 198));
        MakeDir("RG/MISC");
        MakeDir(r.later ? "RG/TEMP" : "RG/MULTI");
        MakeDir("YELLIX");
        for (const auto& entry : std::filesystem::directory_iterator(KitDirectory())) {
            std::filesystem::copy_file(entry.path(), *this / ("YELLIX/" + entry.path().filename().string()));
        }
        std::filesystem::copy_file(DosProgram(), *this / "YELLIX/YELLIX.COM");
    }
    std::string MessageFile(int node) const {
        return release.later ? "RG/TEMP/MSG" + std::to_string(node) + ".TMP" : "RG/MULTI/MESSAGE." + std::to_string(node);
    }
    // The BBS runs the menu key's door command in its main directory.
    void RunTheDoor(const std::string& command) const {
        RunBatchUnderDosBox(path(), {"C:", "CD \\RG", "COMMAND /C " + command});
    }
    Release release;
};

// Every file of the tree and its bytes.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    }
    return files;
}

ProgramRun RunShell(const std::string& directory, const std::string& script) {
    RunOptions options;
    options.directory = directory;
    options.controllingTerminal = false;
    const std::string tools = std::filesystem::path(YELLIX_CHECK_PATH).parent_path().string();
    return RunUnderPty({"/bin/sh", "-c", "PATH=\"" + tools + ":$PATH\"; set -e; " + script}, options);
}

const std::string kPhrase = "yells across the board";

// README.TXT's set-up, step by step, in each release family; one run as the BBS starts it; then
// the check from a Linux host as README.TXT gives it, and one more run with its settings.
TEST_F(DosKit, ReadmeStepsUnderDosBoxThenOneRunThenTheHostCheck) {
    const std::vector<std::string> setUp =
        Commands(ReadmeBetween("Setting it up", "Where the BBS keeps its files"), std::regex("(COPY|REM) .*"));
    ASSERT_EQ(setUp, (std::vector<std::string>{"COPY C:\\YELLIX\\YELLIX.COM C:\\RG",
                                               "COPY C:\\YELLIX\\YELLIX.NEW C:\\RG\\YELLIX.CFG",
                                               "COPY C:\\YELLIX\\YLLIX1.INF C:\\RG\\MISC",
                                               "REM > C:\\RG\\MISC\\YLLIX1.ASW"}));
    EXPECT_EQ(ReadmeMatch(std::regex("^     command -Q   options (\\S+) ")), "YLLIX1");
    const std::string door = ReadmeMatch(std::regex("^     command D-   options (.+?)  "));
    ASSERT_EQ(door, "YELLIX.COM 1");
    const std::vector<std::string> hostCheck =
        Commands(ReadmeBetween("On a Linux host", "On Linux the name"), std::regex(".*"));
    ASSERT_EQ(hostCheck.size(), 4u);
    EXPECT_EQ(KitLines("YELLIX.NEW").front(), kPhrase);

    for (const Release& r : {Release{9471, false}, Release{9473, false}, Release{11473, true}}) {
        SCOPED_TRACE(std::to_string(r.size) + " bytes");
        DosMachine c(r);
        RunBatchUnderDosBox(c.path(), setUp);
        EXPECT_EQ(ReadFile(c / "RG/YELLIX.COM"), ReadFile(DosProgram()));
        EXPECT_EQ(ReadFile(c / "RG/YELLIX.CFG"), KitText("YELLIX.NEW"));
        EXPECT_EQ(ReadFile(c / "RG/MISC/YLLIX1.INF"), KitText("YLLIX1.INF"));
        ASSERT_TRUE(c.Exists("RG/MISC/YLLIX1.ASW"));
        EXPECT_EQ(std::filesystem::file_size(c / "RG/MISC/YLLIX1.ASW"), 0u);

        // A user answers on node 3; the BBS runs the door.
        c.Write("RG/MISC/YLLIX1.ASW", AnswerToTheForm("Joe Sysop", "Hello all nodes"));
        c.RunTheDoor(door);
        const std::string entry = Entry(ExpectedLine("Joe Sysop", kPhrase, "Hello all nodes"));
        EXPECT_EQ(ReadFile(c / c.MessageFile(1)), entry);
        EXPECT_EQ(ReadFile(c / c.MessageFile(3)), entry);
        EXPECT_FALSE(c.Exists(c.MessageFile(2)));
        EXPECT_EQ(ReadFile(c / "RG/MISC/YLLIX1.ASW"), "");

        // The host's check, README.TXT's lines with the test's directory for /home/bbs/dos: the
        // form is a question; with the answer file empty, a sample answer as the form makes it
        // would go out.
        std::string script;
        for (const std::string& line : hostCheck) script += Replaced(line, "/home/bbs/dos", c.path()) + "\n";
        const ProgramRun first = RunShell(c / "RG", script);
        EXPECT_EQ(first.exitStatus, 0) << first.standardOutput << first.standardError;
        EXPECT_NE(first.standardOutput.find("the question \"Enter: *\" comes first: the door sends the answer behind "
                                            "its 7-character prompt"),
                  std::string::npos)
            << first.standardOutput;
        EXPECT_NE(first.standardOutput.find("  empty: no user has answered yet\n"), std::string::npos) << first.standardOutput;
        EXPECT_NE(first.standardOutput.find("No answer is waiting; once a user answers, a run would send the line to nodes 1, 3"),
                  std::string::npos)
            << first.standardOutput;

        // The next answer: ready, and the check changed nothing.
        c.Write("RG/MISC/YLLIX1.ASW", AnswerToTheForm("Ann Other", "second"));
        const auto before = Files(c.path());
        const ProgramRun ready = RunShell(c / "RG", hostCheck.back());
        EXPECT_EQ(ready.exitStatus, 0) << ready.standardOutput;
        EXPECT_NE(ready.standardOutput.find("A run would send 1 line to nodes 1, 3, then empty the answer file."),
                  std::string::npos)
            << ready.standardOutput;
        EXPECT_EQ(Files(c.path()), before);

        // The door under DOSBox reads the settings with the host's line as before.
        c.RunTheDoor(door);
        const std::string both = entry + Entry(ExpectedLine("Ann Other", kPhrase, "second"));
        EXPECT_EQ(ReadFile(c / c.MessageFile(1)), both);
        EXPECT_EQ(ReadFile(c / c.MessageFile(3)), both);
        EXPECT_EQ(ReadFile(c / "RG/MISC/YLLIX1.ASW"), "");
    }
}

// The same check from a Windows host: the Windows build's yellix-check under wine, the "drive"
// line README.TXT gives added to YELLIX.CFG as Notepad writes it, DOSBox's directory for
// D:\DOSBOX\C.
TEST_F(DosKit, HostCheckFromWindows) {
    const char* windows = std::getenv("YELLIX_WINDOWS_EXE");
    if (windows == nullptr || *windows == '\0') GTEST_SKIP() << "YELLIX_WINDOWS_EXE names no Windows program";
    const std::string line = ReadmeMatch(std::regex("add the line \"(drive C: [^\"]+)\""));
    ASSERT_EQ(line, "drive C: D:\\DOSBOX\\C");
    EXPECT_EQ(ReadmeMatch(std::regex("^     (cd /d D:\\\\DOSBOX\\\\C\\\\RG)$")), "cd /d D:\\DOSBOX\\C\\RG");
    DosMachine c(Release{9471, false});
    c.Write("RG/YELLIX.CFG", KitText("YELLIX.NEW") + Replaced(line, "D:\\DOSBOX\\C", "Z:" + Replaced(c.path(), "/", "\\")) +
                                 "\r\n");
    c.Write("RG/MISC/YLLIX1.INF", KitText("YLLIX1.INF"));
    c.Write("RG/MISC/YLLIX1.ASW", AnswerToTheForm("Joe Sysop", "Hello all nodes"));
    const auto before = Files(c.path());
    RunOptions options;
    options.directory = c / "RG";
    options.controllingTerminal = false;
    const std::string checker = (std::filesystem::path(windows).parent_path() / "yellix-check.exe").string();
    const ProgramRun run = RunUnderPty(
        {std::string(YELLIX_SOURCE_DIR) + "/scripts/wine-run", "--default-prefix", YELLIX_WINE_PREFIX, checker, "1"},
        options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("the question \"Enter: *\" comes first"), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("A run would send 1 line to nodes 1, 3, then empty the answer file."),
              std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(Files(c.path()), before);
}

// A BBS of the first family in C:\RG with one occupied node and an answer waiting.
struct SmallBbs : TempDir {
    SmallBbs() {
        Write("RG/RENEGADE.DAT", ConfigRecordOfRelease(9471, "C:\\RG\\MISC\\", "C:\\RG\\NODE\\", "C:\\RG\\NODE\\"));
        Write("RG/NODE/MULTNODE.DAT", NodeTableOf({0, 7}));
        Write("RG/MISC/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    }
};

// YELLIX.CFG edited on a host or by any editor: its lines end at CR LF, LF or CR, and each gives
// the same entry; the drive line behind the phrase never gets into it.
TEST_F(DosKit, SettingsInEveryLineEndGiveTheSameEntry) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        SmallBbs bbs;
        bbs.Write("RG/YELLIX.CFG", "yells across the board" + end + "drive C: /home/bbs/dos" + end);
        const DosRun run = RunUnderDosBox(bbs.path(), "RG", "1");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(ReadFile(bbs / "RG/NODE/MESSAGE.2"), Entry(ExpectedLine("Joe Sysop", kPhrase, "Hello all nodes")));
        EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), "");
    }
}

// /? and -? are --help, as DOS programs answer them: the same text on standard output, status 0,
// no screen drawn and no file touched.
TEST_F(DosKit, QuestionMarkOptionsAreTheHelp) {
    SmallBbs bbs;
    bbs.Write("RG/YELLIX.CFG", "says\r\n");
    const DosRun help = RunUnderDosBox(bbs.path(), "RG", "--help");
    ASSERT_EQ(help.standardOutput.rfind("usage: yellix WORD\r\n", 0), 0u) << help.standardOutput;
    const auto files = Files(bbs.path());
    for (const std::string option : {"/?", "-?"}) {
        SCOPED_TRACE(option);
        const DosRun run = RunUnderDosBox(bbs.path(), "RG", option);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.standardOutput, help.standardOutput);
        // The screen as DOSBox left it: no banner, no message.
        for (int row = 0; row < run.screen.rows; ++row) {
            EXPECT_EQ(run.screen.Row(row).find("Yellix/2"), std::string::npos) << run.screen.Row(row);
            EXPECT_EQ(run.screen.Row(row).find(".ASW"), std::string::npos) << run.screen.Row(row);
        }
        EXPECT_EQ(Files(bbs.path()), files);
    }
    // Every line of the help fits a DOS screen's 80 columns.
    for (std::size_t at = 0, end; (end = help.standardOutput.find("\r\n", at)) != std::string::npos; at = end + 2) {
        EXPECT_LT(end - at, 80u) << help.standardOutput.substr(at, end - at);
    }
}

// The door started in another directory than the BBS's, by its path (README.TXT's warning): no
// YELLIX.CFG there, the report with DOS's error 2, nothing touched.
TEST_F(DosKit, StartedOutsideTheBbsDirectory) {
    SmallBbs bbs;
    bbs.Write("RG/YELLIX.CFG", "says\r\n");
    const DosRun run = RunUnderDosBox(bbs.path(), "", "1");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.screen.Row(0), "Runtime error 2 at 00000001 TID=1.");
    EXPECT_NE(KitText("README.TXT").find("\"Runtime error 2 at 00000001\""), std::string::npos);
    EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.2"));
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
}

}  // namespace
