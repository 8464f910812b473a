// Many runs at once against a full node table while a second process plays the BBS, and a disk
// that fills up in the middle of an entry.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "tests/child_process.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

constexpr int kRuns = 64;
constexpr int kNodes = 255;

std::string Word(int run) { return "w" + std::to_string(100 + run); }

// A line that this test's runs compose: the bell, the sender "u1NN", and the closing code.
bool IsBroadcast(const std::string& entry, std::string* sender = nullptr) {
    if (entry.rfind("\x07|11u1", 0) != 0 || entry.size() < 8) return false;
    if (entry.compare(entry.size() - 3, 3, "%LF") != 0) return false;
    if (sender) *sender = entry.substr(4, 4);
    return true;
}

struct Crowd : BbsTree {
    Crowd() {
        Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
        for (int i = 0; i < kRuns; ++i) {
            Write("ans/YLLIX" + Word(i) + ".ASW", AnswerFileOf("u" + std::to_string(100 + i), "d", "all at once"));
        }
    }

    // Starts every run before waiting for the first; gives how many exited with status 0.
    int RunAll() const {
        std::vector<std::vector<std::string>> runs;
        for (int i = 0; i < kRuns; ++i) runs.push_back({YELLIX_PATH, Word(i)});
        return RunAllAtOnce(path(), runs);
    }

    std::string MessageFile(int node) const { return *this / ("node/MESSAGE." + std::to_string(node)); }
};

TEST(ManyRuns, EveryFileHoldsEachRunsEntryOnceAndWhole) {
    Crowd bbs;
    EXPECT_EQ(bbs.RunAll(), kRuns);
    int entries = 0;
    int bad = 0;
    for (int node = 1; node <= kNodes; ++node) {
        const ::MessageFile file = ParseMessageFile(ReadFile(bbs.MessageFile(node)));
        EXPECT_TRUE(file.whole) << node;
        std::set<std::string> senders;
        for (const std::string& entry : file.entries) {
            std::string sender;
            if (!IsBroadcast(entry, &sender) || !senders.insert(sender).second) ++bad;
            ++entries;
        }
        EXPECT_EQ(senders.size(), static_cast<std::size_t>(kRuns)) << node;
    }
    EXPECT_EQ(entries, kRuns * kNodes);
    EXPECT_EQ(bad, 0);
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(ReadFile(bbs / ("ans/YLLIX" + Word(i) + ".ASW")), "");
    std::cout << "many runs: " << kRuns << " runs, " << entries << " entries, " << bad << " lost or garbled\n";
}

// Several runs for the same word at once, on a file of many users' blocks: the runs take turns,
// so the first sends every block and the others find the file empty.
TEST(ManyRuns, OneAnswerFileOfManyBlocksIsSentExactlyOnce) {
    constexpr int kBlocks = 30;
    constexpr int kSameWord = 8;
    constexpr int kFewNodes = 16;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kFewNodes, 3)));
    std::string answers;
    for (int b = 0; b < kBlocks; ++b) answers += AnswerFileOf("u" + std::to_string(100 + b), "d", "block");
    bbs.Write("ans/YLLIXsame.ASW", answers);
    EXPECT_EQ(RunAllAtOnce(bbs.path(), std::vector<std::vector<std::string>>(kSameWord, {YELLIX_PATH, "same"})),
              kSameWord);
    for (int node = 1; node <= kFewNodes; ++node) {
        const ::MessageFile file = ParseMessageFile(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))));
        EXPECT_TRUE(file.whole) << node;
        std::vector<std::string> senders;
        for (const std::string& entry : file.entries) {
            std::string sender;
            EXPECT_TRUE(IsBroadcast(entry, &sender)) << node;
            senders.push_back(sender);
        }
        std::vector<std::string> expected;
        for (int b = 0; b < kBlocks; ++b) expected.push_back("u" + std::to_string(100 + b));
        EXPECT_EQ(senders, expected) << node;  // each block once, oldest first
    }
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIXsame.ASW"), "");
}

