// The answer file as the run reads it: lines one and four, the name built from the word, what is
// left of the file after the run, and the endings when it cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

// One occupied node, so that what was read shows in its message file.
struct AnswerTree : BbsTree {
    // The one entry of the table is not zero, so node 1 is occupied and what a run sends lands in
    // node/MESSAGE.1, the file that Delivered reads.
    AnswerTree() { Write("node/MULTNODE.DAT", NodeTableOf({7})); }
    // A missing message file gives an empty list, like one without entries; tests that must tell
    // the two apart ask Exists themselves. Runs append to the file, so a second run in the same
    // tree adds its lines to those of the first.
    std::vector<std::string> Delivered() const {
        if (!Exists("node/MESSAGE.1")) return {};
        return ParseMessageFile(ReadFile(*this / "node/MESSAGE.1")).entries;
    }
};

// The sender is line one from its 7th character on, the message line four from its 8th, the
// lengths of "User: " and "Enter: ". The skipped characters may be anything: "123456ab" gives "ab"
// and "1234567cd" gives "cd". What decides whether a block is sent is that line four is not empty,
// not that a message remains: a line four of "x" is sent with an empty message, and nine spaces
// leave a message of two.
TEST(AnswerFile, LinesOneAndFourGiveSenderAndMessage) {
    struct Case {
        const char* what;
        std::string answers;
        std::string sender;
        std::string message;
    } cases[] = {
        {"as the BBS writes it", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"), "Joe Sysop", "Hello all nodes"},
        {"first line of 6", "User: \r\n2\r\n3\r\nEnter: hi\r\n", "", "hi"},
        {"first line of 7", "User: J\r\n2\r\n3\r\nEnter: hi\r\n", "J", "hi"},
        {"fourth line of 7", "User: Jo\r\n2\r\n3\r\nEnter: \r\n", "Jo", ""},
        {"fourth line of 1", "User: Jo\r\n\r\n\r\nx", "Jo", ""},
        {"fourth line of spaces", "User: Jo\r\n\r\n\r\n         \r\n", "Jo", "  "},
        {"leading characters not compared", "123456ab\r\n\r\n\r\n1234567cd", "ab", "cd"},
    };
    // A fresh tree for each case keeps the lines of one case out of the next one's message file.
    for (const Case& c : cases) {
        AnswerTree bbs;
        bbs.Write("ans/YLLIXQ.ASW", c.answers);
        const YellixRun r(bbs.path(), {"Q"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.what;
        EXPECT_EQ(bbs.Delivered(), std::vector<std::string>{ExpectedLine(c.sender, "says", c.message)}) << c.what;
        // The file is emptied even where the message sent was empty, since the block still counted
        // as an answer.
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIXQ.ASW"), "") << c.what;
    }
}

// The BBS keeps one block for each user who answered, oldest first; each block that holds an
// answer is sent once, as its own line, in the order of the file.
TEST(AnswerBlocks, EveryBlockWithAnAnswerIsSentOldestFirst) {
    const std::string alice = AnswerFileOf("Alice", "d", "first");
    const std::string bob = AnswerFileOf("Bob", "d", "second");
    const std::string lineA = ExpectedLine("Alice", "says", "first");
    const std::string lineB = ExpectedLine("Bob", "says", "second");
    // A block runs from one line beginning with "User: " to the next. Eve's block of two lines
    // ends where Bob's begins, so his lines are never taken for her line four. Lines after the
    // fourth are passed over, and so are "user: x" and " User: y", as case and position count. The
    // file's first line needs no "User: ": "garbage" without its first six characters leaves the
    // sender "e".
    struct Case {
        const char* what;
        std::string answers;
        std::vector<std::string> lines;
    } cases[] = {
        {"two blocks", alice + bob, {lineA, lineB}},
        {"an empty answer between two", alice + "User: Eve\r\nDate: d\r\n\r\n\r\n" + bob, {lineA, lineB}},
        {"a block too short for an answer", alice + "User: Eve\r\nDate: d\r\n" + bob, {lineA, lineB}},
        {"the form's further lines are no blocks", alice + "Line 5\r\nuser: x\r\n User: y\r\n" + bob, {lineA, lineB}},
        // Only a line that begins with "User: " starts a block, not one that holds it further on.
        {"\"User: \" inside a line starts no block",
         AnswerFileOf("Al", "d", "ask User: Bob") + "Enter: User: x\r\n2\r\n3\r\nEnter: not a block\r\n",
         {ExpectedLine("Al", "says", "ask User: Bob")}},
        {"the first block starts at line 1 whatever it holds", "garbage\r\n\r\n\r\n1234567m\r\n" + bob,
         {ExpectedLine("e", "says", "m"), lineB}},
        {"an empty prompt line is still an answer", alice + AnswerFileOf("Eve", "d", ""), {lineA, ExpectedLine("Eve", "says", "")}},
        {"a first block without an answer", "User: Eve\r\n\r\n\r\n\r\n" + bob, {lineB}},
        {"three blocks, the last without a line end",
         alice + bob + "User: Carol\r\nDate: d\r\n\r\nEnter: third", {lineA, lineB, ExpectedLine("Carol", "says", "third")}},
    };
    for (const Case& c : cases) {
        AnswerTree bbs;
        bbs.Write("ans/YLLIXQ.ASW", c.answers);
        const YellixRun r(bbs.path(), {"Q"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.what;
        EXPECT_EQ(r.run.standardError, "") << c.what;
        EXPECT_EQ(bbs.Delivered(), c.lines) << c.what;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIXQ.ASW"), "") << c.what;
        EXPECT_EQ(r.screen.Row(3), "") << c.what;  // two empty lines, once, as for one block
        // Without an answer the cursor stays on row 3. Row 5 is two lines further for one, two or
        // three blocks alike, so lines printed once a block would show here.
        EXPECT_EQ(r.screen.CursorRow(), 5) << c.what;
    }
}

// The sample's YLLIX2.ASW: two users answered before a run; both lines reach both occupied nodes.
TEST(AnswerBlocks, SampleWithTwoUsersReachesEveryNode) {
    TempDir dir;
    WriteSampleBbs(dir.path());
    dir.Write("yellix.cfg", "says\r\n");
    // Taken before the run, because node 2's file may hold earlier entries and the run has to
    // append to them.
    const std::string before = ReadFile(dir / "node/MESSAGE.2");
    const YellixRun r(dir.path(), {"2"});
    EXPECT_EQ(r.run.exitStatus, 0);
    const std::string older = ExpectedLine("Alice Older", "says", "older entry, still first in the file");
    const std::string newer = ExpectedLine("Bob Newer", "says", "newer entry, appended after");
    EXPECT_EQ(ReadFile(dir / "node/MESSAGE.2"), before + Entry(older) + Entry(newer));
    EXPECT_EQ(ReadFile(dir / "node/MESSAGE.4"), Entry(older) + Entry(newer));
    EXPECT_EQ(ReadFile(dir / "ans/YLLIX2.ASW"), "");
    // Nodes 2 and 4 are the occupied ones; a node that is not occupied gets no message file.
    EXPECT_FALSE(std::filesystem::exists(dir / "node/MESSAGE.1"));
}

// A file that holds many blocks is read in pieces, never at once.
TEST(AnswerBlocks, ManyBlocksOfLongLines) {
    AnswerTree bbs;
    std::string answers;
    std::vector<std::string> lines;
    // A block is a little over 900 bytes, which makes a file of about 183,000. The date line and
    // the line of 'f' are longer than 255 characters, so the search for the next block has to get
    // past lines longer than a message can be.
    for (int i = 0; i < 200; ++i) {
        const std::string user = "user" + std::to_string(i);
        const std::string answer = std::to_string(i) + std::string(180, 'a');
        answers += "User: " + user + "\r\nDate: " + std::string(300, 'd') + "\r\n\r\nEnter: " + answer + "\r\n" +
                   std::string(400, 'f') + "\r\n";
        // An entry has its length in one byte in front, so a line holds at most 255 characters and
        // the expected line is cut there too.
        lines.push_back(ExpectedLine(user, "says", answer).substr(0, 255));
    }
    bbs.Write("ans/YLLIX1.ASW", answers);
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(bbs.Delivered(), lines);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

TEST(AnswerFile, EmptyFourthLineEndsSilentlyAndLeavesTheFile) {
    // Here only CR LF ends a line: with LF alone the whole file is line one and there is no line
    // four. Ctrl-Z ends the text, so an answer behind it does not exist for the run. The literal
    // is split after \x1a because the compiler would read the 3 that follows as one more hex
    // digit.
    const std::string cases[] = {
        "", "User: Joe\r\n2\r\n3\r\n", "User: Joe\r\n2\r\n3\r\n\r\n5 not read\r\n",
        "User: Joe\n2\n3\nEnter: LF alone ends no line\n",
        "User: Joe\r\n2\r\n\x1a" "3\r\nEnter: behind Ctrl-Z\r\n",
        "User: Ann\r\n2\r\n3\r\n\r\nUser: Bob\r\n2\r\nUser: Cy\r\n",  // several blocks, none answered
    };
    for (const std::string& answers : cases) {
        AnswerTree bbs;
        bbs.Write("ans/YLLIX1.ASW", answers);
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << answers;
        EXPECT_EQ(r.run.standardError, "");
        EXPECT_EQ(r.screen.Row(3), "") << answers;
        // The cursor has not moved: the two empty lines of a broadcast belong to runs that send
        // something.
        EXPECT_EQ(r.screen.CursorRow(), 3) << answers;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), answers);
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << answers;
    }
}

// An answer file that cannot be opened is no error to the caller: the exit status is 0 and
// standard error stays empty, with one line on the screen instead. A settings file that cannot be
// opened ends the run with the system's error number.
void ExpectCannotOpen(const YellixRun& r) {
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(3), "Can't open .ASW file");
    EXPECT_EQ(r.screen.Cell(3, 0).fg, AnsiIndex(7));
    EXPECT_EQ(r.screen.CursorRow(), 4);
}

TEST(AnswerFile, MissingFileShowsItsMessage) {
    AnswerTree bbs;
    // Differs from the name the run builds in case alone, so the test needs a file system that
    // tells case apart.
    bbs.Write("ans/yllix1.asw", AnswerFileOf("Joe", "d", "names are matched as given"));
    const YellixRun r(bbs.path(), {"1"});
    ExpectCannotOpen(r);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
}

// The word comes from outside: it never takes the name out of the answer directory, nor names
// anything that no DOS or Windows name may be (on Windows, "YLLIX:x.ASW" is the stream "x.ASW" of
// the file "YLLIX"), even where this system would have such a file.
TEST(AnswerFile, WordWithAPathSeparatorOrACharacterNoNameMayHoldTouchesNothing) {
    const std::string bait = AnswerFileOf("Eve", "d", "a file the word should never reach");
    for (const std::string word : {"/../../secret", "\\..\\..\\secret", ":x", "a*", "a?", "a|b", "a<b", "a>b", "a\"b"}) {
        AnswerTree bbs;
        // Without this directory "ans/YLLIX/../../secret.ASW" would not resolve, and the test
        // would pass for the wrong reason. With it, the path climbs out of YLLIX and ans and ends
        // at secret.ASW in the tree's root.
        bbs.MakeDir("ans/YLLIX");
        bbs.Write("secret.ASW", bait);
        // Puts a file at the very name the word would make, so that "Can't open" comes from
        // refusing the word and not from a missing file.
        if (word.find_first_of("/\\") == std::string::npos) bbs.Write("ans/YLLIX" + word + ".ASW", bait);
        const YellixRun r(bbs.path(), {word});
        ExpectCannotOpen(r);
        EXPECT_EQ(ReadFile(bbs / "secret.ASW"), bait) << word;
        if (word.find_first_of("/\\") == std::string::npos) {
            EXPECT_EQ(ReadFile(bbs / ("ans/YLLIX" + word + ".ASW")), bait) << word;
        }
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << word;
    }
}

// A name cut at 255 characters would name another file, which then would be read and emptied.
TEST(AnswerFile, NameThatDoesNotFitIsNeverUsed) {
    AnswerTree bbs;
    std::string directory;
    while (directory.size() < 240) directory += "xxxxxxxxx/";
    directory += "xxxxx/";  // 246 characters
    bbs.Write("RENEGADE.DAT", ConfigRecord(directory, "node/"));
    const std::string bait = AnswerFileOf("Eve", "d", "reached by the cut name");
    // The full name would be 246 + 11 = 257 characters. Cut at 255 it loses "SW" and becomes
    // exactly this file's name.
    bbs.Write(directory + "YLLIX12.A", bait);
    const YellixRun r(bbs.path(), {"12"});
    ExpectCannotOpen(r);
    EXPECT_EQ(ReadFile(bbs / (directory + "YLLIX12.A")), bait);

    // Here the word alone is longer than the 255 characters a name may have, whatever the
    // directory.
    const YellixRun longWord(bbs.path(), {std::string(256, 'w')});
    ExpectCannotOpen(longWord);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
}

TEST(AnswerFile, DirectoryIsAPrefixWithNothingInserted) {
    AnswerTree bbs;
    bbs.Write("RENEGADE.DAT", ConfigRecord("ans", "node/"));
    // "ans" and "YLLIX1.ASW" are joined without a separator, so the file lies beside the ans
    // directory, not in it.
    bbs.Write("ansYLLIX1.ASW", AnswerFileOf("Joe", "d", "joined straight"));
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ansYLLIX1.ASW"), "");

    bbs.Write("RENEGADE.DAT", ConfigRecord("", "node/"));
    bbs.Write("YLLIX2.ASW", AnswerFileOf("Joe", "d", "in the current directory"));
    const YellixRun here(bbs.path(), {"2"});
    EXPECT_EQ(here.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "YLLIX2.ASW"), "");
    // One line from each of the two runs, as both used this tree and its message file.
    EXPECT_EQ(bbs.Delivered().size(), 2u);
}

// Unlike in the answer file, LF or CR alone ends a line here. Spaces at either end belong to the
// phrase, and an empty file is a valid one with an empty phrase.
TEST(SettingsFile, FirstLineIsThePhrase) {
    struct Case {
        const char* what;
        std::string settings;
        std::string phrase;
    } cases[] = {
        {"empty file", "", ""},
        {"first line only", "  yells |12loud  \r\nsecond\r\n", "  yells |12loud  "},
        {"LF alone ends a line", "  one \ntwo\n", "  one "},
        {"CR alone ends a line", "one\rtwo\r", "one"},
        {"no line end: up to Ctrl-Z", "one two\x1athree", "one two"},
        {"LF ends, so 255 are kept from the first line only", std::string(300, 'q') + "\ndrive C: /x\n",
         std::string(255, 'q')},
        {"longer than 255", std::string(300, 'p') + "\r\nsecond", std::string(255, 'p')},
    };
    for (const Case& c : cases) {
        AnswerTree bbs;
        bbs.Write("yellix.cfg", c.settings);
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("J", "d", "m"));
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.what;
        // A phrase of 255 characters leaves no room for the rest, so the line is cut to 255 as the
        // run cuts it.
        const std::string expected = ExpectedLine("J", c.phrase, "m").substr(0, 255);
        EXPECT_EQ(bbs.Delivered(), std::vector<std::string>{expected}) << c.what;
    }
}

TEST(SettingsFile, DirectoryAsSettingsFileCannotBeOpened) {
    AnswerTree bbs;
    // The tree already has a regular file at this name, and a directory cannot be made while it
    // stands there.
    std::filesystem::remove(bbs / "yellix.cfg");
    bbs.MakeDir("yellix.cfg");
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("J", "d", "m"));
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, EISDIR);
    EXPECT_EQ(r.run.standardError, Report(EISDIR, CheckSite::SettingsOpen));
    EXPECT_EQ(r.screen.Row(1), "");
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
}

}  // namespace
