// The Windows program under wine, end to end: the same BBS trees as the POSIX tests, with
// relative and Windows paths in "RENEGADE.DAT", the endings with the system's own error numbers,
// many runs at once, and the screen as wine's console draws it. Built where the POSIX build is
// given the Windows program (YELLIX_WINDOWS_EXE, as scripts/test does).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <set>

#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kAnswers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kEarlier = Entry("\r\n^5Message from Joe Sysop on node 1:^1\r\n") + Entry("^1Hello from node 1");

const char* WindowsProgram() { return std::getenv("YELLIX_WINDOWS_EXE"); }

std::string WineRun() { return std::string(YELLIX_SOURCE_DIR) + "/scripts/wine-run"; }

YellixRun RunUnderWine(const std::string& directory, const std::vector<std::string>& words) {
    RunOptions options;
    options.launcher = {WineRun()};
    options.program = WindowsProgram();
    options.terminalOnStandardOutput = true;
    return YellixRun(directory, words, options);
}

class UnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(WindowsProgram(), nullptr) << "YELLIX_WINDOWS_EXE names no Windows program";
        setenv("WINEPREFIX", YELLIX_WINE_PREFIX, 0);
    }
};

// A drive letter of wine's that stands for a directory, as a BBS on Windows stores its paths.
void MapWineDrive(char letter, const std::string& directory) {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    const std::filesystem::path link =
        std::filesystem::path(prefix ? prefix : home + "/.wine") / "dosdevices" / (std::string(1, letter) + ":");
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(directory, link);
}

TEST_F(UnderWine, SampleBbsWithRelativeAndWindowsPaths) {
    for (const bool windowsPaths : {false, true}) {
        TempDir dir;
        WriteSampleBbs(dir.path());
        dir.Write("yellix.cfg", "says\r\n");
        if (windowsPaths) {
            MapWineDrive('y', dir.path());
            dir.Write("RENEGADE.DAT", ConfigRecord("Y:\\ANS\\", "y:\\node\\"));
        }
        const YellixRun r = RunUnderWine(dir.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << windowsPaths;
        EXPECT_EQ(r.run.standardError, "") << windowsPaths;
        EXPECT_EQ(ReadFile(dir / "node/MESSAGE.2"), kEarlier + Entry(ExpectedLine("Joe Sysop", "says", "Hello all nodes")))
            << windowsPaths;
        EXPECT_EQ(ReadFile(dir / "node/MESSAGE.4"), Entry(kLine)) << windowsPaths;
        EXPECT_FALSE(dir.Exists("node/MESSAGE.1")) << windowsPaths;
        EXPECT_EQ(ReadFile(dir / "ans/YLLIX1.ASW"), "") << windowsPaths;
    }
}

TEST_F(UnderWine, BlocksOfTheAnswerFileAndALaterRelease) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    dir.Write("yellix.cfg", "says\r\n");
    const YellixRun r = RunUnderWine(dir.path(), {"2"});
    EXPECT_EQ(r.run.exitStatus, 0);
    const std::string older = ExpectedLine("Alice Older", "says", "older entry, still first in the file");
    const std::string newer = ExpectedLine("Bob Newer", "says", "newer entry, appended after");
    EXPECT_EQ(ReadFile(dir / "node/MESSAGE.4"), Entry(older) + Entry(newer));
    EXPECT_EQ(ReadFile(dir / "ans/YLLIX2.ASW"), "");

    TempDir later;
    later.Write("RENEGADE.DAT", ConfigRecordOfRelease(11473, "misc/", "data/", "temp/"));
    later.Write("yellix.cfg", "says\r\n");
    later.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
    later.Write("misc/YLLIX1.ASW", kAnswers);
    later.MakeDir("temp");
    const YellixRun c = RunUnderWine(later.path(), {"1"});
    EXPECT_EQ(c.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(later / "temp/MSG2.TMP"), Entry(kLine));
}

