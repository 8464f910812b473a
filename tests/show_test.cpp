// yellix-show on real message files, read back from a terminal emulator: entries in colour, line
// codes as breaks, and damaged files reported.
#include <gtest/gtest.h>

#include "tests/expected_line.h"
#include "tests/yellix_run.h"

namespace {

const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");

// On a terminal: standard output is the terminal, as when a sysop types the command.
YellixRun Show(const TempDir& dir, const std::vector<std::string>& files) {
    RunOptions options;
    options.program = YELLIX_SHOW_PATH;
    options.terminalOnStandardOutput = true;
    return YellixRun(dir.path(), files, options);
}

// Into a pipe, in the locale given.
YellixRun ShowIntoPipe(const TempDir& dir, const std::vector<std::string>& arguments, const char* locale = "C.UTF-8") {
    RunOptions options;
    options.program = YELLIX_SHOW_PATH;
    options.inChild = [locale] {
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", locale, 1);
    };
    return YellixRun(dir.path(), arguments, options);
}

TEST(MessageViewer, ListsEntriesInColourWithLineCodesAsBreaks) {
    TempDir dir;
    dir.Write("MESSAGE.2", Entry("^1Hello from node 1") + Entry(kLine));
    const YellixRun r = Show(dir, {"MESSAGE.2"});
    const Screen& s = r.screen;
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(s.Row(0), "MESSAGE.2");
    EXPECT_EQ(s.Row(1), "entry 1, 19 characters:");
    EXPECT_EQ(s.Row(2), "^1Hello from node 1");
    EXPECT_EQ(s.Row(3), "entry 2, 73 characters:");
    EXPECT_EQ(s.Row(4), "Joe Sysop says (Yellix/2 v1.6\u0393):");
    EXPECT_EQ(s.Row(5), "*Hello all nodes");
    EXPECT_EQ(s.Cell(4, 0).fg, AnsiIndex(11));
    EXPECT_EQ(s.Cell(4, 15).fg, AnsiIndex(5));
    EXPECT_EQ(s.Cell(4, 16).fg, AnsiIndex(13));
    EXPECT_EQ(s.Cell(5, 0).fg, AnsiIndex(14));
    EXPECT_EQ(s.Cell(5, 1).fg, AnsiIndex(10));
    EXPECT_EQ(s.bells, 0);
    EXPECT_EQ(s.PenForeground(), AnsiIndex(7));
}

// Colours above 15 blink on a PC screen; the terminal must be told so, and told again when a
// colour without blink follows.
TEST(MessageViewer, BlinkingColoursBlinkOnTheTerminal) {
    TempDir dir;
    dir.Write("MESSAGE.1", Entry("|28alarm|12calm|31again"));
    const YellixRun r = Show(dir, {"MESSAGE.1"});
    const Screen& s = r.screen;
    ASSERT_EQ(s.Row(2), "alarmcalmagain");
    EXPECT_TRUE(s.Cell(2, 0).blink);
    EXPECT_EQ(s.Cell(2, 0).fg, AnsiIndex(12));
    EXPECT_FALSE(s.Cell(2, 5).blink);
    EXPECT_EQ(s.Cell(2, 5).fg, AnsiIndex(12));
    EXPECT_TRUE(s.Cell(2, 9).blink);
    EXPECT_EQ(s.Cell(2, 9).fg, AnsiIndex(15));
    EXPECT_FALSE(s.Cell(1, 0).blink);
}

// The later releases name their message files MSG<n>.TMP; the viewer reads them the same way.
TEST(MessageViewer, ReadsTheLaterReleasesFileNames) {
    TempDir dir;
    dir.Write("MSG7.TMP", Entry(kLine));
    const YellixRun r = Show(dir, {"MSG7.TMP"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(0), "MSG7.TMP");
    EXPECT_EQ(r.screen.Row(2), "Joe Sysop says (Yellix/2 v1.6\u0393):");
}

TEST(MessageViewer, DamagedFileIsReportedNotGuessedAt) {
    TempDir dir;
    dir.Write("MESSAGE.1", Entry("whole") + std::string(1, '\x32') + "only ten..");
    const YellixRun r = Show(dir, {"MESSAGE.1"});
    EXPECT_EQ(r.run.exitStatus, 1);
    EXPECT_EQ(r.screen.Row(2), "whole");
    EXPECT_EQ(r.screen.Row(3), "damaged: the entry at byte 6 claims 50 characters, only 10 follow");
    EXPECT_EQ(r.screen.Cell(3, 0).fg, AnsiIndex(12));
}

// Into a pipe the entries come as plain text, glyphs in the locale's character set; with --raw
// exactly as stored. Nothing is drawn on the terminal.
TEST(MessageViewer, IntoAPipePlainText) {
    TempDir dir;
    dir.Write("MESSAGE.2", Entry("\r\n^5Message from Joe:^1\r\n") + Entry(kLine));
    const YellixRun plain = ShowIntoPipe(dir, {"MESSAGE.2"});
    EXPECT_EQ(plain.run.exitStatus, 0);
    EXPECT_EQ(plain.run.standardOutput,
              "MESSAGE.2\nentry 1, 25 characters:\n\n^5Message from Joe:^1\n\nentry 2, 73 characters:\n"
              "Joe Sysop says (Yellix/2 v1.6\u0393):\n*Hello all nodes\n\n");
    EXPECT_EQ(plain.screen.Row(0), "");
    const YellixRun cp437 = ShowIntoPipe(dir, {"MESSAGE.2"}, "en_US.IBM437");
    EXPECT_NE(cp437.run.standardOutput.find("(Yellix/2 v1.6\xE2):"), std::string::npos);
    const YellixRun raw = ShowIntoPipe(dir, {"--raw", "MESSAGE.2"});
    EXPECT_EQ(raw.run.standardOutput, "MESSAGE.2\nentry 1, 25 characters:\n\r\n^5Message from Joe:^1\r\n\n"
                                      "entry 2, 73 characters:\n" + kLine + "\n");
    const YellixRun help = ShowIntoPipe(dir, {"--help"});
    EXPECT_EQ(help.run.exitStatus, 0);
    EXPECT_EQ(help.run.standardOutput.rfind("usage: yellix-show [--raw] MESSAGE-FILE...\n", 0), 0u);
    EXPECT_EQ(ShowIntoPipe(dir, {"--version"}).run.standardOutput, "yellix-show 1.6\n");
    const YellixRun none = ShowIntoPipe(dir, {});
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_EQ(none.run.standardError, "usage: yellix-show [--raw] MESSAGE-FILE...\n");
}

TEST(MessageViewer, MissingFileAndNoFile) {
    TempDir dir;
    dir.Write("MESSAGE.3", "");
    const YellixRun r = Show(dir, {"MESSAGE.3", "MESSAGE.9"});
    EXPECT_EQ(r.run.exitStatus, 2);
    EXPECT_EQ(r.screen.Row(0), "MESSAGE.3");
    EXPECT_EQ(r.screen.Row(1), "no entries");
    EXPECT_EQ(r.screen.Row(2), "cannot read MESSAGE.9 (error 2)");
    const YellixRun none = Show(dir, {});
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_EQ(none.screen.Row(0), "usage: yellix-show [--raw] MESSAGE-FILE...");
}

// A wrong command line ends with status 2, kept apart from 1 (a damaged file) and 0, with the
// usage on standard error, into a pipe and on a terminal alike.
TEST(MessageViewer, WrongCommandLineEndsWithStatusTwo) {
    TempDir dir;
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, std::vector<std::string>{"--raw"}}) {
        const YellixRun piped = ShowIntoPipe(dir, words);
        EXPECT_EQ(piped.run.exitStatus, 2) << words.size();
        EXPECT_EQ(piped.run.standardError, "usage: yellix-show [--raw] MESSAGE-FILE...\n") << words.size();
        EXPECT_EQ(piped.run.standardOutput, "") << words.size();
        const YellixRun shown = Show(dir, words);
        EXPECT_EQ(shown.run.exitStatus, 2) << words.size();
    }
}

}  // namespace
