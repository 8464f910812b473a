// The run as a whole, under a real terminal: the usage path, the banners and their colours, the
// command line, and how each ending reaches the exit status and standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/yellix_run.h"

namespace {

const std::string kCredit = "a broadcast door for Renegade sysops";
const std::string kUsageBanner = " %% Yellix/2  1.6\u0393 os/2 " + kCredit + " %%";
const std::string kRunBanner = " %% Yellix/2  v1.6\u0393 os/2     " + kCredit + " %%";

std::string RuleLine() {
    std::string rule;
    for (int i = 0; i < 71; ++i) rule += "\u2500";
    return rule;
}

void ExpectUsageScreen(const YellixRun& r) {
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(0), kUsageBanner);
    EXPECT_EQ(r.screen.Row(1), RuleLine());
    EXPECT_EQ(r.screen.Row(2), "Doh not the right parameters");
    EXPECT_EQ(r.screen.Row(3), "Please read the DOCS.");
    EXPECT_EQ(r.screen.Row(4), "");
    EXPECT_EQ(r.screen.CursorRow(), 4);
    EXPECT_EQ(r.screen.CursorColumn(), 0);
}

// The usage path reads no file: a tree without a settings file would otherwise end in the report.
TEST(UsagePath, EveryWordCountButOne) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"1", "2"}, {"a b"}, {"a\tb"}, {"", ""}, {" \t "}, {"x", "", "y"},
    };
    for (const auto& words : cases) {
        TempDir empty;
        const YellixRun r(empty.path(), words);
        SCOPED_TRACE(testing::PrintToString(words));
        ExpectUsageScreen(r);
    }
}

TEST(UsagePath, ColoursOfTheBannerAndMessages) {
    TempDir empty;
    const YellixRun r(empty.path(), {});
    const Screen& s = r.screen;
    EXPECT_EQ(s.Cell(0, 1).fg, AnsiIndex(8));  // "%%"
    EXPECT_EQ(s.Cell(0, 4).ch, U'Y');
    EXPECT_EQ(s.Cell(0, 4).fg, AnsiIndex(15));
    EXPECT_EQ(s.Cell(0, 17).ch, kGamma);
    EXPECT_EQ(s.Cell(0, 17).fg, AnsiIndex(15));
    EXPECT_EQ(s.Cell(0, 19).ch, U'o');
    EXPECT_EQ(s.Cell(0, 19).fg, AnsiIndex(11));
    EXPECT_EQ(s.Cell(0, 24).fg, AnsiIndex(7));  // the credit text
    EXPECT_EQ(s.Cell(0, static_cast<int>(24 + kCredit.size() + 1)).ch, U'%');
    EXPECT_EQ(s.Cell(0, static_cast<int>(24 + kCredit.size() + 1)).fg, AnsiIndex(8));
    EXPECT_EQ(s.Cell(1, 0).fg, AnsiIndex(8));  // the rule takes the colour the banner left
    EXPECT_EQ(s.Cell(1, 70).ch, kHorizontalLine);
    EXPECT_EQ(s.Cell(2, 0).fg, AnsiIndex(13));
    EXPECT_EQ(s.Cell(3, 0).fg, AnsiIndex(15));
    EXPECT_EQ(s.PenForeground(), -1);  // the terminal's own colours back, not the last attribute
    EXPECT_EQ(s.Cell(10, 10).bg, AnsiIndex(0));  // cleared in the start-up background
    for (int row = 0; row < 4; ++row) EXPECT_FALSE(s.Cell(row, 1).blink);
}

TEST(UsagePath, DrawsOnTheTerminalOnlyAndClearsOnce) {
    TempDir empty;
    const YellixRun r(empty.path(), {});
    EXPECT_EQ(r.run.standardOutput, "");
    EXPECT_EQ(r.run.terminalBytes.find("\x1b[?1049"), std::string::npos);
    const auto clear = r.run.terminalBytes.find("\x1b[2J");
    EXPECT_NE(clear, std::string::npos);
    EXPECT_EQ(r.run.terminalBytes.find("\x1b[2J", clear + 1), std::string::npos);
}

TEST(UsagePath, WithoutAControllingTerminalNothingIsDrawnAndTheRunEnds) {
    TempDir empty;
    RunOptions options;
    options.controllingTerminal = false;
    const YellixRun r(empty.path(), {}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.terminalBytes, "");
    EXPECT_EQ(r.run.standardOutput, "");
    EXPECT_EQ(r.run.standardError, "");
}

