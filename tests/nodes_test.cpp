// Delivery to the nodes: the node table walked record by record, one entry for each occupied node,
// message files created only when absent, and entries whole whatever the disk does.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kJoeLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");

struct NodeTree : BbsTree {
    explicit NodeTree(const std::vector<std::uint16_t>& users) {
        Write("node/MULTNODE.DAT", NodeTableOf(users));
        Write("ans/YLLIX1.ASW", answers);
    }
    const std::string answers = AnswerFileOf("Joe Sysop", "5:43 PM  Fri Feb 18, 2000", "Hello all nodes");
};

std::set<std::string> MessageFiles(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("MESSAGE.", 0) == 0) names.insert(name);
    }
    return names;
}

TEST(Delivery, OccupiedNodesOnlyWithTheExactEntry) {
    NodeTree bbs({0, 5, 0, 256});
    const std::string earlier = Entry("\r\n^5Message from Joe Sysop on node 1:^1\r\n") + Entry("^1Hello from node 1");
    bbs.Write("node/MESSAGE.2", earlier);
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(MessageFiles(bbs / "node"), (std::set<std::string>{"MESSAGE.2", "MESSAGE.4"}));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), earlier + Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.4"), Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

TEST(Delivery, NodeNumbersInNamesAreDecimal) {
    std::vector<std::uint16_t> users(256, 0);
    users[9] = 1;
    users[254] = 1;
    users[255] = 1;  // a 256th node has no number of one byte: not delivered
    NodeTree bbs(users);
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(MessageFiles(bbs / "node"), (std::set<std::string>{"MESSAGE.10", "MESSAGE.255"}));
}

TEST(Delivery, LineOf255CharactersAppends256Bytes) {
    NodeTree bbs({1});
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf(std::string(249, 's'), "d", "lost"));
    const YellixRun r(bbs.path(), {"1"});
    const std::string bytes = ReadFile(bbs / "node/MESSAGE.1");
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    EXPECT_EQ(bytes.substr(1, 4), "\x07|11");
    EXPECT_EQ(bytes.substr(252), "ss s");
}

TEST(Delivery, PartialLastRecordEndsWithTheReportAfterTheWholeOnes) {
    NodeTree bbs({3, 4});
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({3, 4}) + std::string(10, '\1'));
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 100);
    EXPECT_EQ(r.run.standardError, Report(100, CheckSite::NodeTableRead));
    EXPECT_EQ(MessageFiles(bbs / "node"), (std::set<std::string>{"MESSAGE.1", "MESSAGE.2"}));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
}

TEST(Delivery, EmptyNodeTableStillEmptiesTheAnswerFile) {
    NodeTree bbs({});
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_TRUE(MessageFiles(bbs / "node").empty());
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    EXPECT_EQ(r.screen.CursorRow(), 5);
}

TEST(Delivery, MissingNodeTableEndsSilentlyBeforeTheAnswerFile) {
    NodeTree bbs({1});
    std::filesystem::remove(bbs / "node/MULTNODE.DAT");
    std::filesystem::remove(bbs / "ans/YLLIX1.ASW");  // not read either: its message would show
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(3), "");
    EXPECT_EQ(r.screen.CursorRow(), 3);
}

TEST(Delivery, EmptyNodeDirectoryIsTheCurrentDirectory) {
    NodeTree bbs({0, 1});
    bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", ""));
    bbs.Write("MULTNODE.DAT", NodeTableOf({1}));
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "MESSAGE.1"), Entry(kJoeLine));
    EXPECT_TRUE(MessageFiles(bbs / "node").empty());
}

// kept: the node was the only one occupied, so nobody took the answer and the file keeps it.
void ExpectUnableToModify(const YellixRun& r, const std::string& node, bool kept = false) {
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(r.screen.Row(5), "Unable to Modify MESSAGE." + node + "!!");
    EXPECT_EQ(r.screen.Cell(5, 0).fg, AnsiIndex(7));
    EXPECT_EQ(r.screen.Row(6), kept ? "No node took the answers: the answer file is kept." : "");
    EXPECT_EQ(r.screen.CursorRow(), kept ? 7 : 6);
}

// A node whose file can be neither opened nor created is passed over: the others get the line,
// and the answer file is emptied, so the next answers go out and nobody gets this one twice.
TEST(Delivery, MessageFileThatCanBeNeitherOpenedNorCreated) {
    NodeTree bbs({1, 1, 1});
    bbs.MakeDir("node/MESSAGE.2");
    const YellixRun r(bbs.path(), {"1"});
    ExpectUnableToModify(r, "2");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.3"), Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

// Several runs of two answers each, with one node's file a directory and another's a FIFO: every
// other node gets every answer once, in order; each unreachable node is named once a run.
TEST(Delivery, UnreachableNodesOverSeveralRunsOfTwoAnswers) {
    NodeTree bbs({1, 1, 1, 1, 1});
    bbs.MakeDir("node/MESSAGE.3");
    ASSERT_EQ(mkfifo((bbs / "node/MESSAGE.5").c_str(), 0644), 0);
    std::vector<std::string> sent;
    for (int run = 0; run < 4; ++run) {
        const std::string first = "first of run " + std::to_string(run);
        const std::string second = "second of run " + std::to_string(run);
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Ann", "d", first) + AnswerFileOf("Bob", "d", second));
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << run;
        EXPECT_EQ(r.run.standardError, "") << run;
        EXPECT_EQ(r.screen.Row(5), "Unable to Modify MESSAGE.3!!") << run;
        EXPECT_EQ(r.screen.Row(6), "Unable to Modify MESSAGE.5!!") << run;
        EXPECT_EQ(r.screen.Row(7), "") << run;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "") << run;
        sent.push_back(ExpectedLine("Ann", "says", first));
        sent.push_back(ExpectedLine("Bob", "says", second));
    }
    for (const char* node : {"1", "2", "4"}) {
        EXPECT_EQ(ParseMessageFile(ReadFile(bbs / (std::string("node/MESSAGE.") + node))).entries, sent) << node;
    }
    EXPECT_TRUE(std::filesystem::is_directory(bbs / "node/MESSAGE.3"));
}

