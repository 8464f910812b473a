// "RENEGADE.DAT": the two directories read from the record as stored, and every way the file can
// be missing, short or refused.
#include <vector>
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "bbs/config.h"
#include "tests/child_process.h"
#include "tests/yellix_run.h"

namespace {

// A tree that would run to the end: the answer file shows whether the run got there.
struct ConfigTree : BbsTree {
    // The member answers is initialised before this body runs, though it is declared below it.
    ConfigTree() {
        Write("node/MULTNODE.DAT", NodeTableOf({1}));
        Write("ans/YLLIX1.ASW", answers);
    }
    const std::string answers = AnswerFileOf("Joe", "today", "hello");
};

// The name fills columns 0 to 11 in colour 4; column 12 is the space, and 13 begins the rest in
// colour 15. The cursor ends on the row below the message.
void ExpectNotFoundMessage(const YellixRun& r) {
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(3), "RENEGADE.DAT not found. Read the dam docs.");
    EXPECT_EQ(r.screen.Cell(3, 0).fg, AnsiIndex(4));
    EXPECT_EQ(r.screen.Cell(3, 11).fg, AnsiIndex(4));
    EXPECT_EQ(r.screen.Cell(3, 13).fg, AnsiIndex(15));
    EXPECT_EQ(r.screen.PenForeground(), -1);  // the terminal's own colours back
    EXPECT_EQ(r.screen.CursorRow(), 4);
}

TEST(ConfigRecord, MissingFileShowsItsMessage) {
    ConfigTree bbs;
    std::filesystem::remove(bbs / "RENEGADE.DAT");
    const YellixRun r(bbs.path(), {"1"});
    ExpectNotFoundMessage(r);
    // An untouched answer file and no message for node 1 show that the run stopped before
    // delivering.
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
}

TEST(ConfigRecord, ReadOnlyFileCannotBeOpenedForReadingAndWriting) {
    ConfigTree bbs;
    OpenToEveryone(bbs.path());
    // Set after OpenToEveryone, so that 0444 is the mode the run meets.
    chmod((bbs / "RENEGADE.DAT").c_str(), 0444);
    RunOptions options;
    // Root may write to a file despite its mode, so without this the open would succeed under a
    // root test run.
    options.inChild = DropRoot;
    const YellixRun r(bbs.path(), {"1"}, options);
    ExpectNotFoundMessage(r);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
}

TEST(ConfigRecord, ShortFileEndsWithTheShortReadReport) {
    // One byte less than the 9471 of a full record, and an empty file. Both can be opened, so the
    // failure comes from the read: status 100 and a report on standard error, with no message on
    // row 3.
    for (const std::size_t size : {std::size_t{9470}, std::size_t{0}}) {
        ConfigTree bbs;
        bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", "node/").substr(0, size));
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 100) << size;
        EXPECT_EQ(r.run.standardError, Report(100, CheckSite::ConfigRead)) << size;
        EXPECT_EQ(r.screen.Row(3), "") << size;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers) << size;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    }
}

// The surplus byte must not matter: the run goes through, which shows in the emptied answer file
// and the message for node 1.
TEST(ConfigRecord, LongerFileIsReadForItsFirstRecord) {
    ConfigTree bbs;
    bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", "node/") + "X");
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    EXPECT_TRUE(bbs.Exists("node/MESSAGE.1"));
}

TEST(ConfigRecord, DirectoryFieldsAreTakenAsStored) {
    std::vector<std::uint8_t> bytes(9471);
    // The length byte is at 41 and the text at 42 to 296, so 255 fills the field to its end and
    // the X at 297 must stay out.
    bytes[41] = 255;
    for (int i = 0; i < 255; ++i) bytes[42 + i] = static_cast<std::uint8_t>('a' + i % 26);
    bytes[297] = 'X';  // behind the field
    BbsConfigRecord record;
    KeepFields(LayoutForSize(bytes.size()), bytes.data(), static_cast<std::uint32_t>(bytes.size()), record);
    const CountedString answers = AnswerDirectory(record);
    EXPECT_EQ(answers.length, 255);
    // The last character is 'u', as 254 % 26 is 20.
    EXPECT_EQ(answers.text[254], static_cast<char>('a' + 254 % 26));
    // The vector starts zeroed, so the length byte at 5908 is still 0 here.
    EXPECT_EQ(NodeDirectory(record).length, 0);
    bytes[5908] = 3;
    bytes[5909] = 'n';
    bytes[5910] = '\\';
    bytes[5911] = '/';
    // The fields are kept anew because the bytes changed after the first call. Both kinds of slash
    // must come back as they were, neither converted nor trimmed.
    KeepFields(LayoutForSize(bytes.size()), bytes.data(), static_cast<std::uint32_t>(bytes.size()), record);
    EXPECT_EQ(NodeDirectory(record).View(), "n\\/");
}

}  // namespace
