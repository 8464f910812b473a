// Every answer once: a block the BBS copied into its new answer file after it was sent, a
// read-only answer file's name left free for the BBS's rename, no node that can take the lines,
// an answer file that can be neither emptied nor erased, a long answer file in few writes, and a
// request to end while a long file is read.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "app/door/answers.h"
#include "bbs/nodes.h"
#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kJoe = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kJoeAgain = AnswerFileOf("Joe Sysop", "5:47 PM", "Hello once more");
const std::string kAnn = AnswerFileOf("Ann", "5:44 PM", "me too");
const std::string kJoeLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kJoeAgainLine = ExpectedLine("Joe Sysop", "says", "Hello once more");
const std::string kAnnLine = ExpectedLine("Ann", "says", "me too");
constexpr std::string_view kKept = "No node took the answers: the answer file is kept.";

// The BBS's replacement of the answer file: its new file written beside it, the old one deleted,
// the new one renamed onto the name.
void BbsReplaces(const TempDir& bbs, const std::string& contents) {
    bbs.Write("ans/RENEGADE.$$$", contents);
    std::filesystem::remove(bbs / "ans/YLLIX1.ASW");
    std::filesystem::rename(bbs / "ans/RENEGADE.$$$", bbs / "ans/YLLIX1.ASW");
}

// The BBS builds its new file from the one the run read, so that blocks already sent come back:
// renamed in just after the run emptied the file, or just before its reset looks at it, and with
// the answering user's earlier block taken out. Each block reaches every node once; a run that
// finds no block it sent before removes the memory.
TEST(SentOnce, BlocksTheBbsCopiedIntoItsNewFileAreNotSentAgain) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 0, 1}));
    bbs.Write("ans/YLLIX1.ASW", kJoe);
    const YellixRun first(bbs.path(), {"1"});
    EXPECT_EQ(first.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    ASSERT_TRUE(bbs.Exists("ans/YLLIX1.SNT"));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.SNT").size(), 8u);  // one block's digest
    {
        // yellix-check tells a file of blocks sent before from one without an answer.
        bbs.Write("ans/YLLIX1.ASW", kJoe);
        RunOptions checking;
        checking.program = YELLIX_CHECK_PATH;
        const YellixRun check(bbs.path(), {"1"}, checking);
        EXPECT_NE(check.run.standardOutput.find("every block with an answer was sent before"), std::string::npos)
            << check.run.standardOutput;
        bbs.Write("ans/YLLIX1.ASW", "");
    }

    // The BBS had read Joe's block before the reset emptied the file; its new file lands after.
    BbsReplaces(bbs, kJoe + kAnn);
    const YellixRun second(bbs.path(), {"1"});
    EXPECT_EQ(second.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");

    // Joe answers again: the BBS's copy of that file leaves his earlier block out.
    BbsReplaces(bbs, kAnn + kJoeAgain);
    const YellixRun third(bbs.path(), {"1"});
    EXPECT_EQ(third.run.exitStatus, 0);

    // The copy renamed over the name just before the reset looks at it: the reset leaves it.
    const std::string log = bbs / "fault.log";
    bbs.Write("ans/YLLIX1.ASW", kJoe);
    std::filesystem::remove(bbs / "ans/YLLIX1.SNT");
    {
        BbsTree dry;
        dry.Write("node/MULTNODE.DAT", NodeTableOf({1, 0, 1}));
        dry.Write("ans/YLLIX1.ASW", kJoe);
        FaultsRun(dry.path(), {{"YELLIX_FAULT_LOG", dry / "fault.log"}});
        const std::size_t reset = CallNumber(ReadFile(dry / "fault.log"), "open YLLIX1.ASW 3");
        ASSERT_GT(reset, 0u);
        bbs.Write("ans/new.ASW", kJoe + kAnn);
        const YellixRun replaced = FaultsRun(
            bbs.path(), {{"YELLIX_FAULT_SWAP", std::to_string(reset) + ":" + (bbs / "ans/new.ASW") + ":" + (bbs / "ans/YLLIX1.ASW")}});
        EXPECT_EQ(replaced.run.exitStatus, 0);
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kJoe + kAnn);  // left for the next run
    }
    const YellixRun next(bbs.path(), {"1"});
    EXPECT_EQ(next.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");

    for (int node : {1, 3}) {
        EXPECT_EQ(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))),
                  Entry(kJoeLine) + Entry(kAnnLine) + Entry(kJoeAgainLine) + Entry(kJoeLine) + Entry(kAnnLine))
            << node;
    }
    // Nothing sent before is in the file any more: the memory goes with the next run.
    ASSERT_TRUE(bbs.Exists("ans/YLLIX1.SNT"));
    const YellixRun empty(bbs.path(), {"1"});
    EXPECT_EQ(empty.run.exitStatus, 0);
    EXPECT_FALSE(bbs.Exists("ans/YLLIX1.SNT"));
}

