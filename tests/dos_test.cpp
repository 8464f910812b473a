// YELLIX.COM under DOSBox, end to end: a BBS whose "RENEGADE.DAT" holds DOS paths (C:\RG\MISC\ ...)
// in each release family, the endings DOSBox can produce, and the PC text screen read back cell by
// cell, characters and attributes. DOSBox's drives have no locks (error 1): every run here takes
// its turn on a directory beside the node table, and leaves none behind. Runs when YELLIX_DOS_COM
// names the program (scripts/test does); skipped otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/bbs_tree.h"
#include "tests/dosbox_run.h"
#include "tests/expected_line.h"
#include "tests/temp_dir.h"

namespace {

const std::string kCredit = "a broadcast door for Renegade sysops";
const std::string kRule(71, '\xC4');
const std::string kAnswers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kEarlier = Entry("^1Hello from node 1");

// What a row must show: pieces of text, each in its PC attribute, from the left edge on.
struct Piece {
    std::uint8_t attribute;
    std::string text;
};
using ExpectedRows = std::map<int, std::vector<Piece>>;

const std::vector<Piece> kRunBanner = {
    {0x08, " %% "}, {0x0F, "Yellix/2  v1.6\xE2"}, {0x0B, " os/2     "}, {0x07, kCredit + " "}, {0x08, "%%"}};
const std::vector<Piece> kUsageBanner = {
    {0x08, " %% "}, {0x0F, "Yellix/2  1.6\xE2"}, {0x0B, " os/2 "}, {0x07, kCredit + " "}, {0x08, "%%"}};

// Every cell as the rows give it; every other cell blank in light grey on black, the attribute
// under DOSBox's cursor in which the run clears the screen.
void ExpectScreen(const DosScreen& screen, const ExpectedRows& rows, int cursorRow, int cursorColumn) {
    ASSERT_EQ(screen.rows, 25);
    ASSERT_EQ(screen.columns, 80);
    for (int row = 0; row < screen.rows; ++row) {
        std::string chars(80, ' ');
        std::string attributes(80, '\x07');
        if (const auto found = rows.find(row); found != rows.end()) {
            std::size_t column = 0;
            for (const Piece& piece : found->second) {
                chars.replace(column, piece.text.size(), piece.text);
                attributes.replace(column, piece.text.size(), std::string(piece.text.size(), static_cast<char>(piece.attribute)));
                column += piece.text.size();
            }
        }
        std::string shownChars, shownAttributes;
        for (int column = 0; column < 80; ++column) {
            shownChars += static_cast<char>(screen.Char(row, column));
            shownAttributes += static_cast<char>(screen.Attribute(row, column));
        }
        EXPECT_EQ(shownChars, chars) << "row " << row;
        EXPECT_EQ(shownAttributes, attributes) << "row " << row;
    }
    EXPECT_EQ(screen.cursorRow, cursorRow);
    EXPECT_EQ(screen.cursorColumn, cursorColumn);
}

// The screen of a run that reached its broadcast: the banner on row 1, the rule under it, and
// rows from 3 on as given.
ExpectedRows RunScreen(ExpectedRows more = {}) {
    more[1] = kRunBanner;
    more[2] = {{0x08, kRule}};
    return more;
}

class UnderDosBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (DosProgram().empty()) GTEST_SKIP() << "YELLIX_DOS_COM names no DOS program";
    }
};

struct Release {
    std::size_t size;
    bool later;  // 1.19 and on: the table in DATA with 228-byte records, MSG<n>.TMP in TEMP
};

// A BBS in C:\RG, laid out as the release keeps its files, every path in RENEGADE.DAT a DOS path.
struct DosBbs : TempDir {
    explicit DosBbs(const Release& r, const std::vector<std::uint16_t>& users) : release(r) {
        const std::string table = r.later ? "C:\\RG\\DATA\\" : "C:\\RG\\NODE\\";
        Write("RG/RENEGADE.DAT", ConfigRecordOfRelease(r.size, "C:\\RG\\MISC\\", table, r.later ? "C:\\RG\\TEMP\\" : table));
        Write("RG/YELLIX.CFG", "says\r\n");
        Write(TableFile(), NodeTableOf(users, r.later ? 228 : 198));
        Write("RG/MISC/YLLIX1.ASW", kAnswers);
        MakeDir(r.later ? "RG/TEMP" : "RG/NODE");
    }
    std::string TableFile() const { return release.later ? "RG/DATA/MULTNODE.DAT" : "RG/NODE/MULTNODE.DAT"; }
    // The directories of the turn that runs take on DOSBox's drives, which have no locks: a run
    // that ended leaves neither.
    bool TurnLeft() const {
        const std::string table = release.later ? "RG/DATA/" : "RG/NODE/";
        return Exists(table + "YELLIX.RUN") || Exists(table + "YELLIX.OLD");
    }
    std::string MessageFile(int node) const {
        return release.later ? "RG/TEMP/MSG" + std::to_string(node) + ".TMP" : "RG/NODE/MESSAGE." + std::to_string(node);
    }
    DosRun Run(const std::string& tail, bool ctrlC = false) const { return RunUnderDosBox(path(), "RG", tail, ctrlC); }
    Release release;
};

