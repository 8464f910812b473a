// Several DOSBox nodes on one host directory, as a multi-node board runs under DOSBox: each node a
// DOSBox process of its own, all mounting the same directory as C:. DOSBox has no locks (INT 21h
// 5Ch answers "function not supported"), so runs of YELLIX.COM take turns on a directory; and
// each DOSBox keeps its own cache of the names in a directory, which a file made by another
// DOSBox never enters. Runs when YELLIX_DOS_COM names the program (scripts/test does).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/bbs_tree.h"
#include "tests/dosbox_run.h"
#include "tests/expected_line.h"
#include "tests/temp_dir.h"

namespace {

class SeveralDosBoxNodes : public ::testing::Test {
protected:
    void SetUp() override {
        if (DosProgram().empty()) GTEST_SKIP() << "YELLIX_DOS_COM names no DOS program";
    }
};

// A board of release 1.19 and later in C:\RG: the node table in DATA, the message files
// TEMP\MSG<n>.TMP, the answer files in MISC; every path in RENEGADE.DAT a DOS path.
struct Board : TempDir {
    explicit Board(const std::vector<std::uint16_t>& users) {
        Write("RG/RENEGADE.DAT", ConfigRecordOfRelease(11392, "C:\\RG\\MISC\\", "C:\\RG\\DATA\\", "C:\\RG\\TEMP\\"));
        Write("RG/YELLIX.CFG", "says\r\n");
        Write("RG/DATA/MULTNODE.DAT", NodeTableOf(users, 228));
        MakeDir("RG/MISC");
        MakeDir("RG/TEMP");
    }
    static std::string MessageFile(int node) { return "RG/TEMP/MSG" + std::to_string(node) + ".TMP"; }
    // What a run leaves of its turn, which must be nothing once it has ended.
    std::vector<std::string> TurnLeft() const {
        std::vector<std::string> left;
        for (const char* name : {"RG/DATA/YELLIX.RUN", "RG/DATA/YELLIX.OLD"}) {
            if (Exists(name)) left.push_back(name);
        }
        return left;
    }
};

// The entries of a message file, each its length byte and that many characters; framed is false
// where the last one runs past the end of the file.
std::vector<std::string> Entries(const std::string& bytes, bool& framed) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = static_cast<unsigned char>(bytes[at]);
        if (at + 1 + length > bytes.size()) break;
        entries.push_back(bytes.substr(at + 1, length));
        at += 1 + length;
    }
    framed = at == bytes.size();
    return entries;
}

// The message of run n of DOSBox k: of a length that differs from run to run.
std::string MessageOf(int dosbox, int run) {
    const std::string head = std::to_string(dosbox) + "." + std::to_string(run) + " ";
    return head + std::string(static_cast<std::size_t>((run * 37 + dosbox * 11) % 181), static_cast<char>('a' + dosbox));
}

std::string SenderOf(int dosbox) { return "Node " + std::to_string(dosbox); }