// A run that has to wait then finds the answer file as the run before it left it: emptied.
TEST(RunLock, WaitingRunFindsTheFileAsThePreviousRunLeftIt) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({4}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe", "d", "once"));
    const std::string answers = bbs / "ans/YLLIX1.ASW";
    LockHolder previous(bbs / "node/MULTNODE.DAT", [&] { std::filesystem::resize_file(answers, 0); });
    const pid_t run = StartRun(bbs.path(), "1");
    usleep(300000);
    int status = 0;
    EXPECT_EQ(waitpid(run, &status, WNOHANG), 0) << "the run did not wait";
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));
    previous.LetGo();
    EXPECT_EQ(ExitStatusOf(run), 0);
    EXPECT_FALSE(bbs.Exists("node/MESSAGE.1"));  // nothing left to send
    EXPECT_EQ(ReadFile(answers), "");
}

// A lock that is never let go (a run stopped in a debugger, say) delays the node, never hangs it.
TEST(RunLock, HolderThatNeverLetsGoDelaysARunOnlyAFewSeconds) {
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({4}));
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe", "d", "late"));
    LockHolder stuck(bbs / "node/MULTNODE.DAT", [] {});
    const auto start = std::chrono::steady_clock::now();
    const pid_t run = StartRun(bbs.path(), "1");
    EXPECT_EQ(ExitStatusOf(run), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 4.0);
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(ParseMessageFile(ReadFile(bbs / "node/MESSAGE.1")).entries.size(), 1u);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
}

// A run at work past the bounded wait: the waiting run waits as long as the pulse moves, and then
// finds the file as the other left it. One whose pulse stops (a run that hangs) delays it the
// bounded wait after the last move, and no more.
TEST(RunLock, WaitLastsAsLongAsTheHolderShowsProgress) {
    struct Case {
        const char* name;
        int pulseForMs;  // 0: until it lets go, after 7 s
    } cases[] = {{"working", 0}, {"hanging after 2 s", 2000}};
    for (const Case& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({4}));
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe", "d", "once"));
        const std::string answers = bbs / "ans/YLLIX1.ASW";
        HeldLock working;
        working.pulseEveryMs = 50;
        working.pulseForMs = c.pulseForMs;
        LockHolder other(bbs / "node/MULTNODE.DAT", [&] { std::filesystem::resize_file(answers, 0); }, working);
        const auto start = std::chrono::steady_clock::now();
        const pid_t run = StartRun(bbs.path(), "1");
        int status = 0;
        // Past the bounded wait from the start: a wait that lasts only that long has ended by now.
        usleep(5800000);
        EXPECT_EQ(waitpid(run, &status, WNOHANG), 0) << c.name << ": the run did not wait";
        EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << c.name;
        if (c.pulseForMs == 0) {
            usleep(1200000);
            other.LetGo();
            EXPECT_EQ(ExitStatusOf(run), 0) << c.name;
            EXPECT_FALSE(bbs.Exists("node/MESSAGE.1")) << c.name;  // nothing left to send
        } else {
            EXPECT_EQ(ExitStatusOf(run), 0) << c.name;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 9.0) << c.name;  // the bounded wait after the last move
            EXPECT_EQ(ParseMessageFile(ReadFile(bbs / "node/MESSAGE.1")).entries.size(), 1u) << c.name;
            other.LetGo();
        }
        EXPECT_EQ(ReadFile(answers), "") << c.name;
    }
}

// The senders of the broadcast lines on a node, in their order.
std::vector<std::string> SendersOn(const BbsTree& bbs, int node) {
    const ::MessageFile file = ParseMessageFile(ReadFile(bbs / ("node/MESSAGE." + std::to_string(node))));
    EXPECT_TRUE(file.whole) << node;
    std::vector<std::string> senders;
    for (const std::string& entry : file.entries) {
        const bool line = entry.rfind("\x07|11u", 0) == 0 && entry.size() > 8 && entry.compare(entry.size() - 3, 3, "%LF") == 0;
        EXPECT_TRUE(line) << node;
        senders.push_back(line ? entry.substr(4, entry.find(' ', 4) - 4) : "");
    }
    return senders;
}