// The endings, with the numbers Windows gives its failures.
TEST_F(UnderWine, EndingsWithTheSystemsErrorNumbers) {
    struct Case {
        const char* what;
        std::function<void(BbsTree&)> arrange;
        int status;
        std::string report;
        int row;
        std::string message;
    } cases[] = {
        {"no settings file", [](BbsTree& t) { std::filesystem::remove(t / "yellix.cfg"); }, 2,
         "Runtime error 2 at 00000001 TID=1.\r\n", -1, ""},
        {"a directory as the settings file",
         [](BbsTree& t) { std::filesystem::remove(t / "yellix.cfg"); t.MakeDir("yellix.cfg"); }, 5,
         "Runtime error 5 at 00000001 TID=1.\r\n", -1, ""},
        {"no RENEGADE.DAT", [](BbsTree& t) { std::filesystem::remove(t / "RENEGADE.DAT"); }, 0, "", 3,
         "RENEGADE.DAT not found. Read the dam docs."},
        {"a short RENEGADE.DAT", [](BbsTree& t) { t.Write("RENEGADE.DAT", std::string(100, '\0')); }, 100,
         "Runtime error 100 at 00000004 TID=1.\r\n", -1, ""},
        {"no answer file", [](BbsTree& t) { std::filesystem::remove(t / "ans/YLLIX1.ASW"); }, 0, "", 3,
         "Can't open .ASW file"},
        {"a directory as the answer file",
         [](BbsTree& t) { std::filesystem::remove(t / "ans/YLLIX1.ASW"); t.MakeDir("ans/YLLIX1.ASW"); }, 0, "", 3,
         "Can't open .ASW file"},
        {"a partial node record", [](BbsTree& t) { t.Write("node/MULTNODE.DAT", NodeTableOf({1}) + "x"); }, 100,
         "Runtime error 100 at 00000010 TID=1.\r\n", -1, ""},
        {"a directory as a message file", [](BbsTree& t) { t.MakeDir("node/MESSAGE.1"); }, 0, "", 5,
         "Unable to Modify MESSAGE.1!!"},
    };
    for (const Case& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        c.arrange(bbs);
        const YellixRun r = RunUnderWine(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, c.status) << c.what;
        EXPECT_EQ(r.run.standardError, c.report) << c.what;
        if (c.row >= 0) {
            EXPECT_EQ(r.screen.Row(c.row), c.message) << c.what;
        }
    }
}

// A word that no Windows name may hold ("YLLIX:x.ASW" would be the stream "x.ASW" of the file
// "YLLIX") is refused as on every build: nothing is read or sent.
TEST_F(UnderWine, WordThatNoNameMayHoldIsRefused) {
    for (const char* word : {":x", "a*", "a?", "a|b", "a<b", "a>b", "a\"b"}) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX", kAnswers);
        const YellixRun r = RunUnderWine(bbs.path(), {word});
        EXPECT_EQ(r.run.exitStatus, 0) << word;
        EXPECT_EQ(r.screen.Row(3), "Can't open .ASW file") << word;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << word;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX"), kAnswers) << word;
    }
}

// Runs at once take their turns on the run lock: every entry once and whole.
TEST_F(UnderWine, ManyRunsAtOnce) {
    constexpr int kRuns = 12;
    constexpr int kNodes = 24;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
    for (int i = 0; i < kRuns; ++i) {
        bbs.Write("ans/YLLIXw" + std::to_string(i) + ".ASW", AnswerFileOf("u" + std::to_string(100 + i), "d", "x"));
    }
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back({WineRun(), WindowsProgram(), "w" + std::to_string(i)});
    EXPECT_EQ(RunAllAtOnce(bbs.path(), runs), kRuns);
    for (int node = 1; node <= kNodes; ++node) {
        const MessageFile file = ParseMessageFile(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))));
        EXPECT_TRUE(file.whole) << node;
        std::set<std::string> entries(file.entries.begin(), file.entries.end());
        EXPECT_EQ(file.entries.size(), static_cast<std::size_t>(kRuns)) << node;
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(kRuns)) << node;
    }
}