const Release kFamilyA{9471, false};

TEST_F(UnderDosBox, EachFamilyDeliversToEveryOccupiedNode) {
    // Occupied nodes on both sides of the pieces in which DOS reads the table.
    std::vector<std::uint16_t> users(40, 0);
    const std::vector<int> occupied = {2, 4, 16, 17, 33, 40};
    for (int node : occupied) users[node - 1] = static_cast<std::uint16_t>(node * 3);
    for (const Release& r : {Release{9471, false}, Release{9473, false}, Release{9499, false}, Release{11392, true},
                             Release{11473, true}}) {
        SCOPED_TRACE(std::to_string(r.size) + " bytes");
        DosBbs bbs(r, users);
        bbs.Write(bbs.MessageFile(2), kEarlier);
        const DosRun run = bbs.Run("1");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.standardOutput, "");
        for (int node = 1; node <= 41; ++node) {
            const bool served = std::find(occupied.begin(), occupied.end(), node) != occupied.end();
            ASSERT_EQ(bbs.Exists(bbs.MessageFile(node)), served) << node;
            if (served) {
                EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(node)), (node == 2 ? kEarlier : "") + Entry(kLine)) << node;
            }
        }
        EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), "");
        EXPECT_FALSE(bbs.TurnLeft());
        ExpectScreen(run.screen, RunScreen(), 5, 0);
    }
}

TEST_F(UnderDosBox, SeveralAnswerBlocksInTheirOrder) {
    DosBbs bbs(kFamilyA, {1, 0, 1});
    bbs.Write("RG/MISC/YLLIXAB.ASW", AnswerFileOf("Alice Older", "9:05 AM", "older entry") +
                                          "User: Nobody\r\nDate: now\r\n\r\n\r\n" +  // a form never answered
                                          AnswerFileOf("Bob Newer", "5:43 PM", "newer entry"));
    const DosRun run = bbs.Run("ab");  // DOS names have no letter case
    EXPECT_EQ(run.exitStatus, 0);
    const std::string both = Entry(ExpectedLine("Alice Older", "says", "older entry")) +
                             Entry(ExpectedLine("Bob Newer", "says", "newer entry"));
    EXPECT_EQ(ReadFile(bbs / "RG/NODE/MESSAGE.1"), both);
    EXPECT_EQ(ReadFile(bbs / "RG/NODE/MESSAGE.3"), both);
    EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.2"));
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIXAB.ASW"), "");
    ExpectScreen(run.screen, RunScreen(), 5, 0);
}

// Several batches (a batch holds 256 bytes on DOS) over a table that DOS reads ahead in one call
// and hands over a few records at a time: each batch reads the table again from its start. A file
// of whole pages that ends in a cut entry, walked piece by piece from what was read ahead, is
// completed in front of the first batch's entries.
TEST_F(UnderDosBox, SeveralBatchesAndACutEntryAtAPageEnd) {
    std::vector<std::uint16_t> users(40, 0);
    for (int node : {3, 9, 40}) users[node - 1] = 7;
    DosBbs bbs(kFamilyA, users);
    std::string answers;
    std::string entries;
    for (int i = 0; i < 12; ++i) {
        const std::string text = "entry number " + std::to_string(i);
        answers += AnswerFileOf("Joe Sysop", "5:43 PM", text);
        entries += Entry(ExpectedLine("Joe Sysop", "says", text));
    }
    ASSERT_GT(entries.size(), 2 * 256u);  // three batches at least
    bbs.Write("RG/MISC/YLLIX1.ASW", answers);
    const std::size_t present = 156;  // of the cut entry's 256 bytes: 100 never landed
    std::string pages;
    while (pages.size() + present + 41 < 3 * 4096) pages += Entry(std::string(40, 'p'));
    while (pages.size() + present < 3 * 4096) pages += Entry("");
    const std::string cut = pages + Entry(std::string(255, 'c')).substr(0, present);
    ASSERT_EQ(cut.size(), 3 * 4096u);
    bbs.Write(bbs.MessageFile(9), cut);
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 0);
    // The completion: one entry of 99 NULs, its length byte first.
    EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(9)), cut + std::string(1, '\x63') + std::string(99, '\0') + entries);
    for (int node : {3, 40}) EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(node)), entries) << node;
    for (int node : {1, 2, 4, 8, 10, 39}) EXPECT_FALSE(bbs.Exists(bbs.MessageFile(node))) << node;
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), "");
    EXPECT_FALSE(bbs.TurnLeft());
}