// An answer file of this many blocks, from senders u100 on, and their names.
std::string ManyBlocks(int blocks, std::vector<std::string>& senders) {
    std::string answers;
    for (int b = 0; b < blocks; ++b) {
        answers += AnswerFileOf("u" + std::to_string(100 + b), "d", "block");
        senders.push_back("u" + std::to_string(100 + b));
    }
    return answers;
}

// Another program's read lock on the run byte keeps every run from it, and no run waits for it:
// the runs take turns on the turn byte instead, so 16 runs on one answer file send each block
// once, oldest first. A read lock of the whole table covers the turn byte too: the runs take turns
// on the whole-table lock of another kind.
TEST(RunLock, AnotherProgramsReadLockLeavesTheRunsTakingTurns) {
    constexpr int kBlocks = 40;
    constexpr int kSameWord = 16;
    constexpr int kFewNodes = 16;
    struct Case {
        const char* name;
        long long start, length;
    } cases[] = {{"the run byte", 0x7FFFFFF0, 1}, {"the whole table", 0, 0}};
    for (const Case& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kFewNodes, 3)));
        std::vector<std::string> expected;
        bbs.Write("ans/YLLIXsame.ASW", ManyBlocks(kBlocks, expected));
        HeldLock read;
        read.shared = true;
        read.start = c.start;
        read.length = c.length;
        LockHolder reader(bbs / "node/MULTNODE.DAT", [] {}, read);
        EXPECT_EQ(RunAllAtOnce(bbs.path(), std::vector<std::vector<std::string>>(kSameWord, {YELLIX_PATH, "same"})),
                  kSameWord) << c.name;
        for (int node = 1; node <= kFewNodes; ++node) EXPECT_EQ(SendersOn(bbs, node), expected) << c.name << node;
        EXPECT_EQ(ReadFile(bbs / "ans/YLLIXsame.ASW"), "") << c.name;
    }
}