TEST_F(SeveralDosBoxNodes, FourDosBoxesEachRunning100TimesPutEveryLineOnceWholeInEveryFile) {
    constexpr int kDosBoxes = 4;
    constexpr int kRuns = 100;
    Board board({11, 12, 13, 14});
    std::vector<std::unique_ptr<TempDir>> own;
    std::vector<DosBox> dosboxes;
    for (int k = 1; k <= kDosBoxes; ++k) {
        own.push_back(std::make_unique<TempDir>());
        // Node k's answer file is node k's own: each run finds its answer there, put back just before.
        std::string lines = "C:\ncd \\RG\n";
        for (int n = 0; n < kRuns; ++n) {
            const std::string name = "A" + std::to_string(n) + ".ASW";
            own.back()->Write(name, AnswerFileOf(SenderOf(k), "5:43 PM", MessageOf(k, n)));
            lines += "copy D:\\" + name + " C:\\RG\\MISC\\YLLIX" + std::to_string(k) + ".ASW > NUL\n";
            lines += "D:\\YELLIX.COM " + std::to_string(k) + " > NUL\n";
        }
        lines += "echo done> D:\\DONE.TXT\n";
        board.Write("RG/MISC/YLLIX" + std::to_string(k) + ".ASW", "");
        dosboxes.push_back(StartDosBox(board.path(), own.back()->path(), lines, 600));
    }
    for (DosBox& dosbox : dosboxes) Wait(dosbox);
    for (int k = 1; k <= kDosBoxes; ++k) {
        ASSERT_TRUE(own[k - 1]->Exists("DONE.TXT")) << "DOSBox " << k << " did not finish";
        EXPECT_EQ(ReadFile(board / ("RG/MISC/YLLIX" + std::to_string(k) + ".ASW")), "") << k;
    }
    for (int node = 1; node <= 4; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        bool framed = false;
        const std::vector<std::string> entries = Entries(ReadFile(board / Board::MessageFile(node)), framed);
        EXPECT_TRUE(framed);
        std::map<std::string, int> count;
        for (const std::string& entry : entries) ++count[entry];
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(kDosBoxes * kRuns));
        // Every run's line once, and each DOSBox's lines in the order of its runs.
        for (int k = 1; k <= kDosBoxes; ++k) {
            std::size_t after = 0;
            for (int n = 0; n < kRuns; ++n) {
                const std::string line = ExpectedLine(SenderOf(k), "says", MessageOf(k, n));
                EXPECT_EQ(count[line], 1) << "run " << n << " of DOSBox " << k;
                const auto at = std::find(entries.begin(), entries.end(), line);
                const auto index = static_cast<std::size_t>(at - entries.begin());
                EXPECT_TRUE(at != entries.end() && index >= after) << "run " << n << " of DOSBox " << k;
                after = index;
            }
        }
        for (const auto& [entry, times] : count) {
            EXPECT_EQ(times, 1) << "an entry no run sent, or sent twice: " << entry.substr(0, 40);
        }
    }
    EXPECT_EQ(board.TurnLeft(), std::vector<std::string>{});
}