// --help and --version answer on standard output as the sysop tools do: nothing drawn, no file
// opened, the BBS's files as they were, even in a BBS's directory.
TEST(StandardOptions, AnswerOnStandardOutputAndTouchNothing) {
    for (const std::string option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        TempDir empty;
        const YellixRun r(empty.path(), {option});
        EXPECT_EQ(r.run.exitStatus, 0);
        EXPECT_EQ(r.run.terminalBytes, "");
        EXPECT_EQ(r.run.standardError, "");
        EXPECT_EQ(std::filesystem::directory_iterator(empty.path()), std::filesystem::directory_iterator());
        if (option == "--help") {
            EXPECT_EQ(r.run.standardOutput.rfind("usage: yellix WORD\n", 0), 0u) << r.run.standardOutput;
        } else {
            EXPECT_EQ(r.run.standardOutput, "yellix 1.6\n");
        }

        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        const std::string answers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
        bbs.Write("ans/YLLIX1.ASW", answers);
        TempDir logs;
        const std::string logPath = logs / "calls.log";
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        options.inChild = [logPath] { setenv("YELLIX_FAULT_LOG", logPath.c_str(), 1); };
        const YellixRun traced(bbs.path(), {option}, options);
        EXPECT_EQ(traced.run.exitStatus, 0);
        EXPECT_EQ(traced.run.standardOutput, r.run.standardOutput);
        EXPECT_EQ(traced.run.terminalBytes, "");
        EXPECT_EQ(logs.Exists("calls.log") ? ReadFile(logPath) : "", "");  // no call of the file layer
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), answers);
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    }
}

// A DOS emulator starts the door as a host program with no controlling terminal, its standard
// output (or error) on the emulator's terminal: the door draws there. A pipe is never drawn on.
TEST(UsagePath, WithoutAControllingTerminalItDrawsOnAStandardDescriptorThatIsATerminal) {
    for (const bool onError : {false, true}) {
        TempDir empty;
        RunOptions options;
        options.controllingTerminal = false;
        (onError ? options.terminalOnStandardError : options.terminalOnStandardOutput) = true;
        const YellixRun r(empty.path(), {}, options);
        SCOPED_TRACE(onError ? "standard error" : "standard output");
        ExpectUsageScreen(r);
        EXPECT_EQ(r.run.standardOutput, "");
    }
}

TEST(RunPath, WithoutAControllingTerminalTheBannerIsDrawnOnStandardOutput) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    RunOptions options;
    options.controllingTerminal = false;
    options.terminalOnStandardOutput = true;
    const YellixRun r(bbs.path(), {"1"}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(1), kRunBanner);
    EXPECT_EQ(r.screen.Row(2), RuleLine());
    EXPECT_EQ(r.screen.CursorRow(), 5);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

// A door may be started in a background process group, on a terminal that stops background
// writers: the run must neither stop nor lose its drawing.
TEST(UsagePath, InTheBackgroundOfATerminalThatStopsBackgroundWriters) {
    TempDir empty;
    RunOptions options;
    options.inChild = [] {
        const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        const pid_t foreground = fork();
        if (foreground == 0) {  // holds the foreground for a while, then goes
            setpgid(0, 0);
            const int devNull = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) dup2(devNull, fd);
            sleep(3);
            _exit(0);
        }
        setpgid(foreground, foreground);
        termios modes{};
        tcgetattr(tty, &modes);
        modes.c_lflag |= TOSTOP;
        tcsetattr(tty, TCSANOW, &modes);
        signal(SIGTTOU, SIG_IGN);  // only while handing the terminal over
        tcsetpgrp(tty, foreground);
        signal(SIGTTOU, SIG_DFL);
        close(tty);
    };
    const YellixRun r(empty.path(), {}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(0), kUsageBanner);
}

TEST(UsagePath, TerminalOfAnotherSize) {
    TempDir empty;
    RunOptions options;
    options.rows = 30;
    options.columns = 100;
    const YellixRun r(empty.path(), {"a", "b"}, options);
    EXPECT_EQ(r.screen.Row(0), kUsageBanner);
    EXPECT_EQ(r.screen.CursorRow(), 4);
}

// The first word names the answer file: "YLLIX" + word + ".ASW".
TEST(RunPath, OneWordHoweverTheArgumentsAreSplit) {
    const std::vector<std::vector<std::string>> cases = {{"X"}, {"", "X"}, {" X "}, {"\tX", ""}};
    for (const auto& words : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIXX.ASW", AnswerFileOf("Sam", "now", "hi"));
        const YellixRun r(bbs.path(), words);
        SCOPED_TRACE(testing::PrintToString(words));
        EXPECT_EQ(r.run.exitStatus, 0);
        EXPECT_EQ(r.screen.Row(1), kRunBanner);
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIXX.ASW"), "");
        EXPECT_TRUE(bbs.Exists("node/MESSAGE.1"));
    }
}