// DOS opens the stored DOS paths itself: a "drive" line, as the Linux build reads it, changes
// nothing there.
TEST_F(UnderDosBox, DriveLinesAreIgnored) {
    DosBbs bbs(kFamilyA, {0, 1});
    bbs.Write("RG/YELLIX.CFG", "says\r\ndrive C: /home/bbs/.dosemu/drive_c\r\n");
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "RG/NODE/MESSAGE.2"), Entry(kLine));
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), "");
}

// A line of 255 characters is an entry of 256 bytes; no node beyond 255, however long the table.
TEST_F(UnderDosBox, TheCutAt255) {
    DosBbs bbs(kFamilyA, std::vector<std::uint16_t>(258, 1));
    bbs.Write("RG/MISC/YLLIX1.ASW", AnswerFileOf(std::string(249, 's'), "d", "lost"));
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 0);
    for (int node : {1, 16, 17, 128, 255}) {
        const std::string bytes = ReadFile(bbs / bbs.MessageFile(node));
        ASSERT_EQ(bytes.size(), 256u) << node;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255) << node;
        EXPECT_EQ(bytes.substr(1, 4), "\x07|11") << node;
        EXPECT_EQ(bytes.substr(252), "ss s") << node;
    }
    EXPECT_FALSE(bbs.Exists(bbs.MessageFile(256)));
    EXPECT_FALSE(bbs.Exists(bbs.MessageFile(0)));
}

TEST_F(UnderDosBox, PartialRecordAfterTheWholeOnesEndsWithTheReport) {
    DosBbs bbs(Release{11392, true}, {});
    std::vector<std::uint16_t> users(20, 0);
    users[0] = users[16] = users[19] = 9;
    bbs.Write(bbs.TableFile(), NodeTableOf(users, 228) + std::string(10, '\x01'));
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 100);
    EXPECT_FALSE(bbs.TurnLeft());
    for (int node : {1, 17, 20}) EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(node)), Entry(kLine)) << node;
    EXPECT_FALSE(bbs.Exists(bbs.MessageFile(21)));
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), kAnswers);
    // The report on handle 2, which DOS shows on the screen at the cursor.
    ExpectScreen(run.screen, RunScreen({{5, {{0x07, "Runtime error 100 at 00000010 TID=1."}}}}), 6, 0);
}

TEST_F(UnderDosBox, UsageScreen) {
    for (const std::string tail : {"", "1 2"}) {
        SCOPED_TRACE("tail \"" + tail + "\"");
        TempDir empty;  // the usage path reads no file
        empty.MakeDir("RG");
        const DosRun run = RunUnderDosBox(empty.path(), "RG", tail);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.standardOutput, "");
        ExpectScreen(run.screen,
                     {{0, kUsageBanner},
                      {1, {{0x08, kRule}}},
                      {2, {{0x0D, "Doh not the right parameters"}}},
                      {3, {{0x0F, "Please read the DOCS."}}}},
                     4, 0);
    }
}

TEST_F(UnderDosBox, MissingSettingsFileIsTheReportWithStatus2) {
    DosBbs bbs(kFamilyA, {1});
    std::filesystem::remove(bbs / "RG/YELLIX.CFG");
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    ExpectScreen(run.screen, {{0, {{0x07, "Runtime error 2 at 00000001 TID=1."}}}}, 1, 0);
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), kAnswers);
}

TEST_F(UnderDosBox, MissingRenegadeDat) {
    DosBbs bbs(kFamilyA, {1});
    std::filesystem::remove(bbs / "RG/RENEGADE.DAT");
    const DosRun run = bbs.Run("1");
    EXPECT_EQ(run.exitStatus, 0);
    ExpectScreen(run.screen, RunScreen({{3, {{0x04, "RENEGADE.DAT "}, {0x0F, "not found. Read the dam docs."}}}}), 4, 0);
    EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.1"));
}