// A memory that is no regular file (a link put there) is never written through: the run sends
// as usual and leaves what stands at the name as it is.
TEST(SentOnce, MemoryIsNeverWrittenThroughALink) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kJoe);
    bbs.Write("elsewhere", "precious");
    ASSERT_EQ(symlink((bbs / "elsewhere").c_str(), (bbs / "ans/YLLIX1.SNT").c_str()), 0);
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kJoeLine));
    EXPECT_EQ(ReadFile(bbs / "elsewhere"), "precious");
}

// A read-only answer file is erased and made again as a gone one is: the BBS's rename gets the
// name for the grace, and the run's exclusive create leaves the file it renamed in as it is.
TEST(ReadOnlyAnswerFile, NameIsLeftFreeForTheGrace) {
    for (const bool bbsRenames : {false, true}) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kJoe);
        bbs.Write("ans/RENEGADE.$$$", kAnn);
        OpenToEveryone(bbs.path());
        chmod((bbs / "ans/YLLIX1.ASW").c_str(), 0444);
        const std::string name = bbs / "ans/YLLIX1.ASW";
        const std::string temporary = bbs / "ans/RENEGADE.$$$";
        // Watches the name from the run's start: how long it stays free, and where the BBS renames,
        // the rename 200 ms into the gap, as a system does that refuses an existing name.
        std::chrono::steady_clock::duration free{};
        bool renamed = false;
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (access(name.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline) usleep(200);
            const auto gone = std::chrono::steady_clock::now();
            if (bbsRenames) {
                usleep(200000);
                renamed = link(temporary.c_str(), name.c_str()) == 0 && unlink(temporary.c_str()) == 0;
                return;
            }
            while (access(name.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) usleep(200);
            free = std::chrono::steady_clock::now() - gone;
        });
        RunOptions options;
        options.inChild = DropRoot;
        const YellixRun r(bbs.path(), {"1"}, options);
        watcher.join();
        EXPECT_EQ(r.run.exitStatus, 0) << bbsRenames;
        EXPECT_EQ(r.run.standardError, "") << bbsRenames;
        EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kJoeLine)) << bbsRenames;
        if (bbsRenames) {
            EXPECT_TRUE(renamed) << "the BBS's rename was refused";
            EXPECT_EQ(ReadFile(name), kAnn);
        } else {
            // The watcher sees the erase a little late on a busy machine, never early.
            EXPECT_GE(free, std::chrono::milliseconds(kRenameGraceMs - 100));
            EXPECT_EQ(ReadFile(name), "");
        }
    }
}

// Every occupied node's file unusable (family C's temp directory missing): the run names each
// node, says that the answers are kept, and leaves the answer file as it was, run after run.
// Once the sysop makes the directory, the next run sends each block once.
TEST(NoNodeTookTheLines, AnswersAreKeptThenSentOnceAfterTheMend) {
    TempDir bbs;
    bbs.Write("RENEGADE.DAT", ConfigRecordOfRelease(11392, "ans/", "data/", "temp/"));
    bbs.Write("yellix.cfg", "says\r\n");
    bbs.Write("data/MULTNODE.DAT", NodeTableOf({4, 0, 9}, 228));
    bbs.Write("ans/YLLIX1.ASW", kJoe + kAnn);
    for (int run = 0; run < 2; ++run) {
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << run;
        EXPECT_EQ(r.run.standardError, "") << run;
        EXPECT_EQ(r.screen.Row(5), "Unable to Modify MSG1.TMP!!") << run;
        EXPECT_EQ(r.screen.Row(6), "Unable to Modify MSG3.TMP!!") << run;
        EXPECT_EQ(r.screen.Row(7), kKept) << run;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kJoe + kAnn) << run;
        EXPECT_FALSE(bbs.Exists("ans/YLLIX1.SNT")) << run;
    }
    const YellixRun check = [&] {
        RunOptions options;
        options.program = YELLIX_CHECK_PATH;
        return YellixRun(bbs.path(), {"1"}, options);
    }();
    EXPECT_NE(check.run.standardOutput.find("no occupied node can take the lines, so the answers stay in the answer file"),
              std::string::npos)
        << check.run.standardOutput;
    EXPECT_NE(check.run.standardOutput.find("A run would send nothing."), std::string::npos) << check.run.standardOutput;

    bbs.MakeDir("temp");
    const YellixRun mended(bbs.path(), {"1"});
    EXPECT_EQ(mended.run.exitStatus, 0);
    EXPECT_EQ(mended.screen.Row(5), "");
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    for (const char* node : {"temp/MSG1.TMP", "temp/MSG3.TMP"}) {
        EXPECT_EQ(ReadFile(bbs / node), Entry(kJoeLine) + Entry(kAnnLine)) << node;
    }
}