// A second run 0.2 s after the first, on an answer file that takes the first longer than the
// bounded wait under wine: the second waits while the first shows its progress, and each block
// reaches every node once.
TEST_F(UnderWine, SecondRunWaitsAsLongAsTheFirstWorks) {
    constexpr int kBlocks = 200;
    constexpr int kNodes = 255;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
    std::string answers;
    std::vector<std::string> senders;
    for (int b = 0; b < kBlocks; ++b) {
        answers += AnswerFileOf("u" + std::to_string(100 + b), "d", "block");
        senders.push_back(ExpectedLine("u" + std::to_string(100 + b), "says", "block"));
    }
    bbs.Write("ans/YLLIX1.ASW", answers);
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = StartCommand(bbs.path(), {WineRun(), WindowsProgram(), "1"});
    usleep(200000);
    const pid_t second = StartCommand(bbs.path(), {WineRun(), WindowsProgram(), "1"});
    EXPECT_EQ(ExitStatusOf(first), 0);
    EXPECT_EQ(ExitStatusOf(second), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int twice = 0;
    for (int node = 1; node <= kNodes; ++node) {
        const MessageFile file = ParseMessageFile(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))));
        EXPECT_TRUE(file.whole) << node;
        EXPECT_EQ(file.entries, senders) << node;
        twice += file.entries.size() > senders.size() ? static_cast<int>(file.entries.size() - senders.size()) : 0;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    std::cout << "under wine, a long run and a second: " << kBlocks << " blocks at " << kNodes << " nodes in "
              << seconds << " s, " << twice << " entries twice\n";
}

// wine's console draws light grey as the terminal's default colour and shows no blink; the
// banner, the rule and the colours otherwise stand as on POSIX.
// The pen wine's console leaves for a program that draws nothing, in its own attributes.
int PenAtTheStart(const std::string& directory) {
    const YellixRun plain = RunUnderWine(directory, {"--version"});
    return plain.screen.PenForeground();
}

TEST_F(UnderWine, ScreenShowsTheBannerTheRuleAndTheColours) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    const YellixRun r = RunUnderWine(bbs.path(), {"1"});
    const Screen& s = r.screen;
    EXPECT_EQ(s.Row(1), " %% Yellix/2  v1.6\u0393 os/2     a broadcast door for Renegade sysops %%");
    std::string rule;
    for (int i = 0; i < 71; ++i) rule += "\u2500";
    EXPECT_EQ(s.Row(2), rule);
    EXPECT_EQ(s.Cell(1, 1).fg, AnsiIndex(8));
    EXPECT_EQ(s.Cell(1, 4).fg, AnsiIndex(15));
    EXPECT_EQ(s.Cell(1, 20).fg, AnsiIndex(11));
    EXPECT_EQ(s.Cell(1, 20).ch, U'o');
    const YellixRun usage = RunUnderWine(bbs.path(), {});
    EXPECT_EQ(usage.screen.Row(2), "Doh not the right parameters");
    EXPECT_EQ(usage.screen.Cell(2, 0).fg, AnsiIndex(13));
    // What the console shows after the program, here cmd's own echo, takes the console's own
    // attributes, not the white of the program's last line.
    RunOptions then;
    then.launcher = {WineRun(), "cmd", "/c"};
    then.program = WindowsProgram();
    then.terminalOnStandardOutput = true;
    const YellixRun after(bbs.path(), {"&", "echo", "afterwards"}, then);
    int row = 0;
    while (row < 24 && after.screen.Row(row).rfind("afterwards", 0) != 0) ++row;
    ASSERT_LT(row, 24) << after.run.terminalBytes;
    EXPECT_EQ(after.screen.Row(row - 1), "Please read the DOCS.");
    EXPECT_EQ(after.screen.Cell(row - 1, 0).fg, AnsiIndex(15));
    EXPECT_EQ(after.screen.Cell(row, 0).fg, PenAtTheStart(bbs.path()));
}