// The endings DOSBox can produce, with DOS's own error numbers.
TEST_F(UnderDosBox, EndingsWithDosErrorNumbers) {
    struct Case {
        const char* what;
        std::function<void(DosBbs&)> arrange;
        int status;
        ExpectedRows screen;
        int cursorRow;
    } cases[] = {
        {"a directory as the settings file",
         [](DosBbs& b) { std::filesystem::remove(b / "RG/YELLIX.CFG"); b.MakeDir("RG/YELLIX.CFG"); }, 5,
         {{0, {{0x07, "Runtime error 5 at 00000001 TID=1."}}}}, 1},
        {"a short RENEGADE.DAT", [](DosBbs& b) { b.Write("RG/RENEGADE.DAT", std::string(100, '\0')); }, 100,
         RunScreen({{3, {{0x07, "Runtime error 100 at 00000004 TID=1."}}}}), 4},
        {"a directory as the answer file",
         [](DosBbs& b) { std::filesystem::remove(b / "RG/MISC/YLLIX1.ASW"); b.MakeDir("RG/MISC/YLLIX1.ASW"); }, 0,
         RunScreen({{3, {{0x07, "Can't open .ASW file"}}}}), 4},
        {"no node table", [](DosBbs& b) { std::filesystem::remove(b / b.TableFile()); }, 0, RunScreen(), 3},
        // The only occupied node's file: nobody takes the line, and the answer file is kept.
        {"a directory as a message file", [](DosBbs& b) { b.MakeDir(b.MessageFile(1)); }, 0,
         RunScreen({{5, {{0x07, "Unable to Modify MESSAGE.1!!"}}},
                    {6, {{0x07, "No node took the answers: the answer file is kept."}}}}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosBbs bbs(kFamilyA, {1});
        c.arrange(bbs);
        const DosRun run = bbs.Run("1");
        EXPECT_EQ(run.exitStatus, c.status);
        ExpectScreen(run.screen, c.screen, c.cursorRow, 0);
    }
}

// A word longer than 3 characters would make a name that DOS cuts to 8.3: "YLLIXABCD.ASW" would
// open YLLIXABC.ASW, another user's answers. It is refused as a name that cannot be opened.
TEST_F(UnderDosBox, AnswerFileThatCannotBeOpened) {
    for (const std::string word : {"ABCD", "2"}) {
        SCOPED_TRACE(word);
        DosBbs bbs(kFamilyA, {1});
        bbs.Write("RG/MISC/YLLIXABC.ASW", kAnswers);
        const DosRun run = bbs.Run(word);
        EXPECT_EQ(run.exitStatus, 0);
        ExpectScreen(run.screen, RunScreen({{3, {{0x07, "Can't open .ASW file"}}}}), 4, 0);
        EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIXABC.ASW"), kAnswers);
        EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.1"));
    }
}

// --version and --help answer on standard output, in DOS's line ends, and touch no file.
TEST_F(UnderDosBox, VersionAndHelpOnStandardOutputInDosLineEnds) {
    DosBbs bbs(kFamilyA, {1});
    const DosRun version = bbs.Run("--version");
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "yellix 1.6\r\n");
    const DosRun help = bbs.Run("--help");
    EXPECT_EQ(help.exitStatus, 0);
    const std::string& text = help.standardOutput;
    EXPECT_EQ(text.rfind("usage: yellix WORD\r\n", 0), 0u) << text;
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1), ++lines) {
        EXPECT_EQ(text[at - 1], '\r') << at;
    }
    EXPECT_GT(lines, 5u);
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), kAnswers);
    EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.1"));
}

// A Ctrl-C typed before the run reaches the BBS's files ends it there, with nothing touched.
TEST_F(UnderDosBox, CtrlCBeforeTheFileWorkEndsTheRunUntouched) {
    DosBbs bbs(kFamilyA, {1});
    const DosRun run = bbs.Run("1", true);
    EXPECT_EQ(run.exitStatus, 130);
    EXPECT_FALSE(bbs.TurnLeft());
    EXPECT_FALSE(bbs.Exists("RG/NODE/MESSAGE.1"));
    EXPECT_EQ(ReadFile(bbs / "RG/MISC/YLLIX1.ASW"), kAnswers);
    ExpectScreen(run.screen, RunScreen(), 3, 0);
}

}  // namespace

namespace {

// The pause that gives the BBS's rename its grace waits at least the time asked, by the BIOS's
// tick count and by the host's clock: a session that pauses 3 s lasts at least 2 s longer than
// one that does not pause.
TEST_F(UnderDosBox, PauseWaitsAtLeastTheTimeAsked) {
    auto ticks = [](const std::string& counts, std::size_t at) {
        std::uint32_t count = 0;
        for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(counts[at + i]);
        return count;
    };
    struct Pause {
        int milliseconds;
        double seconds = 0;  // the session's, by the host's clock
    } pauses[] = {{0}, {3000}, {1000}};
    for (Pause& p : pauses) {
        const auto start = std::chrono::steady_clock::now();
        const std::string counts = RunProbeUnderDosBox("PAUSE " + std::to_string(p.milliseconds) + " D:\\TICKS.BIN", "TICKS.BIN");
        p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(counts.size(), 8u) << p.milliseconds;
        const std::uint32_t waited = ticks(counts, 4) - ticks(counts, 0);
        EXPECT_GE(waited * 54.925, p.milliseconds) << p.milliseconds;  // 18.2 ticks a second
        EXPECT_LE(waited, static_cast<std::uint32_t>(p.milliseconds / 54.925 + 3)) << p.milliseconds;
    }
    EXPECT_GE(pauses[1].seconds - pauses[0].seconds, 2.0);
}

}  // namespace