// A long answer file takes the run longer than the bounded wait: a second run started 0.2 s later
// waits as long as the first shows its progress, and then finds the file empty. Every block once on
// every node of a full table.
TEST(RunLock, SecondRunWaitsAsLongAsTheFirstWorks) {
    constexpr int kBlocks = 3000;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
    std::vector<std::string> expected;
    bbs.Write("ans/YLLIX1.ASW", ManyBlocks(kBlocks, expected));
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = StartRun(bbs.path(), "1");
    usleep(200000);
    const pid_t second = StartRun(bbs.path(), "1");
    EXPECT_EQ(ExitStatusOf(first), 0);
    EXPECT_EQ(ExitStatusOf(second), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int twice = 0;
    for (int node = 1; node <= kNodes; ++node) {
        const std::vector<std::string> senders = SendersOn(bbs, node);
        EXPECT_EQ(senders.size(), expected.size()) << node;
        twice += senders.size() > expected.size() ? static_cast<int>(senders.size() - expected.size()) : 0;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(SendersOn(bbs, 1), expected);
    EXPECT_EQ(SendersOn(bbs, kNodes), expected);
    EXPECT_EQ(ReadFile(bbs / "ans/YLLIX1.ASW"), "");
    std::cout << "long run and a second: " << kBlocks << " blocks at " << kNodes << " nodes in " << seconds
              << " s, " << twice << " entries twice\n";
}

// Plays the BBS on the nodes: reads message files from the start, as a node does after logon,
// and now and then deletes or empties one, as the BBS does before each logon. Its counts live in
// memory shared with the test.
struct Reader {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> badEntries{0};  // a whole entry that is not a broadcast line
    std::atomic<int> inFlight{0};    // a last entry still being written while it was read
};

void PlayTheBbs(const Crowd& bbs, Reader& seen) {
    std::mt19937 random(7);
    while (!seen.stop.load()) {
        const int node = 1 + static_cast<int>(random() % kNodes);
        const std::string name = bbs.MessageFile(node);
        const int file = open(name.c_str(), O_RDWR);
        if (file < 0) continue;
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
        const int reads = ++seen.reads;
        const ::MessageFile parsed = ParseMessageFile(bytes);
        for (const std::string& entry : parsed.entries) seen.badEntries += IsBroadcast(entry) ? 0 : 1;
        seen.inFlight += parsed.whole ? 0 : 1;
        if (reads % 40 == 0) {
            if (ftruncate(file, 0) != 0) ++seen.badEntries;
        } else if (reads % 40 == 20) {
            unlink(name.c_str());
        }
        close(file);
    }
}

TEST(ManyRuns, WhileTheBbsReadsAndEmptiesTheFiles) {
    Crowd bbs;
    void* shared = mmap(nullptr, sizeof(Reader), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Reader& seen = *new (shared) Reader;
    const pid_t reader = fork();
    if (reader == 0) {
        PlayTheBbs(bbs, seen);
        _exit(0);
    }
    EXPECT_EQ(bbs.RunAll(), kRuns);
    // However the runs and the reader were scheduled, the reader has met the files.
    for (int wait = 0; wait < 1000 && seen.reads.load() < 20; ++wait) usleep(10000);
    seen.stop = true;
    waitpid(reader, nullptr, 0);
    EXPECT_GE(seen.reads.load(), 20);
    EXPECT_EQ(seen.badEntries.load(), 0) << "whole entries that were not broadcast lines";
    int entries = 0;
    for (int node = 1; node <= kNodes; ++node) {
        if (!std::filesystem::exists(bbs.MessageFile(node))) continue;
        const ::MessageFile file = ParseMessageFile(ReadFile(bbs.MessageFile(node)));
        EXPECT_TRUE(file.whole) << node;
        for (const std::string& entry : file.entries) EXPECT_TRUE(IsBroadcast(entry)) << node;
        entries += static_cast<int>(file.entries.size());
    }
    std::cout << "with the BBS reading: " << seen.reads.load() << " reads, " << seen.badEntries.load()
              << " garbled entries, " << seen.inFlight.load() << " reads that met an entry still being written; "
              << entries << " entries left whole after the emptying\n";
    munmap(shared, sizeof(Reader));
}

// A small file system that fills up in the middle of an entry.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0 || mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here; the file size limit case covers this";
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(FullDisk, AppendThatRunsOutOfSpaceLeavesNoPartialEntry) {
    const std::string root = dir_.path();
    const std::string answers = AnswerFileOf("Joe", "d", "a message for a full disk");
    std::filesystem::create_directories(root + "/ans");
    std::filesystem::create_directories(root + "/node");
    auto put = [](const std::string& path, const std::string& bytes) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const ssize_t n = fd < 0 ? -1 : write(fd, bytes.data(), bytes.size());
        if (fd >= 0) close(fd);
        return n == static_cast<ssize_t>(bytes.size());
    };
    ASSERT_TRUE(put(root + "/RENEGADE.DAT", ConfigRecord("ans/", "node/")));
    ASSERT_TRUE(put(root + "/yellix.cfg", "says\r\n"));
    ASSERT_TRUE(put(root + "/node/MULTNODE.DAT", NodeTableOf({1})));
    ASSERT_TRUE(put(root + "/ans/YLLIX1.ASW", answers));
    // Whole entries up to 30 bytes short of a page: the next entry needs a page more.
    std::string earlier;
    while (earlier.size() + 256 <= 4096 - 30) earlier += Entry(std::string(255, 'e'));
    earlier += Entry(std::string(4096 - 30 - earlier.size() - 1, 'f'));
    ASSERT_EQ(earlier.size(), 4066u);
    ASSERT_TRUE(put(root + "/node/MESSAGE.1", earlier));
    // Take every page that is left.
    const int filler = open((root + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    const std::string page(4096, 'x');
    while (write(filler, page.data(), page.size()) > 0) {
    }
    close(filler);

    const YellixRun r(root, {"1"});
    EXPECT_EQ(r.run.exitStatus, ENOSPC);
    EXPECT_EQ(r.run.standardError, Report(ENOSPC, CheckSite::MessageAppend));
    EXPECT_EQ(ReadFile(root + "/node/MESSAGE.1"), earlier);
    EXPECT_EQ(ReadFile(root + "/ans/YLLIX1.ASW"), answers);
}

}  // namespace
