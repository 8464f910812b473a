// yellix-show on real message files, read back from a terminal emulator: entries in colour from
// where the cursor stands, the BBS's caret codes in its default colour scheme, line codes as
// breaks, damaged files reported, and files followed as entries arrive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/expected_line.h"
#include "tests/golden.h"
#include "tests/yellix_run.h"

namespace {

const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");

// On a terminal: standard output is the terminal, as when a sysop types the command.
RunOptions OnTerminal(const char* term = "xterm") {
    RunOptions options;
    options.program = YELLIX_SHOW_PATH;
    options.terminalOnStandardOutput = true;
    options.inChild = [term] { setenv("TERM", term, 1); };
    return options;
}

YellixRun Show(const TempDir& dir, const std::vector<std::string>& files) {
    return YellixRun(dir.path(), files, OnTerminal());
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

// Every row of the screen, one line each.
std::string ScreenText(const Screen& s, int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r) text += s.Row(r) + "\n";
    return text;
}

// Every row of the screen down to the last that holds text, each with the colours of its cells
// below it: "fg" and "bg" give the ANSI palette index of each cell in hex ('.' for the terminal's
// own colour), "blink" marks the blinking cells; lines without colour are left out.
std::string ColouredScreen(const Screen& s, int rows) {
    int last = rows - 1;
    while (last >= 0 && s.Row(last).empty()) --last;
    std::string text;
    for (int r = 0; r <= last; ++r) {
        const std::string row = s.Row(r);
        int columns = 0;
        for (char c : row) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        std::string fg, bg, blink;
        bool anyBg = false, anyBlink = false, anyFg = false;
        for (int c = 0; c < columns; ++c) {
            const ScreenCell cell = s.Cell(r, c);
            fg += cell.fg < 0 ? '.' : "0123456789abcdef"[cell.fg & 15];
            bg += cell.bg < 0 ? '.' : "0123456789abcdef"[cell.bg & 15];
            blink += cell.blink ? '*' : ' ';
            anyFg = anyFg || cell.fg >= 0;
            anyBg = anyBg || cell.bg >= 0;
            anyBlink = anyBlink || cell.blink;
        }
        text += row + "\n";
        if (anyFg) text += "fg " + fg + "\n";
        if (anyBg) text += "bg " + bg + "\n";
        if (anyBlink) text += "blink " + blink + "\n";
    }
    return text;
}

int RowOf(const Screen& s, int rows, const std::string& text) {
    for (int r = 0; r < rows; ++r) {
        if (s.Row(r) == text) return r;
    }
    return -1;
}

void AppendTo(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST(MessageViewer, ListsEntriesInColourWithLineCodesAsBreaks) {
    TempDir dir;
    dir.Write("MESSAGE.2", Entry("^1Hello from node 1") + Entry(kLine));
    const YellixRun r = Show(dir, {"MESSAGE.2"});
    const Screen& s = r.screen;
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(s.Row(0), "MESSAGE.2");
    EXPECT_EQ(s.Row(1), "entry 1, 19 characters:");
    EXPECT_EQ(s.Row(2), "Hello from node 1");
    EXPECT_EQ(s.Row(3), "entry 2, 73 characters:");
    EXPECT_EQ(s.Row(4), "Joe Sysop says (Yellix/2 v1.6\u0393):");
    EXPECT_EQ(s.Row(5), "*Hello all nodes");
    EXPECT_EQ(s.Cell(2, 0).fg, AnsiIndex(3));
    EXPECT_EQ(s.Cell(4, 0).fg, AnsiIndex(11));
    EXPECT_EQ(s.Cell(4, 15).fg, AnsiIndex(5));
    EXPECT_EQ(s.Cell(4, 16).fg, AnsiIndex(13));
    EXPECT_EQ(s.Cell(5, 0).fg, AnsiIndex(14));
    EXPECT_EQ(s.Cell(5, 1).fg, AnsiIndex(10));
    EXPECT_EQ(s.bells, 0);
    // The terminal's own colours afterwards, not the light grey of an attribute.
    EXPECT_EQ(s.PenForeground(), -1);
    ExpectGolden("show/lists-entries-in-colour", ColouredScreen(s, 25));
}

// The caret codes in the BBS's default scheme set the whole attribute: foreground, background
// and blink. A caret before anything but a digit, and the other % codes, show as they stand.
TEST(MessageViewer, CaretCodesInTheDefaultColourScheme) {
    TempDir dir;
    dir.Write("MESSAGE.1", Entry("^0A^1B^2C^3D^4E^5F^6G^7H^8I^9J") + Entry("^x 50% %UN|14^5yellow%LFnext^"));
    const YellixRun r = Show(dir, {"MESSAGE.1"});
    const Screen& s = r.screen;
    ASSERT_EQ(s.Row(2), "ABCDEFGHIJ");
    const int attributes[10] = {15, 3, 13, 11, 9, 14, 31, 12, 140, 10};
    for (int i = 0; i < 10; ++i) {
        const ScreenCell cell = s.Cell(2, i);
        EXPECT_EQ(cell.fg, AnsiIndex(attributes[i] & 15)) << "^" << i;
        EXPECT_EQ(cell.bg, AnsiIndex((attributes[i] >> 4) & 7)) << "^" << i;
        EXPECT_EQ(cell.blink, (attributes[i] & 128) != 0) << "^" << i;
    }
    EXPECT_EQ(s.Row(4), "^x 50% %UNyellow");
    EXPECT_EQ(s.Cell(4, 0).fg, AnsiIndex(7));
    EXPECT_EQ(s.Cell(4, 10).fg, AnsiIndex(14));
    EXPECT_EQ(s.Row(5), "next^");
    ExpectGolden("show/caret-codes", ColouredScreen(s, 25));
}

// The sample BBS's own message: drawn from where the cursor stood, below what was on the
// screen, scrolling it up as any listing does; no caret code on the screen.
TEST(MessageViewer, SampleMessageBelowWhatWasOnTheScreen) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    const YellixRun r = Show(dir, {"node/MESSAGE.2"});
    EXPECT_EQ(r.run.exitStatus, 0);
    Screen s;
    std::string before;
    for (int i = 0; i < 22; ++i) before += "earlier line " + std::to_string(i) + "\r\n";
    s.Feed(before + "$ yellix-show node/MESSAGE.2\r\n" + r.run.terminalBytes);
    // 23 lines before, 7 of the listing and the cursor's: 6 went up.
    EXPECT_EQ(s.Row(0), "earlier line 6");
    EXPECT_EQ(s.Row(15), "earlier line 21");
    EXPECT_EQ(s.Row(16), "$ yellix-show node/MESSAGE.2");
    EXPECT_EQ(s.Row(17), "node/MESSAGE.2");
    EXPECT_EQ(s.Row(18), "entry 1, 41 characters:");
    EXPECT_EQ(s.Row(19), "");
    EXPECT_EQ(s.Row(20), "Message from Joe Sysop on node 1:");
    EXPECT_EQ(s.Row(21), "");
    EXPECT_EQ(s.Row(22), "entry 2, 19 characters:");
    EXPECT_EQ(s.Row(23), "Hello from node 1");
    EXPECT_EQ(s.CursorRow(), 24);
    EXPECT_EQ(s.CursorColumn(), 0);
    for (int c = 0; c < 33; ++c) {
        EXPECT_EQ(s.Cell(20, c).fg, AnsiIndex(14)) << c;  // yellow: the default scheme's ^5
        EXPECT_EQ(s.Cell(20, c).bg, AnsiIndex(0)) << c;
    }
    EXPECT_EQ(s.Cell(23, 0).fg, AnsiIndex(3));
    const std::string text = ScreenText(s, 25);
    EXPECT_EQ(text.find('^'), std::string::npos) << text;
    // The lines scrolled in and the pen afterwards are the terminal's own.
    EXPECT_EQ(s.Cell(24, 0).bg, -1);
    EXPECT_EQ(s.PenForeground(), -1);
    // Nothing cleared, no position set, no screen of its own.
    EXPECT_EQ(r.run.terminalBytes.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(r.run.terminalBytes.find("?1049"), std::string::npos);
    EXPECT_FALSE(std::regex_search(r.run.terminalBytes, std::regex("\x1b\\[[0-9;]*[HfJK]")));
    ExpectGolden("show/sample-message-below-the-screen", ColouredScreen(s, 25));
}

// The codes as the BBS's print loop draws them, each case one entry: the text a node shows and the
// attribute of each of its cells. "|00" to "|15" set the foreground and end blinking, "|16" to
// "|23" the background (blinking kept), other digits behind a bar are taken out with no effect, a
// bar without two digits stands; a tab is five blanks; a CR alone and a BS are glyphs.
TEST(MessageViewer, CodesAsTheBbsDrawsThem) {
    struct Case {
        std::string entry;
        std::string shown;
        std::vector<int> attributes;  // one a cell
    } cases[] = {
        {"|14|17a", "a", {0x1E}},
        {"a|1 b|xyc|99d|24e|", "a|1 b|xycde|", std::vector<int>(12, 7)},
        {"|12x|20y|03z", "xyz", {0x0C, 0x4C, 0x43}},
        {"^8A|02B^8C|17D", "ABCD", {0x8C, 0x02, 0x8C, 0x9C}},
        {"^6A|18B|23C|15D", "ABCD", {0x1F, 0x2F, 0x7F, 0x7F}},
        {"|16|00dark", "dark", std::vector<int>(4, 0x00)},
        {"a\tb", "a     b", std::vector<int>(7, 7)},
        {"x|0|12y|", "x|0y|", {7, 7, 7, 0x0C, 0x0C}},
        {"^^5|^x", "^|^x", {7, 14, 14, 14}},
        {"a\rb\bc\x1b[2Jd", "a\u266Ab\u25D8c\u2190[2Jd", std::vector<int>(10, 7)},
        {"|1", "|1", {7, 7}},
    };
    TempDir dir;
    std::string file;
    for (const Case& c : cases) file += Entry(c.entry);
    dir.Write("MESSAGE.1", file);
    RunOptions options = OnTerminal();
    options.rows = 2 * static_cast<int>(std::size(cases)) + 3;
    const YellixRun r(dir.path(), {"MESSAGE.1"}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    const Screen& s = r.screen;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int row = 2 + 2 * static_cast<int>(i);
        EXPECT_EQ(s.Row(row), c.shown) << c.entry;
        for (std::size_t column = 0; column < c.attributes.size(); ++column) {
            const int a = c.attributes[column];
            const ScreenCell cell = s.Cell(row, static_cast<int>(column));
            EXPECT_EQ(cell.fg, AnsiIndex(a & 15)) << c.entry << " at " << column;
            EXPECT_EQ(cell.bg, AnsiIndex((a >> 4) & 7)) << c.entry << " at " << column;
            EXPECT_EQ(cell.blink, (a & 0x80) != 0) << c.entry << " at " << column;
        }
    }
    // The same scanner gives the plain text.
    const YellixRun plain = ShowIntoPipe(dir, {"MESSAGE.1"});
    std::string expected = "MESSAGE.1\n";
    for (const Case& c : cases) {
        expected += "entry " + std::to_string(&c - cases + 1) + ", " + std::to_string(c.entry.size()) + " characters:\n" + c.shown + "\n";
    }
    EXPECT_EQ(plain.run.standardOutput, expected);
}

// What reaches the terminal of a file that holds every kind of control: an OSC title, a switch
// to the other screen, a cursor report asked for, C1 bytes, NUL, CR, BS, DEL. Only printable
// text, the viewer's own colour changes and its own line ends, in every mode and character set.
TEST(MessageViewer, NoByteOfAHostileFileActsOnTheTerminal) {
    using namespace std::string_literals;
    const std::string hostile = "\x1b]0;owned\x07title\x1b[?1049h\x1b[6n\x9b" "2J\x9d" "0;x\x9c\x00nul\rcr\bbs\x7f" "del\x85" "end\x9f"s;
    TempDir dir;
    dir.Write("MESSAGE.1", Entry(hostile) + Entry("^3plain"));
    struct Mode {
        const char* what;
        std::vector<std::string> words;
        const char* term;
        const char* locale;
    } modes[] = {
        {"colour", {"MESSAGE.1"}, "xterm", "C.UTF-8"},
        {"colour, code page 437", {"MESSAGE.1"}, "xterm", "en_US.IBM437"},
        {"raw", {"--raw", "MESSAGE.1"}, "xterm", "C.UTF-8"},
        {"raw, code page 437", {"--raw", "MESSAGE.1"}, "xterm", "en_US.IBM437"},
        {"plain", {"MESSAGE.1"}, "dumb", "C.UTF-8"},
        {"plain, code page 437", {"MESSAGE.1"}, "dumb", "en_US.IBM437"},
        {"raw, plain", {"--raw", "MESSAGE.1"}, "dumb", "C.UTF-8"},
        {"follow", {"--follow", "MESSAGE.1"}, "xterm", "C.UTF-8"},
    };
    for (const Mode& m : modes) {
        RunOptions options;
        options.program = YELLIX_SHOW_PATH;
        options.terminalOnStandardOutput = true;
        const std::string term = m.term, locale = m.locale;
        options.inChild = [term, locale] {
            setenv("TERM", term.c_str(), 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setenv("LANG", locale.c_str(), 1);
        };
        int steps = 0;
        if (m.words[0] == "--follow") options.respond = InSteps({{"waiting for new entries", [] { return "\x03"; }}}, steps);
        const YellixRun r(dir.path(), m.words, options);
        EXPECT_EQ(r.run.exitStatus, 0) << m.what;
        const std::string own = std::regex_replace(r.run.terminalBytes, std::regex("\x1b\\[[0-9;]*m|\r*\n"), "");
        const bool cp437 = locale == "en_US.IBM437";
        for (std::size_t i = 0; i < own.size(); ++i) {
            const auto byte = static_cast<unsigned char>(own[i]);
            const bool c1 = cp437 ? byte >= 0x80 && byte <= 0x9F : byte == 0xC2 && i + 1 < own.size() &&
                                    static_cast<unsigned char>(own[i + 1]) >= 0x80 && static_cast<unsigned char>(own[i + 1]) <= 0x9F;
            EXPECT_FALSE(byte < 0x20 || byte == 0x7F || c1) << m.what << ": byte " << static_cast<int>(byte) << " at " << i;
        }
        std::string screen = std::string(m.what) + "\n";
        for (int row = 0; row < 8; ++row) screen += r.screen.Row(row) + "\n";
        ExpectGolden(std::string("show/hostile-") + std::regex_replace(m.what, std::regex("[ ,]+"), "-"), screen);
    }
}

// The later releases name their message files MSG<n>.TMP; the viewer reads them the same way.
TEST(MessageViewer, ReadsTheLaterReleasesFileNames) {
    TempDir dir;
    dir.Write("MSG7.TMP", Entry(kLine));
    const YellixRun r = Show(dir, {"MSG7.TMP"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(0), "MSG7.TMP");
    EXPECT_EQ(r.screen.Row(2), "Joe Sysop says (Yellix/2 v1.6\u0393):");
    ExpectGolden("show/later-releases-file-names", ColouredScreen(r.screen, 25));
}

TEST(MessageViewer, DamagedFileIsReportedNotGuessedAt) {
    TempDir dir;
    dir.Write("MESSAGE.1", Entry("whole") + std::string(1, '\x32') + "only ten..");
    const YellixRun r = Show(dir, {"MESSAGE.1"});
    EXPECT_EQ(r.run.exitStatus, 1);
    EXPECT_EQ(r.screen.Row(2), "whole");
    EXPECT_EQ(r.screen.Row(3), "damaged: the entry at byte 6 claims 50 characters, only 10 follow");
    EXPECT_EQ(r.screen.Cell(3, 0).fg, AnsiIndex(12));
    ExpectGolden("show/damaged-file", ColouredScreen(r.screen, 25));
}

// Into a pipe the entries come as plain text, colour and caret codes taken out, line codes as
// line ends, glyphs in the locale's character set; with --raw exactly as stored. Nothing is drawn
// on the terminal.
TEST(MessageViewer, IntoAPipePlainText) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    AppendTo(dir / "node/MESSAGE.2", Entry(kLine) + Entry("^9%UN said 5^3"));
    const YellixRun plain = ShowIntoPipe(dir, {"node/MESSAGE.2"});
    EXPECT_EQ(plain.run.exitStatus, 0);
    EXPECT_EQ(plain.run.standardOutput,
              "node/MESSAGE.2\nentry 1, 41 characters:\n\nMessage from Joe Sysop on node 1:\n\n"
              "entry 2, 19 characters:\nHello from node 1\nentry 3, 73 characters:\n"
              "Joe Sysop says (Yellix/2 v1.6\u0393):\n*Hello all nodes\n\nentry 4, 14 characters:\n%UN said 5\n");
    EXPECT_EQ(plain.run.standardOutput.find('\x1b'), std::string::npos);
    EXPECT_EQ(plain.screen.Row(0), "");
    ExpectGolden("show/into-a-pipe", plain.run.standardOutput);
    const YellixRun cp437 = ShowIntoPipe(dir, {"node/MESSAGE.2"}, "en_US.IBM437");
    EXPECT_NE(cp437.run.standardOutput.find("(Yellix/2 v1.6\xE2):"), std::string::npos);
    ExpectGolden("show/into-a-pipe-code-page-437", cp437.run.standardOutput);
    const YellixRun raw = ShowIntoPipe(dir, {"--raw", "node/MESSAGE.2"});
    EXPECT_EQ(raw.run.standardOutput.rfind("node/MESSAGE.2\nentry 1, 41 characters:\n\r\n"
                                           "^5Message from Joe Sysop on node 1:^1\r\n\nentry 2, 19 characters:\n"
                                           "^1Hello from node 1\nentry 3, 73 characters:\n" + kLine + "\n", 0),
              0u);
    ExpectGolden("show/into-a-pipe-raw", raw.run.standardOutput);
    const YellixRun help = ShowIntoPipe(dir, {"--help"});
    EXPECT_EQ(help.run.exitStatus, 0);
    ExpectGolden("show/help", help.run.standardOutput);
    EXPECT_EQ(help.run.standardOutput.rfind("usage: yellix-show [--raw] [--follow] MESSAGE-FILE...\n", 0), 0u);
    EXPECT_EQ(ShowIntoPipe(dir, {"--version"}).run.standardOutput, "yellix-show 1.6\n");
    const YellixRun none = ShowIntoPipe(dir, {});
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_EQ(none.run.standardError, "usage: yellix-show [--raw] [--follow] MESSAGE-FILE...\n");
}

// A file of many entries is listed whole: the viewer looks for Ctrl-C every 256 entries, and
// only a request ends the listing early.
TEST(MessageViewer, ListsEveryEntryOfALongFile) {
    TempDir dir;
    std::string file;
    for (int i = 1; i <= 600; ++i) file += Entry(std::to_string(i));
    dir.Write("MESSAGE.1", file);
    const YellixRun r = ShowIntoPipe(dir, {"MESSAGE.1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    std::string expected = "MESSAGE.1\n";
    for (int i = 1; i <= 600; ++i) {
        const std::string n = std::to_string(i);
        expected += "entry " + n + ", " + std::to_string(n.size()) + " characters:\n" + n + "\n";
    }
    EXPECT_EQ(r.run.standardOutput, expected);
}

// A terminal that names itself dumb takes no colour: plain text, as into a pipe.
TEST(MessageViewer, DumbTerminalPlainText) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    const YellixRun r(dir.path(), {"node/MESSAGE.2"}, OnTerminal("dumb"));
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.terminalBytes.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.screen.Row(3), "Message from Joe Sysop on node 1:");
    ExpectGolden("show/dumb-terminal", ColouredScreen(r.screen, 25));
}

TEST(MessageViewer, MissingFileAndNoFile) {
    TempDir dir;
    dir.Write("MESSAGE.3", "");
    const YellixRun r = Show(dir, {"MESSAGE.3", "MESSAGE.9"});
    EXPECT_EQ(r.run.exitStatus, 2);
    EXPECT_EQ(r.screen.Row(0), "MESSAGE.3");
    EXPECT_EQ(r.screen.Row(1), "no entries");
    EXPECT_EQ(r.screen.Row(2), "cannot read MESSAGE.9 (error 2)");
    ExpectGolden("show/missing-file-and-no-file", ColouredScreen(r.screen, 25));
    const YellixRun none = Show(dir, {});
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_EQ(none.run.standardError, "usage: yellix-show [--raw] [--follow] MESSAGE-FILE...\n");
}

// --follow: after the listing each entry shows as another process appends it; a file deleted
// and created again is read from its start, as the BBS reads its node's file; Ctrl-C ends it with
// status 0. Each step waits for the screen to show the one before.
TEST(MessageViewer, FollowShowsNewEntriesAndReadsARecreatedFileFromItsStart) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    const std::string file = dir / "node/MESSAGE.2";
    const std::string longer(90, '=');
    int steps = 0;
    std::chrono::steady_clock::time_point appended;
    std::chrono::steady_clock::duration shownAfter{};
    RunOptions options = OnTerminal();
    options.rows = 40;
    options.respond = InSteps(
        {{"waiting for new entries",
          [&] {
              AppendTo(file, Entry("^3appended by another process"));
              appended = std::chrono::steady_clock::now();
              return "";
          }},
         {"appended by another process",
          [&] {
              shownAfter = std::chrono::steady_clock::now() - appended;
              // Held open here, the old file keeps its number: the new one cannot take it. The
              // new file is longer than the offset reached, so only its identity tells it apart.
              const int old = open(file.c_str(), O_RDONLY);
              EXPECT_EQ(unlink(file.c_str()), 0);
              dir.Write("node/MESSAGE.2", Entry("^4first of the new file") + Entry(longer) + Entry("last of it"));
              close(old);
              return "";
          }},
         {"last of it", [] { return "\x03"; }}},
        steps);
    const YellixRun r(dir.path(), {"--follow", "node/MESSAGE.2"}, options);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.endedBySignal, 0);
    EXPECT_LT(shownAfter, std::chrono::seconds(1));
    const Screen& s = r.screen;
    const std::string text = ScreenText(s, 40);
    const int waiting = RowOf(s, 40, "waiting for new entries; Ctrl-C ends");
    ASSERT_EQ(waiting, 7) << text;
    EXPECT_EQ(s.Row(8), "entry 3, 29 characters:");
    EXPECT_EQ(s.Row(9), "appended by another process");
    EXPECT_EQ(s.Cell(9, 0).fg, AnsiIndex(11));
    const int again = RowOf(s, 40, "node/MESSAGE.2 was created again");
    ASSERT_GT(again, 9) << text;
    EXPECT_EQ(s.Row(again + 1), "entry 1, 23 characters:");
    EXPECT_EQ(s.Row(again + 2), "first of the new file");
    EXPECT_EQ(s.Cell(again + 2, 0).fg, AnsiIndex(9));
    EXPECT_EQ(s.Row(again + 3), "entry 2, 90 characters:");
    EXPECT_EQ(s.Row(again + 4), longer.substr(0, 80));
    EXPECT_EQ(s.Row(again + 7), "last of it");
    EXPECT_EQ(s.PenForeground(), -1);
    ExpectGolden("show/follow-new-entries-and-a-file-created-again", ColouredScreen(s, 40));
}

// A file deleted and made again under the same file number (ext4 hands the freed number to the
// next file at once, and the BBS deletes a node's file at every logon), longer than the offset
// reached: its bytes before that offset are not the ones shown, so it is read from its start. The
// new file is made under other names until one has the old number, then renamed onto the node's:
// the name is empty for well under a millisecond, between two of the viewer's looks.
TEST(MessageViewer, FollowKnowsAFileMadeAgainUnderTheSameNumber) {
    TempDir dir;
    const std::string file = dir / "MESSAGE.2";
    dir.Write("MESSAGE.2", Entry("first entry of the old file"));
    int steps = 0;
    bool reused = false;
    RunOptions options = OnTerminal();
    options.rows = 30;
    options.respond = InSteps(
        {{"waiting for new entries",
          [&] {
              struct stat old {};
              stat(file.c_str(), &old);
              EXPECT_EQ(unlink(file.c_str()), 0);
              // Each file that gets another number is kept until the end, so that the next one
              // cannot take that number again: lower free numbers are used up first.
              std::string made;
              std::vector<std::string> others;
              for (int attempt = 0; attempt < 2000 && !reused; ++attempt) {
                  if (!made.empty()) others.push_back(made);
                  made = dir / ("made" + std::to_string(attempt));
                  // Its second entry starts at the old offset: read on from there, it would show as
                  // a made-up "entry 2" of the old file.
                  dir.Write("made" + std::to_string(attempt),
                            Entry("new one, first, as long as ") + Entry("new one, second") + Entry("new one, third"));
                  struct stat now {};
                  stat(made.c_str(), &now);
                  reused = now.st_ino == old.st_ino;
              }
              for (const std::string& other : others) unlink(other.c_str());
              EXPECT_EQ(rename(made.c_str(), file.c_str()), 0);
              return "";
          }},
         {"new one, third", [] { return "\x03"; }}},
        steps);
    const YellixRun r(dir.path(), {"--follow", "MESSAGE.2"}, options);
    if (!reused) GTEST_SKIP() << "the file system gave the old number to no new file";
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(r.run.exitStatus, 0);
    std::string screen;
    for (int row = 0; row < 12; ++row) screen += r.screen.Row(row) + "\n";
    ExpectGolden("show/follow-made-again-same-number", screen);
}

// A node's file that comes and goes, as the BBS deletes it at each logon: absent at first, then
// there, deleted, made again, and made again while the old one is held open (so with another
// number); each change is said once, and each new file read from its start.
TEST(MessageViewer, FollowAFileThatComesAndGoes) {
    TempDir dir;
    const std::string file = dir / "MESSAGE.5";
    int steps = 0;
    RunOptions options = OnTerminal();
    options.rows = 30;
    options.respond = InSteps(
        {{"waiting for new entries",
          [&] {
              dir.Write("MESSAGE.5", Entry("alpha"));
              return "";
          }},
         {"alpha", [&] {
              EXPECT_EQ(unlink(file.c_str()), 0);
              return "";
          }},
         {"was deleted", [&] {
              dir.Write("MESSAGE.5", Entry("beta"));
              return "";
          }},
         {"beta", [&] {
              const int old = open(file.c_str(), O_RDONLY);
              EXPECT_EQ(unlink(file.c_str()), 0);
              dir.Write("MESSAGE.5", Entry("gamma"));
              close(old);
              return "";
          }},
         {"gamma", [] { return "\x03"; }}},
        steps);
    const YellixRun r(dir.path(), {"-f", "MESSAGE.5"}, options);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(r.run.exitStatus, 0);
    ExpectGolden("show/follow-a-file-that-comes-and-goes", ColouredScreen(r.screen, 30));
}

// Into a place that takes no colour (here a dumb terminal) the followed entries come as plain
// text too.
TEST(MessageViewer, FollowAsPlainText) {
    TempDir dir;
    dir.Write("MESSAGE.4", "");
    int steps = 0;
    RunOptions options = OnTerminal("dumb");
    options.respond = InSteps({{"waiting for new entries",
                                [&] {
                                    AppendTo(dir / "MESSAGE.4", Entry("^5one%LFtwo"));
                                    return "";
                                }},
                               {"two", [] { return "\x03"; }}},
                              steps);
    const YellixRun r(dir.path(), {"-f", "MESSAGE.4"}, options);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.terminalBytes.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.screen.Row(1), "no entries");
    EXPECT_EQ(r.screen.Row(3), "entry 1, 11 characters:");
    EXPECT_EQ(r.screen.Row(4), "one");
    EXPECT_EQ(r.screen.Row(5), "two");
    ExpectGolden("show/follow-as-plain-text", ColouredScreen(r.screen, 25));
}

// A wrong command line ends with status 2, kept apart from 1 (a damaged file) and 0, with the
// usage on standard error, into a pipe and on a terminal alike.
TEST(MessageViewer, WrongCommandLineEndsWithStatusTwo) {
    TempDir dir;
    const std::vector<std::string> lines[] = {{}, {"--raw"}, {"--follow"}, {"--raw", "--follow"}};
    for (const std::vector<std::string>& words : lines) {
        const YellixRun piped = ShowIntoPipe(dir, words);
        EXPECT_EQ(piped.run.exitStatus, 2) << words.size();
        EXPECT_EQ(piped.run.standardError, "usage: yellix-show [--raw] [--follow] MESSAGE-FILE...\n") << words.size();
        EXPECT_EQ(piped.run.standardOutput, "") << words.size();
        const YellixRun shown = Show(dir, words);
        EXPECT_EQ(shown.run.exitStatus, 2) << words.size();
    }
}

}  // namespace