// A read-only answer file in a directory the door's user may not write, as that user: the reset
// could not happen, so nothing is sent and the file stays as it was, with the reset's own report;
// yellix-check says so. After the mend, the next run sends each block once.
TEST(UnresettableAnswerFile, NothingIsSentThenOnceAfterTheMend) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 1}));
    bbs.Write("ans/YLLIX1.ASW", kJoe + kAnn);
    OpenToEveryone(bbs.path());
    chmod((bbs / "ans/YLLIX1.ASW").c_str(), 0444);
    chmod((bbs / "ans").c_str(), 0555);
    RunOptions options;
    options.inChild = DropRoot;
    for (int run = 0; run < 2; ++run) {
        const YellixRun r(bbs.path(), {"1"}, options);
        EXPECT_EQ(r.run.exitStatus, EACCES) << run;
        EXPECT_EQ(r.run.standardError, Report(EACCES, CheckSite::AnswerErase)) << run;
        EXPECT_EQ(r.screen.Row(3), "") << run;  // no empty lines of a broadcast
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kJoe + kAnn) << run;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << run;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.2")) << run;
    }
    RunOptions checking;
    checking.program = YELLIX_CHECK_PATH;
    checking.inChild = DropRoot;
    const YellixRun check(bbs.path(), {"1"}, checking);
    EXPECT_NE(check.run.standardOutput.find("nothing would be sent"), std::string::npos) << check.run.standardOutput;
    EXPECT_NE(check.run.standardOutput.find("A run would send nothing."), std::string::npos) << check.run.standardOutput;
    EXPECT_EQ(check.run.standardOutput.find("empty the answer file"), std::string::npos) << check.run.standardOutput;

    chmod((bbs / "ans").c_str(), 0777);
    const YellixRun mended(bbs.path(), {"1"}, options);
    EXPECT_EQ(mended.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    for (const char* node : {"node/MESSAGE.1", "node/MESSAGE.2"}) {
        EXPECT_EQ(ReadFile(bbs / node), Entry(kJoeLine) + Entry(kAnnLine)) << node;
    }
}

// The lines a run sends, as entries, and how many batches they make: a batch takes entries
// while they fit.
struct ExpectedBatches {
    std::string sent;
    std::size_t batches = 0;
    std::size_t inBatch = 0;
    void Add(const std::string& line) {
        const std::string entry = Entry(line);
        if (inBatch == 0 || inBatch + entry.size() > kBatchBytes) {
            ++batches;
            inBatch = 0;
        }
        inBatch += entry.size();
        sent += entry;
    }
};