TEST(Delivery, ReadOnlyMessageFileIsNotEmptiedByACreate) {
    NodeTree bbs({1});
    bbs.Write("node/MESSAGE.1", Entry("kept"));
    OpenToEveryone(bbs.path());
    chmod((bbs / "node/MESSAGE.1").c_str(), 0444);
    RunOptions options;
    options.inChild = DropRoot;
    const YellixRun r(bbs.path(), {"1"}, options);
    ExpectUnableToModify(r, "1", true);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry("kept"));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
}

// A node table name cut at 255 characters would open another file. (Message file names are
// shorter than "MULTNODE.DAT", so theirs always fit once the node table has opened.)
TEST(Delivery, NodeTableNameThatDoesNotFitIsNeverUsed) {
    std::string directory;
    while (directory.size() < 240) directory += "nnnnnnnnn/";
    directory += "nnn/";  // 244 characters: the name would be cut to "...MULTNODE.DA"
    NodeTree bbs({1});
    bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", directory));
    bbs.Write(directory + "MULTNODE.DA", NodeTableOf({1}));
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(3), "");
    EXPECT_EQ(r.screen.CursorRow(), 3);
    EXPECT_TRUE(MessageFiles(bbs / directory).empty());
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
}

// Past a file size limit the append fails part-way: the entry is cut off again and the run
// reports the failure instead of ending as if it had delivered.
TEST(Delivery, EntryThatLandsOnlyInPartIsCutOffAndReported) {
    NodeTree bbs({1, 1});
    const std::string earlier = Entry(std::string(200, 'e'));
    bbs.Write("node/MESSAGE.2", earlier);
    RunOptions options;
    options.inChild = [] {
        rlimit limit{260, 260};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const YellixRun r(bbs.path(), {"1"}, options);
    EXPECT_EQ(r.run.exitStatus, EFBIG);
    EXPECT_EQ(r.run.standardError, Report(EFBIG, CheckSite::MessageAppend));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), earlier);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), bbs.answers);
}

// Runs started together append to the same files: every entry lands once and whole.
TEST(Delivery, ManyRunsAtOnceLoseAndGarbleNothing) {
    constexpr int kRuns = 24;
    NodeTree bbs({1, 0, 1, 1});
    auto word = [](int i) { return std::string{'r', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)}; };
    for (int i = 0; i < kRuns; ++i) {
        bbs.Write("ans/YLLIX" + word(i) + ".ASW", AnswerFileOf("u" + word(i), "d", std::string(150, 'm')));
    }
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            setsid();  // no terminal: nothing is drawn
            if (chdir(bbs.path().c_str()) != 0) _exit(125);
            execl(YELLIX_PATH, YELLIX_PATH, word(i).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* name : {"node/MESSAGE.1", "node/MESSAGE.3", "node/MESSAGE.4"}) {
        const MessageFile file = ParseMessageFile(ReadFile(bbs / name));
        EXPECT_TRUE(file.whole) << name;
        std::multiset<std::string> senders;
        for (const std::string& entry : file.entries) {
            EXPECT_EQ(entry.size(), 45u + 4u + 4u + 150u) << name;  // "urNN says" and the message
            senders.insert(entry.substr(4, entry.find(' ') - 4));
        }
        std::multiset<std::string> expected;
        for (int i = 0; i < kRuns; ++i) expected.insert("u" + word(i));
        EXPECT_EQ(senders, expected) << name;
    }
}

}  // namespace

namespace {

// The one walk of the entry format: whole entries in their order, an entry cut short told apart
// from the end, an empty entry an entry of its own.
TEST(EntryFormat, ReaderWalksWholeEntriesAndTellsACut) {
    struct Case {
        std::string bytes;
        std::vector<std::string> entries;
        bool cut;
    };
    const Case cases[] = {
        {"", {}, false},
        {std::string("\x03" "abc\x00\x01z", 7), {"abc", "", "z"}, false},
        {std::string("\x02" "ab\x05" "xy", 6), {"ab"}, true},
        {std::string("\x01", 1), {}, true},
    };
    for (const Case& c : cases) {
        EntryReader reader{reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()};
        std::vector<std::string> read;
        for (std::string_view entry; reader.Next(entry);) read.emplace_back(entry);
        EXPECT_EQ(read, c.entries) << c.bytes.size();
        EXPECT_EQ(reader.Cut(), c.cut) << c.bytes.size();
        EXPECT_EQ(EntryEnd(10, 0xFF), 266u);
    }
}

}  // namespace