TEST(RunPath, NormalRunLeavesBannerRuleAndTwoEmptyLines) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    const YellixRun r(bbs.path(), {"1"});
    const Screen& s = r.screen;
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.run.standardOutput, "");
    EXPECT_EQ(s.Row(0), "");
    EXPECT_EQ(s.Row(1), kRunBanner);
    EXPECT_EQ(s.Row(2), RuleLine());
    for (int row = 3; row < 25; ++row) EXPECT_EQ(s.Row(row), "") << row;
    EXPECT_EQ(s.CursorRow(), 5);
    EXPECT_EQ(s.CursorColumn(), 0);
    EXPECT_EQ(s.PenForeground(), -1);  // the terminal's own colours back, not the last attribute
    EXPECT_EQ(s.bells, 0);  // the broadcast's bell goes to the nodes, not to this console
    EXPECT_EQ(s.Cell(1, 5).fg, AnsiIndex(15));
    EXPECT_EQ(s.Cell(1, 22).fg, AnsiIndex(11));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

TEST(RunPath, MissingSettingsFileEndsWithTheReportOnAClearedScreen) {
    BbsTree bbs;
    std::filesystem::remove(bbs / "yellix.cfg");
    std::filesystem::remove(bbs / "RENEGADE.DAT");  // never reached: its message would show
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 2);
    EXPECT_EQ(r.run.standardError, Report(2, CheckSite::SettingsOpen));
    for (int row = 0; row < 25; ++row) EXPECT_EQ(r.screen.Row(row), "") << row;
    EXPECT_EQ(r.screen.CursorRow(), 0);
}

TEST(RunPath, ReportThatCannotBeWrittenStillEndsWithItsCode) {
    BbsTree bbs;
    std::filesystem::remove(bbs / "yellix.cfg");
    RunOptions options;
    options.inChild = [] {
        int unread[2];
        if (pipe(unread) != 0) _exit(124);
        close(unread[0]);
        dup2(unread[1], 2);
    };
    const YellixRun r(bbs.path(), {"1"}, options);
    EXPECT_EQ(r.run.exitStatus, 2);
}

}  // namespace

namespace {

// The program wraps at once after the last column and scrolls on the bottom row; the terminal's
// own pending wrap must not shift a line.
TEST(SmallTerminal, WrapAndScrollMatchThePcScreen) {
    TempDir empty;
    RunOptions narrow;
    narrow.columns = 40;
    const YellixRun wrapped(empty.path(), {}, narrow);
    const std::string banner = wrapped.screen.Row(0) + wrapped.screen.Row(1);
    EXPECT_EQ(banner, kUsageBanner);
    EXPECT_EQ(wrapped.screen.Row(4), "Doh not the right parameters");
    EXPECT_EQ(wrapped.screen.CursorRow(), 6);

    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe", "d", "hi"));
    RunOptions low;
    low.rows = 5;
    const YellixRun scrolled(bbs.path(), {"1"}, low);
    EXPECT_EQ(scrolled.run.exitStatus, 0);
    EXPECT_EQ(scrolled.screen.Row(0), kRunBanner);
    EXPECT_EQ(scrolled.screen.Row(1), RuleLine());
    EXPECT_EQ(scrolled.screen.Row(4), "");
    EXPECT_EQ(scrolled.screen.Cell(4, 79).bg, AnsiIndex(0));
    EXPECT_EQ(scrolled.screen.CursorRow(), 4);
    EXPECT_EQ(scrolled.screen.CursorColumn(), 0);
}

// Under a locale whose character set is code page 437 the glyphs go to the terminal as their own
// bytes: the rule line is a row of 0xC4 and the version's mark is 0xE2.
TEST(Screen, UnderACodePage437LocaleTheGlyphsAreRawBytes) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("J", "d", "m"));
    for (const char* locale : {"en_US.IBM437", "de_DE.cp437", "C.UTF-8"}) {
        RunOptions options;
        options.inChild = [locale] {
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setenv("LANG", locale, 1);
        };
        const YellixRun r(bbs.path(), {"1"}, options);
        const bool raw = std::string(locale) != "C.UTF-8";
        EXPECT_EQ(r.run.terminalBytes.find(std::string(71, '\xC4')) != std::string::npos, raw) << locale;
        EXPECT_EQ(r.run.terminalBytes.find("v1.6\xE2") != std::string::npos, raw) << locale;
        EXPECT_EQ(r.run.terminalBytes.find("v1.6\u0393") != std::string::npos, !raw) << locale;
    }
}

}  // namespace