// yellix-show.exe beside it: the sample's message in the default scheme's colours from where the
// cursor stands, then followed: an appended entry shows, a file created again is read from its
// start, and Ctrl-C ends it with status 0.
TEST_F(UnderWine, ShowListsAndFollowsAMessageFile) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    const std::string file = dir / "node/MESSAGE.2";
    int steps = 0;
    RunOptions options;
    options.launcher = {WineRun()};
    options.program = (std::filesystem::path(WindowsProgram()).parent_path() / "yellix-show.exe").string();
    options.terminalOnStandardOutput = true;
    options.rows = 40;
    options.respond = InSteps({{"waiting for new entries",
                                [&] {
                                    std::ofstream(file, std::ios::binary | std::ios::app) << Entry("^3appended");
                                    return "";
                                }},
                               {"appended",
                                [&] {
                                    // Held open, the old file keeps its number, which the new one
                                    // could take otherwise: only its identity tells it apart then.
                                    const int old = open(file.c_str(), O_RDONLY);
                                    std::filesystem::remove(file);
                                    dir.Write("node/MESSAGE.2", Entry("^4new file") + Entry(std::string(90, '=')));
                                    close(old);
                                    return "";
                                }},
                               {"entry 2, 90", [] { return "\x03"; }}},
                              steps);
    const YellixRun r(dir.path(), {"-f", "node\\MESSAGE.2"}, options);
    const Screen& s = r.screen;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(s.Row(0), "node\\MESSAGE.2");
    EXPECT_EQ(s.Row(3), "Message from Joe Sysop on node 1:");
    EXPECT_EQ(s.Cell(3, 0).fg, AnsiIndex(14));
    EXPECT_EQ(s.Row(6), "Hello from node 1");
    EXPECT_EQ(s.Row(9), "appended");
    EXPECT_EQ(s.Row(10), "node\\MESSAGE.2 was created again");
    EXPECT_EQ(s.Row(11), "entry 1, 10 characters:");
    EXPECT_EQ(s.Row(12), "new file");
    EXPECT_EQ(s.Cell(12, 0).fg, AnsiIndex(9));
    for (int row = 0; row < 13; ++row) EXPECT_EQ(s.Row(row).find('^'), std::string::npos) << row;
}

// yellix-check.exe beside yellix.exe: the run's own steps under Windows' file system calls, its
// verdict beside the real run's outcome, the system's words beside each number, and no warning
// on Windows paths, which Windows opens as stored.
TEST_F(UnderWine, CheckAgreesWithTheRun) {
    const std::string check = (std::filesystem::path(WindowsProgram()).parent_path() / "yellix-check.exe").string();
    for (const bool answers : {true, false}) {
        TempDir dir;
        WriteSampleBbs(dir.path());
        dir.Write("yellix.cfg", "says\r\n");
        dir.Write("ans/YLLIX1.INF", "Enter: *\r\n");
        MapWineDrive('y', dir.path());
        dir.Write("RENEGADE.DAT", ConfigRecord("Y:\\ANS\\", "y:\\node\\"));
        if (!answers) std::filesystem::remove(dir / "ans/YLLIX1.ASW");
        RunOptions options;
        options.launcher = {WineRun()};
        options.program = check;
        const YellixRun verdict(dir.path(), {"1"}, options);
        const std::string& text = verdict.run.standardOutput;
        EXPECT_EQ(verdict.run.exitStatus, answers ? 0 : 1) << text;
        EXPECT_EQ(text.find("is a DOS path"), std::string::npos) << text;
        EXPECT_FALSE(dir.Exists("node/MESSAGE.4")) << text;
        if (!answers) {
            EXPECT_NE(text.find("(error 2, "), std::string::npos) << text;
        }
        const YellixRun r = RunUnderWine(dir.path(), {"1"});
        const bool delivered = dir.Exists("ans/YLLIX1.ASW") && ReadFile(dir / "ans/YLLIX1.ASW").empty() &&
                               dir.Exists("node/MESSAGE.4") && ReadFile(dir / "node/MESSAGE.4") == Entry(kLine);
        EXPECT_EQ(delivered, answers);
    }
}