// Waits until the file exists on the host, at most a minute.
bool AppearsOnHost(const std::string& path) {
    for (int i = 0; i < 600; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Sets the directory's times to seconds ago.
void MakeOld(const std::string& path, int seconds) {
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
    std::filesystem::last_write_time(path, when);
}

// A turn that a dead run left (a DOSBox closed mid-run): the directory, made by hand. An old one
// (or one dated ahead) is taken over at once; one just made once its time shows it older than a
// live run holds the turn; one left with the directory of a take-over that died too, once that
// one is gone by the DOS clock. Each time the run delivers and leaves nothing behind. One that a
// live holder keeps (its time kept new) is waited for 5 s, as every build waits for the run lock,
// and the run then goes on without its turn, leaving the holder's directory alone.
TEST_F(SeveralDosBoxNodes, TurnLeftBehind) {
    struct Case {
        const char* what;
        int age;       // seconds; below 0 a time ahead, as a clock set back leaves it
        bool kept;     // its time kept new while the run waits
        int takeOver;  // the age of a take-over's directory left as well; 0 for none
        double least;  // seconds the run must have waited at least
        std::vector<std::string> left;  // what stays once the run has ended
    } cases[] = {
        {"left an hour ago", 3600, false, 0, 0, {}},
        {"left 40 days ago", 40 * 86400 + 7, false, 0, 0, {}},
        {"dated an hour ahead", -3600, false, 0, 0, {}},
        {"left just now", 0, false, 0, 2, {}},
        {"held by a live run", 0, true, 0, 5, {"RG/DATA/YELLIX.RUN"}},
        {"left with a take-over's own directory, old", 3600, false, 7200, 0, {}},
        // A take-over at work, or one that died only seconds ago: no second take-over begins.
        {"left with a take-over's own directory, new", 3600, false, 10, 5, {"RG/DATA/YELLIX.RUN", "RG/DATA/YELLIX.OLD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board({0, 7});
        board.Write("RG/MISC/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        board.MakeDir("RG/DATA/YELLIX.RUN");
        MakeOld(board / "RG/DATA/YELLIX.RUN", c.age);
        if (c.takeOver > 0) {
            board.MakeDir("RG/DATA/YELLIX.OLD");
            MakeOld(board / "RG/DATA/YELLIX.OLD", c.takeOver);
        }
        const auto start = std::chrono::steady_clock::now();
        DosRun run;
        {
            std::jthread keeper([&](std::stop_token stop) {
                while (c.kept && !stop.stop_requested()) {
                    std::error_code ignored;  // gone once the run took it over, which fails the test below
                    std::filesystem::last_write_time(board / "RG/DATA/YELLIX.RUN",
                                                     std::filesystem::file_time_type::clock::now(), ignored);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            run = RunUnderDosBox(board.path(), "RG", "1");
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(ReadFile(board / Board::MessageFile(2)),
                  Entry(ExpectedLine("Joe Sysop", "says", "Hello all nodes")));
        EXPECT_EQ(ReadFile(board / "RG/MISC/YLLIX1.ASW"), "");
        EXPECT_GE(took.count(), c.least);
        EXPECT_EQ(board.TurnLeft(), c.left);
    }
}


// A turn left by a run that died in another DOSBox, made after this DOSBox read the table's
// directory: its search does not show the turn, as its cache of names does not hold it; the run
// takes it over all the same, since its own take-over directory makes DOSBox read the directory
// again.
TEST_F(SeveralDosBoxNodes, TurnLeftByAnotherDosBoxIsTakenOver) {
    Board board({0, 7});
    const std::string answers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
    board.Write("RG/MISC/YLLIX1.ASW", answers);
    TempDir own;
    // Another answer for the second run: the same block again would be one already sent.
    own.Write("A.ASW", AnswerFileOf("Joe Sysop", "5:44 PM", "Hello again"));
    DosBox node = StartDosBox(board.path(), own.path(),
                              "C:\ncd \\RG\n"
                              "D:\\YELLIX.COM 1 > NUL\n"
                              "D:\\PROBE.COM FIND C:\\RG\\DATA\\MULTNODE.DAT D:\\TABLE.TXT\n"
                              "echo ready> D:\\READY.TXT\n"
                              "D:\\PROBE.COM WAIT D:\\GO.TXT\n"
                              "D:\\PROBE.COM FIND C:\\RG\\DATA\\YELLIX.RUN D:\\SEEN.TXT\n"
                              "copy D:\\A.ASW C:\\RG\\MISC\\YLLIX1.ASW > NUL\n"
                              "D:\\YELLIX.COM 1 > NUL\n"
                              "echo done> D:\\DONE.TXT\n");
    ASSERT_TRUE(AppearsOnHost(own / "READY.TXT"));
    board.MakeDir("RG/DATA/YELLIX.RUN");
    MakeOld(board / "RG/DATA/YELLIX.RUN", 60);
    own.Write("GO.TXT", "go");
    Wait(node);
    ASSERT_TRUE(own.Exists("DONE.TXT"));
    EXPECT_EQ(ReadFile(own / "TABLE.TXT"), "found");
    EXPECT_EQ(ReadFile(own / "SEEN.TXT"), "missing");
    EXPECT_EQ(ReadFile(board / Board::MessageFile(2)), Entry(ExpectedLine("Joe Sysop", "says", "Hello all nodes")) +
                                                      Entry(ExpectedLine("Joe Sysop", "says", "Hello again")));
    EXPECT_EQ(ReadFile(board / "RG/MISC/YLLIX1.ASW"), "");
    EXPECT_EQ(board.TurnLeft(), std::vector<std::string>{});
}

// Node 2's BBS at a logon in one DOSBox: it finds its message file by a directory search, deletes
// it, and looks again, as the BBS does; then, while it waits at a prompt, the door runs in node
// 1's DOSBox and delivers to node 2's file. The search of node 2's DOSBox misses the file, which
// is on the host all the same, until the menu command runs RESCAN. The door's run in the other
// DOSBox makes and removes its turn's directory and creates the file; none of it reaches node 2's
// DOSBox, whose cache only its own steps and RESCAN refresh.
void ExpectMissUntilRescan(const std::string& rescan, bool doorInMainDirectory) {
    Board board({3, 4});
    board.Write("RG/MISC/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    board.Write(Board::MessageFile(2), Entry("^1an earlier message"));
    TempDir node2;
    DosBox bbs = StartDosBox(board.path(), node2.path(),
                             "C:\ncd \\RG\n"
                             "D:\\PROBE.COM FIND C:\\RG\\TEMP\\MSG2.TMP D:\\LOGON.TXT\n"
                             "del C:\\RG\\TEMP\\MSG2.TMP\n"
                             "D:\\PROBE.COM FIND C:\\RG\\TEMP\\MSG2.TMP D:\\DELETED.TXT\n"
                             "echo ready> D:\\READY.TXT\n"
                             "D:\\PROBE.COM WAIT D:\\GO.TXT\n"
                             "D:\\PROBE.COM FIND C:\\RG\\TEMP\\MSG2.TMP D:\\PROMPT.TXT\n" +
                                 rescan +
                                 "\n"
                                 "D:\\PROBE.COM FIND C:\\RG\\TEMP\\MSG2.TMP D:\\RESCAN.TXT\n");
    ASSERT_TRUE(AppearsOnHost(node2 / "READY.TXT"));
    const std::string line = Entry(ExpectedLine("Joe Sysop", "says", "Hello all nodes"));
    if (doorInMainDirectory) {
        // As README.TXT sets a node up: YELLIX.COM in the BBS's main directory, the door command
        // "YELLIX.COM 1" run there.
        std::filesystem::copy_file(DosProgram(), board / "RG/YELLIX.COM");
        TempDir node1;
        DosBox door = StartDosBox(board.path(), node1.path(), "C:\ncd \\RG\nYELLIX.COM 1\necho done> D:\\DONE.TXT\n");
        Wait(door);
        EXPECT_TRUE(node1.Exists("DONE.TXT"));
    } else {
        EXPECT_EQ(RunUnderDosBox(board.path(), "RG", "1").exitStatus, 0);
    }
    EXPECT_EQ(ReadFile(board / Board::MessageFile(2)), line);
    EXPECT_EQ(ReadFile(board / Board::MessageFile(1)), line);
    node2.Write("GO.TXT", "go");
    Wait(bbs);
    EXPECT_EQ(ReadFile(node2 / "LOGON.TXT"), "found");
    EXPECT_EQ(ReadFile(node2 / "DELETED.TXT"), "missing");
    EXPECT_EQ(ReadFile(node2 / "PROMPT.TXT"), "missing") << "the file on the host: " << board.Exists(Board::MessageFile(2));
    EXPECT_EQ(ReadFile(node2 / "RESCAN.TXT"), "found");
    EXPECT_EQ(board.TurnLeft(), std::vector<std::string>{});
}

TEST_F(SeveralDosBoxNodes, AnotherDosBoxsFileIsMissedUntilRescan) { ExpectMissUntilRescan("RESCAN", false); }

// README.TXT's steps for several DOSBox nodes: every node a DOSBox mounting the same directory as
// C:, YELLIX.COM in C:\RG started there by the door command, and on the node that shows the
// line, the menu command that runs at every menu display (EVERYTIME, "D-" RESCAN), which the BBS
// starts through the command interpreter.
TEST_F(SeveralDosBoxNodes, ReadmeStepsForSeveralNodes) { ExpectMissUntilRescan("COMMAND /C RESCAN", true); }

}  // namespace