// A long answer file goes out in a few writes to each node, not one a block: the entries in the
// blocks' order, byte for byte, after what each file held, and an entry that a killed run cut at
// a page end completed in front of the first batch.
TEST(Batches, LongAnswerFileInFewWritesByteForByte) {
    constexpr int kBlocks = 1000;
    constexpr int kNodes = 16;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
    std::string answers;
    ExpectedBatches expected;
    for (int i = 0; i < kBlocks; ++i) {
        const std::string user = "u" + std::to_string(i);
        const std::string text = "answer number " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 150), 'x');
        answers += AnswerFileOf(user, "5:43 PM", text);
        expected.Add(ExpectedLine(user, "says", text));
    }
    const std::string& sent = expected.sent;
    const std::size_t batches = expected.batches;
    bbs.Write("ans/YLLIX1.ASW", answers);
    bbs.Write("node/MESSAGE.1", Entry("earlier"));
    // Node 2's file as a killed run leaves it: an entry of 100 characters cut at the page's end.
    std::string cut;
    while (cut.size() < 4096 - 60) cut += Entry(std::string(30, 'e'));
    const std::size_t missing = cut.size() + 101 - 4096;
    cut += std::string(1, '\x64') + std::string(4096 - cut.size() - 1, 'c');
    ASSERT_EQ(cut.size(), 4096u);
    bbs.Write("node/MESSAGE.2", cut);

    const std::string log = bbs / "fault.log";
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_LOG", log}});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.run.standardError, "");
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry("earlier") + sent);
    const std::string completed = ReadFile(bbs / "node/MESSAGE.2");
    ASSERT_EQ(completed.size(), 4096 + missing + sent.size());
    EXPECT_EQ(completed.substr(4096 + missing), sent);
    EXPECT_TRUE(ParseMessageFile(completed).whole);
    EXPECT_EQ(ParseMessageFile(completed).entries.size(), ParseMessageFile(cut + std::string(missing, '\0')).entries.size() + kBlocks);
    for (int node = 3; node <= kNodes; ++node) {
        EXPECT_EQ(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))), sent) << node;
    }
    // One write to each node for each batch, and one listing of the message directory each.
    const std::string trace = ReadFile(log);
    EXPECT_GT(CallNumber(trace, "write MESSAGE.5 " + std::to_string(batches)), 0u);
    EXPECT_EQ(CallNumber(trace, "write MESSAGE.5 " + std::to_string(batches + 1)), 0u);
    EXPECT_LT(batches * 10, static_cast<std::size_t>(kBlocks));
}

// A memory of what was sent that cannot be written (a directory at its name) is given up: more
// blocks than the memory holds still go out in full batches, each block once.
TEST(Batches, MemoryThatCannotBeWrittenMakesNoBatchSmaller) {
    const std::size_t blocks = kRememberedBlocks + 300;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 1}));
    bbs.MakeDir("ans/YLLIX1.SNT");
    std::string answers;
    ExpectedBatches expected;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::string user = "u" + std::to_string(i);
        answers += AnswerFileOf(user, "5:43 PM", "hi");
        expected.Add(ExpectedLine(user, "says", "hi"));
    }
    const std::string& sent = expected.sent;
    const std::size_t batches = expected.batches;
    bbs.Write("ans/YLLIX1.ASW", answers);
    const std::string log = bbs / "fault.log";
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_LOG", log}});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), sent);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), sent);
    const std::string trace = ReadFile(log);
    EXPECT_GT(CallNumber(trace, "write MESSAGE.2 " + std::to_string(batches)), 0u);
    EXPECT_EQ(CallNumber(trace, "write MESSAGE.2 " + std::to_string(batches + 1)), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(bbs / "ans/YLLIX1.SNT"));
}

// A request to end while a long answer file is read, before the first line goes out, ends the
// run between two pieces of the file, touching nothing.
TEST(TerminationRequests, WhileALongAnswerFileIsReadEndTheRunTouchingNothing) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    // Blocks without an answer, and one with an answer at the end.
    std::string answers;
    while (answers.size() < 4u << 20) answers += "User: nobody\r\nDate: 5:43 PM\r\n\r\n\r\n";
    answers += kJoe;
    bbs.Write("ans/YLLIX1.ASW", answers);
    BbsTree dry;
    dry.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    dry.Write("ans/YLLIX1.ASW", answers);
    FaultsRun(dry.path(), {{"YELLIX_FAULT_LOG", dry / "fault.log"}});
    const std::string trace = ReadFile(dry / "fault.log");
    const std::size_t third = CallNumber(trace, "read YLLIX1.ASW 3");
    ASSERT_GT(third, 0u);
    ASSERT_GT(CallNumber(trace, "read YLLIX1.ASW 100"), 0u) << "the file is read in more than 100 pieces";
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_SIGNAL", std::to_string(third) + ":" + std::to_string(SIGTERM)}});
    EXPECT_EQ(r.run.endedBySignal, SIGTERM);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    EXPECT_FALSE(bbs.Exists("ans/YLLIX1.SNT"));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), answers);
}

}  // namespace