// On the console yellix-check.exe writes in the console's own characters: the screen the run
// would leave shows the banner's gamma and the rule's line, not their UTF-8 bytes read in the
// console's code page.
TEST_F(UnderWine, CheckWritesInTheConsolesCharacters) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    dir.Write("yellix.cfg", "says\r\n");
    dir.Write("ans/YLLIX1.INF", "Enter: *\r\n");
    RunOptions options;
    options.launcher = {WineRun()};
    options.program = (std::filesystem::path(WindowsProgram()).parent_path() / "yellix-check.exe").string();
    options.terminalOnStandardOutput = true;
    options.rows = 100;
    options.columns = 200;
    const YellixRun r(dir.path(), {"1"}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    std::string rule;
    for (int i = 0; i < 71; ++i) rule += "\u2500";
    int banner = -1;
    for (int row = 0; row < 100 && banner < 0; ++row) {
        if (r.screen.Row(row).rfind("  |  %% Yellix/2  v", 0) == 0) banner = row;
    }
    ASSERT_GE(banner, 0);
    EXPECT_EQ(r.screen.Row(banner), "  |  %% Yellix/2  v1.6\u0393 os/2     a broadcast door for Renegade sysops %%");
    EXPECT_EQ(r.screen.Row(banner + 1), "  | " + rule);
    EXPECT_EQ(r.screen.Row(0).rfind("yellix-check 1.6: what \"yellix 1\" would do in \"", 0), 0u);
}

// The answer file is closed while each line goes out and opened again for the next block; a node
// whose file is a directory is passed over and the file emptied; an answer file that may only be
// read is erased and created again empty.
TEST_F(UnderWine, AnswerFileResetAndANodePassedOver) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 1, 1}));
    bbs.MakeDir("node/MESSAGE.2");
    const std::string second = AnswerFileOf("Ann", "5:44 PM", "me too");
    bbs.Write("ans/YLLIX1.ASW", kAnswers + second);
    const YellixRun r = RunUnderWine(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(5), "Unable to Modify MESSAGE.2!!");
    const std::string both = Entry(kLine) + Entry(ExpectedLine("Ann", "says", "me too"));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), both);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.3"), both);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");

    // A new answer: the block just sent, written again, would be one the run knows it sent.
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:45 PM", "Hello again"));
    std::filesystem::permissions(bbs / "ans/YLLIX1.ASW", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
    const YellixRun readOnly = RunUnderWine(bbs.path(), {"1"});
    EXPECT_EQ(readOnly.run.exitStatus, 0);
    EXPECT_EQ(readOnly.run.standardError, "");
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), both + Entry(ExpectedLine("Joe Sysop", "says", "Hello again")));
}

