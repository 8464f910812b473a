// The process around a run as its caller sets it up: signals it was told to ignore, a quit key,
// a run lock that is never let go on a busy machine, and a terminal stopped by XOFF.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kAnswers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");

int Served(const BbsTree& bbs, int nodes) { return NodesHolding(bbs, nodes, Entry(kLine)); }

// A signal that the caller set to be ignored (nohup, a background job, a BBS that ignores Ctrl-C
// for its doors) is no request to end: sent before the work or in the middle of it, the run
// delivers and ends with status 0.
TEST(IgnoredSignals, StayIgnoredAndTheRunDelivers) {
    constexpr int kNodes = 255;
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
        for (const char* at : {"1", "400"}) {  // the first call, and one in the middle of the delivery
            BbsTree bbs;
            bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
            bbs.Write("ans/YLLIX1.ASW", kAnswers);
            RunOptions options;
            options.program = YELLIX_FAULTS_PATH;
            const std::string request = std::string(at) + ":" + std::to_string(signal);
            options.inChild = [signal, request] {
                std::signal(signal, SIG_IGN);
                setenv("YELLIX_FAULT", "0", 1);
                setenv("YELLIX_FAULT_SIGNAL", request.c_str(), 1);
            };
            const YellixRun r(bbs.path(), {"1"}, options);
            EXPECT_EQ(r.run.exitStatus, 0) << request;
            EXPECT_EQ(r.run.endedBySignal, 0) << request;
            EXPECT_EQ(Served(bbs, kNodes), kNodes) << request;
            EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "") << request;
        }
    }
}

// An ignored signal that came first hides no request to end that came beside it: the run ends
// by the request, before anything is sent, and the answer file stays as it was.
TEST(IgnoredSignals, DoNotHideARequestToEnd) {
    const struct {
        int ignored, request;
    } cases[] = {{SIGINT, SIGTERM}, {SIGHUP, SIGINT}, {SIGHUP, SIGQUIT}};
    for (const auto& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        const std::string signals = "1:" + std::to_string(c.ignored) + ";2:" + std::to_string(c.request);
        options.inChild = [c, signals] {
            std::signal(c.ignored, SIG_IGN);
            setenv("YELLIX_FAULT", "0", 1);
            setenv("YELLIX_FAULT_SIGNAL", signals.c_str(), 1);
        };
        const YellixRun r(bbs.path(), {"1"}, options);
        EXPECT_EQ(r.run.endedBySignal, c.request) << signals;
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << signals;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers) << signals;
    }
}

// A quit key before the work ends the run by SIGQUIT, but leaves no core file, even where core
// files are on.
TEST(QuitKey, EndsTheRunWithoutACoreFile) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (chdir(bbs.path().c_str()) != 0) _exit(125);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        setenv("YELLIX_FAULT", "0", 1);
        setenv("YELLIX_FAULT_SIGNAL", ("1:" + std::to_string(SIGQUIT)).c_str(), 1);
        execl(YELLIX_FAULTS_PATH, YELLIX_FAULTS_PATH, "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    for (const auto& entry : std::filesystem::directory_iterator(bbs.path())) {
        EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
    }
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers);
}

// The wait for a lock that is never let go is counted by the clock, not in tries: on a machine
// kept busy by other processes the run still goes on after the stated 5 seconds, within half a
// second of them.
TEST(RunLockWait, EndsOnTimeOnABusyMachine) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({4}));
    bbs.Write("ans/YLLIX1.ASW", kAnswers);
    LockHolder stuck(bbs / "node/MULTNODE.DAT", [] {});
    std::vector<pid_t> busy;
    for (int i = 0; i < 8; ++i) {
        const pid_t hog = fork();
        if (hog == 0) {
            std::atomic<unsigned> spin{0};
            for (;;) spin.fetch_add(1, std::memory_order_relaxed);
        }
        busy.push_back(hog);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t run = StartRun(bbs.path(), "1");
    const int status = ExitStatusOf(run);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const pid_t hog : busy) {
        kill(hog, SIGKILL);
        waitpid(hog, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
    EXPECT_GE(seconds, 5.0);
    EXPECT_LT(seconds, 5.5);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), Entry(kLine));
}

// A terminal whose output is stopped, as by XOFF, takes nothing: the run drops its drawing, does
// its work and ends (and so never holds the run lock while it waits for the terminal); a request
// to end before the answer file is opened ends it at once.
TEST(StoppedTerminal, RunStillEndsAndCanBeEnded) {
    auto stopped = [] {
        const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
        if (tty < 0 || tcflow(tty, TCOOFF) != 0) _exit(124);
        close(tty);
    };
    {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1, 1}));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        RunOptions options;
        options.inChild = stopped;
        const auto start = std::chrono::steady_clock::now();
        const YellixRun r(bbs.path(), {"1"}, options);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(r.run.exitStatus, 0);
        EXPECT_EQ(Served(bbs, 2), 2);
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    }
    {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kAnswers);
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        options.inChild = [stopped] {
            stopped();
            setenv("YELLIX_FAULT", "0", 1);
            setenv("YELLIX_FAULT_SIGNAL", ("1:" + std::to_string(SIGTERM)).c_str(), 1);
        };
        const YellixRun r(bbs.path(), {"1"}, options);
        EXPECT_EQ(r.run.endedBySignal, SIGTERM);
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), kAnswers);
    }
}

}  // namespace
