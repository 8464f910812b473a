// A run in a hostile environment: standard descriptors closed, no terminal, a lock held by
// another run, FIFOs, devices and directories at the run's names, termination requests in the
// middle of the work, and answers that try to act on every node.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kAnswers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");

// A run with standard input, output and error closed and no controlling terminal, as a door
// runner may start it: a failure's report must not land in the BBS's files.
TEST(ClosedDescriptors, ReportNeverLandsInTheBbsFiles) {
    struct Case {
        const char* what;
        int status;
        bool allThree;  // standard input and output closed too
    } cases[] = {
        {"a short node table", 100, false},
        {"an answer file the run may neither write nor erase", EACCES, false},
        {"a short node table, all three closed", 100, true},
        {"an answer file the run may neither write nor erase, all three closed", EACCES, true},
    };
    for (const Case& c : cases) {
        BbsTree bbs;
        const bool shortTable = c.status == 100;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 2}) + (shortTable ? std::string(30, '\x01') : ""));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        OpenToEveryone(bbs.path());
        if (!shortTable) {
            chmod((bbs / "ans/YLLIX1.ASW").c_str(), 0444);
            chmod((bbs / "ans").c_str(), 0555);
        }
        const std::string table = ReadFile(bbs / "node/MULTNODE.DAT");
        const std::string config = ReadFile(bbs / "RENEGADE.DAT");
        const pid_t run = StartRun(bbs.path(), "1", [&] {
            if (!shortTable) DropRoot();
            close(2);
            if (c.allThree) {
                close(0);
                close(1);
            }
        });
        EXPECT_EQ(ExitStatusOf(run), c.status) << c.what;
        EXPECT_EQ(ReadFile(bbs / "node/MULTNODE.DAT"), table) << c.what;
        EXPECT_EQ(ReadFile(bbs / "RENEGADE.DAT"), config) << c.what;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers) << c.what;
        // Served before the short table's report; an answer file that cannot be reset is found
        // so before anything is sent.
        if (shortTable) {
            EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kLine)) << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(bbs / "node/MESSAGE.1")) << c.what;
        }
    }
}

// The screen is drawn as each operation returns: a run that waits for its turn already shows its
// banner on a cleared screen.
TEST(ScreenAsItGoes, RunWaitingForItsTurnShowsItsBanner) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    LockHolder other(bbs / "node/MULTNODE.DAT", [] {});
    std::string whileWaiting;
    RunOptions options;
    // The run draws its rule line last before it waits for its turn, which it cannot get before
    // the other lets go: once the whole rule stands, the screen holds still until then.
    std::string rule;
    for (int i = 0; i < 71; ++i) rule += "\u2500";
    options.watch = [&](const std::string& drawn) {
        Screen screen;
        screen.Feed(drawn);
        if (whileWaiting.empty() && screen.Row(2) == rule) {
            whileWaiting = screen.Row(1) + "|" + screen.Row(2).substr(0, 3) + "|" + screen.Row(3);
            other.LetGo();
        }
    };
    const YellixRun r(bbs.path(), {"1"}, options);
    EXPECT_EQ(whileWaiting.substr(0, 8), " %% Yell");
    EXPECT_NE(whileWaiting.find("|\u2500"), std::string::npos);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kLine));
}

// Nothing that is not a regular file is read or written, and nothing waits for one.
TEST(OddFiles, FifoDeviceOrDirectoryAtARunsNameIsAFileThatCannotBeOpened) {
    struct Case {
        const char* what;
        const char* name;
        const char* kind;  // "fifo", "zero" (a link to /dev/zero) or "directory"
        int status;
        std::string report;
        std::string message;
    } cases[] = {
        {"settings as a FIFO", "yellix.cfg", "fifo", ENXIO, Report(ENXIO, CheckSite::SettingsOpen), ""},
        {"settings linked to /dev/zero", "yellix.cfg", "zero", ENXIO, Report(ENXIO, CheckSite::SettingsOpen), ""},
        {"answers as a FIFO", "ans/YLLIX1.ASW", "fifo", 0, "", "Can't open .ASW file"},
        {"answers linked to /dev/zero", "ans/YLLIX1.ASW", "zero", 0, "", "Can't open .ASW file"},
        {"answers as a directory", "ans/YLLIX1.ASW", "directory", 0, "", "Can't open .ASW file"},
        {"the node table as a FIFO", "node/MULTNODE.DAT", "fifo", 0, "", ""},
        {"a message file as a FIFO", "node/MESSAGE.1", "fifo", 0, "", "Unable to Modify MESSAGE.1!!"},
        {"a message file linked to /dev/zero", "node/MESSAGE.1", "zero", 0, "", "Unable to Modify MESSAGE.1!!"},
    };
    for (const Case& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        std::filesystem::remove(bbs / c.name);
        const std::string path = bbs / c.name;
        if (std::string(c.kind) == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        }
        if (std::string(c.kind) == "zero") {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        }
        if (std::string(c.kind) == "directory") bbs.MakeDir(c.name);
        const auto start = std::chrono::steady_clock::now();
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
        EXPECT_EQ(r.run.exitStatus, c.status) << c.what;
        EXPECT_EQ(r.run.standardError, c.report) << c.what;
        if (!c.message.empty()) {
            const int row = std::string(c.name) == "node/MESSAGE.1" ? 5 : 3;
            EXPECT_EQ(r.screen.Row(row), c.message) << c.what;
        }
        // A message file that cannot be opened is passed over; here it is the only occupied
        // node's, so nobody took the answer, and the file keeps it for the next run.
        if (std::string(c.name) == "node/MESSAGE.1") {
            EXPECT_EQ(r.screen.Row(6), "No node took the answers: the answer file is kept.") << c.what;
        }
        if (std::string(c.name) != "ans/YLLIX1.ASW") {
            EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers) << c.what;
        }
    }
}