// wine shows a host's symbolic link to a file as that file (no reparse point, not even with
// FILE_FLAG_OPEN_REPARSE_POINT), a link to a directory as a reparse point, and a link to nothing as
// no file at all: it is left out of the listing and opens as a missing file, but a create-new open
// finds its name taken and an open-always creates the file it names. So a link to nothing at a
// message file's name, listed or not, and at the answer file's, creates nothing outside: the node
// is passed over, the others are served, and an answer file that is such a link cannot be opened.
TEST_F(UnderWine, LinksToNothingCreateNothing) {
    struct Case {
        const char* what;
        const char* nodeDirectory;  // as RENEGADE.DAT stores it
        const char* name;           // where the link stands
        int row;
        std::string message;
    } cases[] = {
        {"a message file's name, listed", "node/", "node/MESSAGE.2", 5, "Unable to Modify MESSAGE.2!!"},
        {"an absent message file's name, listed", "y:\\node\\", "node/MESSAGE.4", 5, "Unable to Modify MESSAGE.4!!"},
        {"a message file's name behind a prefix, not listed", "node", "nodeMESSAGE.4", 5, "Unable to Modify MESSAGE.4!!"},
        {"the answer file's name", "node/", "ans/YLLIX1.ASW", 3, "Can't open .ASW file"},
    };
    for (const Case& c : cases) {
        BbsTree bbs;
        TempDir outside;
        const std::string prefix = std::string(c.nodeDirectory) == "node" ? "node" : "node/";
        MapWineDrive('y', bbs.path());
        bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", c.nodeDirectory));
        bbs.Write(prefix + "MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        bbs.Write(prefix + "MESSAGE.2", kEarlier);
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        std::filesystem::remove(bbs / c.name);
        ASSERT_EQ(symlink((outside / "nothing").c_str(), (bbs / c.name).c_str()), 0) << c.what;
        const YellixRun r = RunUnderWine(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.what;
        EXPECT_EQ(r.run.standardError, "") << c.what;
        EXPECT_EQ(r.screen.Row(c.row), c.message) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << c.what;
        EXPECT_EQ(std::filesystem::read_symlink(bbs / c.name).string(), outside / "nothing") << c.what;
        const bool answerLinked = std::string(c.name) == "ans/YLLIX1.ASW";
        if (!answerLinked) {
            EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "") << c.what;
        }
        const std::string other = std::string(c.name) == "node/MESSAGE.2" ? prefix + "MESSAGE.4" : prefix + "MESSAGE.2";
        const std::string before = other == prefix + "MESSAGE.2" ? kEarlier : "";
        EXPECT_EQ(bbs.Exists(other) ? ReadFile(bbs / other) : "", before + (answerLinked ? "" : Entry(kLine))) << c.what;
    }
}

// The one link that wine shows as a reparse point is a host's link to a directory: at a message
// file's name, yellix-check.exe names it and where it points (on wine's drive Z:, the host's root),
// and the run passes the node over and serves the other.
TEST_F(UnderWine, CheckNamesALinkToADirectoryAtAMessageFilesName) {
    const std::string check = (std::filesystem::path(WindowsProgram()).parent_path() / "yellix-check.exe").string();
    BbsTree bbs;
    TempDir outside;
    outside.MakeDir("directory");
    bbs.Write("yellix.cfg", "says\r\n");
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    ASSERT_EQ(symlink((outside / "directory").c_str(), (bbs / "node/MESSAGE.2").c_str()), 0);
    std::string target = "Z:" + (outside / "directory");
    for (char& c : target) c = c == '/' ? '\\' : c;
    RunOptions options;
    options.launcher = {WineRun()};
    options.program = check;
    const YellixRun verdict(bbs.path(), {"1"}, options);
    const std::string& text = verdict.run.standardOutput;
    EXPECT_EQ(verdict.run.exitStatus, 1) << text;
    EXPECT_NE(text.find("opens \"node/MESSAGE.2\" for reading and writing: fails (error 5, "), std::string::npos) << text;
    EXPECT_NE(text.find("\"node/MESSAGE.2\" is a symbolic link to \"" + target + "\", which a run refuses"), std::string::npos)
        << text;
    EXPECT_NE(text.find("to do: put the file itself at \"node/MESSAGE.2\" in place of the link"), std::string::npos) << text;
    const YellixRun r = RunUnderWine(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(5), "Unable to Modify MESSAGE.2!!");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.4"), Entry(kLine));
    EXPECT_TRUE(std::filesystem::is_empty(outside / "directory"));
    EXPECT_EQ(std::filesystem::read_symlink(bbs / "node/MESSAGE.2").string(), outside / "directory");
}

// /? and -? answer as --help does, as Windows programs answer them: the same text, status 0, no
// file touched.
TEST_F(UnderWine, QuestionMarkOptionsAreTheHelp) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    const YellixRun help = RunUnderWine(bbs.path(), {"--help"});
    ASSERT_EQ(help.screen.Row(0), "usage: yellix WORD");
    for (const std::string option : {"/?", "-?"}) {
        const YellixRun r = RunUnderWine(bbs.path(), {option});
        EXPECT_EQ(r.run.exitStatus, 0) << option;
        for (int row = 0; row < 12; ++row) EXPECT_EQ(r.screen.Row(row), help.screen.Row(row)) << option << " row " << row;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers) << option;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << option;
    }
}

}  // namespace