// A stored directory that is a prefix of names rather than a whole directory ("node" puts
// "nodeMESSAGE.1" beside "node/"): the kinds of its files come from their own opens, never from
// the listing of a directory of a similar name.
TEST(OddFiles, FifoBehindADirectoryPrefixIsStillRefused) {
    BbsTree bbs;
    bbs.Write("RENEGADE.DAT", ConfigRecord("ans/", "node"));
    bbs.Write("nodeMULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("node/MESSAGE.1", "");  // a regular file of the same name in the directory "node"
    ASSERT_EQ(mkfifo((bbs / "nodeMESSAGE.1").c_str(), 0644), 0);
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(r.screen.Row(5), "Unable to Modify MESSAGE.1!!");
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), "");
}

// What a directory holds: every name, with the bytes of each file and the target of each link.
std::map<std::string, std::string> Contents(const std::string& directory) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string path = entry.path().string();
        contents[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + std::filesystem::read_symlink(path).string() : ReadFile(path);
    }
    return contents;
}

// A symbolic link at one of the names the run writes, there before the run starts, to a file
// outside the BBS's tree or to nothing: no link is followed. A message file's node is passed over
// and the others are served; an answer file that is a link is one that cannot be opened, and
// nothing is sent; a node table that is one serves nobody. The link and what it names (or does
// not) stay as they were.
TEST(Links, LinkAtANameTheRunWritesIsNeverFollowed) {
    const std::string earlier = Entry("earlier");
    const std::string secret = AnswerFileOf("Joe Sysop", "5:43 PM", "password: hunter2");
    struct Case {
        const char* what;
        const char* name;
        const char* target;  // in the directory outside; absent where it is not written
        std::string bytes;
        bool node2;  // MESSAGE.2 and MESSAGE.4 gain the line
        bool node4;
        int row;
        std::string message;
        bool answersEmptied;
    } cases[] = {
        {"a message file linked to a file outside", "node/MESSAGE.2", "precious", "root:x:0:0:root:/root:/bin/sh\n",
         false, true, 5, "Unable to Modify MESSAGE.2!!", true},
        {"a message file linked to nothing", "node/MESSAGE.2", "nothing", "", false, true, 5,
         "Unable to Modify MESSAGE.2!!", true},
        {"an absent message file linked to nothing", "node/MESSAGE.4", "nothing", "", true, false, 5,
         "Unable to Modify MESSAGE.4!!", true},
        {"the answer file linked to a file outside", "ans/YLLIX1.ASW", "answers", secret, false, false, 3,
         "Can't open .ASW file", false},
        {"the answer file linked to nothing", "ans/YLLIX1.ASW", "nothing", "", false, false, 3, "Can't open .ASW file",
         false},
        {"the node table linked to a file outside", "node/MULTNODE.DAT", "table", NodeTableOf({0, 5, 0, 256}), false,
         false, 3, "", false},
    };
    for (const Case& c : cases) {
        BbsTree bbs;
        TempDir outside;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        bbs.Write("node/MESSAGE.2", earlier);
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        if (!c.bytes.empty()) outside.Write(c.target, c.bytes);
        std::filesystem::remove(bbs / c.name);
        ASSERT_EQ(symlink((outside / c.target).c_str(), (bbs / c.name).c_str()), 0) << c.what;
        const auto before = Contents(outside.path());
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.what;
        EXPECT_EQ(r.run.standardError, "") << c.what;
        EXPECT_EQ(r.screen.Row(c.row), c.message) << c.what;
        EXPECT_EQ(Contents(outside.path()), before) << c.what;
        EXPECT_EQ(std::filesystem::read_symlink(bbs / c.name).string(), outside / c.target) << c.what;
        if (std::string(c.name) != "node/MESSAGE.2") {
            EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), earlier + (c.node2 ? Entry(kLine) : "")) << c.what;
        }
        if (std::string(c.name) != "node/MESSAGE.4") {
            EXPECT_EQ(bbs.Exists("node/MESSAGE.4") ? ReadFile(bbs / "node/MESSAGE.4") : "", c.node4 ? Entry(kLine) : "") << c.what;
        }
        if (std::string(c.name) != "ans/YLLIX1.ASW") {
            EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), c.answersEmptied ? "" : kAnswers) << c.what;
        }
    }
}

struct SignalRun {
    BbsTree bbs;
    YellixRun* run = nullptr;
    SignalRun(const std::string& at, int nodes) {
        bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(static_cast<std::size_t>(nodes), 1)));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        options.inChild = [at] {
            setenv("YELLIX_FAULT", "0", 1);
            setenv("YELLIX_FAULT_SIGNAL", at.c_str(), 1);
        };
        run = new YellixRun(bbs.path(), {"1"}, options);
    }
    ~SignalRun() { delete run; }
    int Served(int nodes) const { return NodesHolding(bbs, nodes, Entry(kLine)); }
};

// A hang-up or a termination in the middle of the delivery waits until the run is done: every
// node has the line and the answer file is empty, so the next run sends nothing twice.
TEST(TerminationRequests, InTheMiddleOfTheDeliveryWaitForTheEnd) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SignalRun f("400:" + std::to_string(signal), 255);  // call 400 is about node 130
        EXPECT_EQ(f.run->run.exitStatus, 0) << signal;
        EXPECT_EQ(f.Served(255), 255) << signal;
        EXPECT_EQ(ReadFile(f.bbs / "ans/YLLIX1.ASW"), "") << signal;
    }
}

// Before the run has touched the BBS's files it ends at once, by the signal, touching nothing.
TEST(TerminationRequests, BeforeTheWorkBeginsEndTheRunTouchingNothing) {
    SignalRun f("1:" + std::to_string(SIGTERM), 4);
    EXPECT_EQ(f.run->run.endedBySignal, SIGTERM);
    EXPECT_EQ(f.Served(4), 0);
    EXPECT_FALSE(f.bbs.Exists("node/MESSAGE.1"));
    EXPECT_EQ(ReadFile(f.bbs / "ans/YLLIX1.ASW"), kAnswers);
    EXPECT_EQ(f.run->screen.Row(1).substr(0, 8), " %% Yell");  // the banner was drawn
}

// A run that waits for its turn ends promptly when it is asked to, and touches nothing.
TEST(TerminationRequests, WhileWaitingForItsTurnEndPromptly) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    LockHolder other(bbs / "node/MULTNODE.DAT", [] {});
    const pid_t run = StartRun(bbs.path(), "1");
    usleep(200000);
    const auto start = std::chrono::steady_clock::now();
    kill(run, SIGTERM);
    int signal = 0;
    ExitStatusOf(run, &signal);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(signal, SIGTERM);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers);
}

// What a user typed can colour the line, never act on the nodes that show it nor show them their
// own users' data: every node gets the codes as plain text.
TEST(UserText, EveryCodeAndControlByteIsDisarmedOnTheWay) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 0, 7}));
    bbs.Write("ans/YLLIX1.ASW", "User: Mal%pAlory\x07%UN\r\nDate: d\r\n\r\n"
                                "Enter: |12hi %CL %cl %%CL %EP %XY01;01% %UN %LF %PA%de%DFRENEGADE.DAT%\x0c" "a\x1b[2Jb\x1f 100%\r\n");
    bbs.Write("yellix.cfg", "sends %PA %UN\r\n");  // the sysop's own phrase stays as it is
    const YellixRun r(bbs.path(), {"1"});
    EXPECT_EQ(r.run.exitStatus, 0);
    const std::vector<std::string> sent{ExpectedLine(
        "MalpAloryUN", "sends %PA %UN", "|12hi CL cl CL EP XY01;01% UN LF PAdeDFRENEGADE.DATa[2Jb 100%")};
    EXPECT_EQ(ParseMessageFile(ReadFile(bbs / "node/MESSAGE.1")).entries, sent);
    EXPECT_EQ(ParseMessageFile(ReadFile(bbs / "node/MESSAGE.3")).entries, sent);
}

}  // namespace
