// What the BBS does to the files while a run works on them, in every release family: it replaces
// the answer file by deleting it and renaming its new one onto the name (which DOS, OS/2 and
// Windows refuse onto an existing name); it finds answer files it cannot write in place; and runs
// are killed in the middle of an append, leaving an entry cut at a page boundary.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

#include "bbs/nodes.h"
#include "tests/child_process.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

struct Family {
    const char* name;
    std::size_t size;  // of RENEGADE.DAT
    bool later;        // the table in DATA with 228-byte records, MSG<n>.TMP in TEMP
};

const Family kFamilies[] = {{"pre-Y2K", 9471, false}, {"Y2K", 9473, false}, {"1.19 and later", 11473, true}};

const std::string kJoe = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
const std::string kAnn = AnswerFileOf("Ann", "5:44 PM", "me too");
const std::string kJoeLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kAnnLine = ExpectedLine("Ann", "says", "me too");

// A BBS of the family with three nodes, 1 and 3 occupied; misc/ holds the answer files.
struct FamilyTree : TempDir {
    explicit FamilyTree(const Family& f) : family(f) {
        const std::string table = f.later ? "data/" : "node/";
        const std::string messages = f.later ? "temp/" : "node/";
        Write("RENEGADE.DAT", ConfigRecordOfRelease(f.size, "misc/", table, messages));
        Write("yellix.cfg", "says\r\n");
        Write(table + "MULTNODE.DAT", NodeTableOf({2, 0, 9}, f.later ? 228 : 198));
        Write("misc/YLLIX1.ASW", kJoe);
        MakeDir(messages);
    }
    std::string MessageFile(int node) const {
        return family.later ? "temp/MSG" + std::to_string(node) + ".TMP" : "node/MESSAGE." + std::to_string(node);
    }
    std::vector<std::string> Entries(int node) const {
        return Exists(MessageFile(node)) ? ParseMessageFile(ReadFile(*this / MessageFile(node))).entries
                                         : std::vector<std::string>{};
    }
    Family family;
};

// Where the reset opens the answer file, in a run of this family as it stands (the second open
// is the look, before the first line goes out, whether the reset can be made).
std::size_t ResetOpenCall(const Family& f) {
    FamilyTree dry(f);
    const std::string log = dry / "fault.log";
    FaultsRun(dry.path(), {{"YELLIX_FAULT_LOG", log}});
    return CallNumber(ReadFile(log), "open YLLIX1.ASW 3");
}

// The fault hook's rename that makes the answer file vanish just before the call, as the BBS's
// delete does.
std::string GoneBefore(std::size_t call, const FamilyTree& bbs) {
    return std::to_string(call) + ":" + (bbs / "misc/YLLIX1.ASW") + ":" + (bbs / "deleted");
}

// The BBS's rename of its new answer file onto the name, as a system does that refuses to rename
// onto an existing name; true when it landed.
bool RenameRefusingAnExistingName(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) != 0) return false;
    return unlink(from.c_str()) == 0;
}

// The BBS takes Ann's answers while the run is delivering Joe's: it builds its new file from the
// old one (Joe's block) and Ann's, deletes the old file just before the run's reset, and renames
// the new one onto the name a moment later. The reset must not take the name first: Ann's answers
// would stay in the BBS's temporary file for ever.
TEST(BbsRename, ResetBetweenTheBbsDeleteAndItsRenameLosesNoAnswer) {
    for (const Family& f : kFamilies) {
        const std::size_t resetOpen = ResetOpenCall(f);
        ASSERT_GT(resetOpen, 0u) << f.name;
        FamilyTree bbs(f);
        const std::string name = bbs / "misc/YLLIX1.ASW";
        const std::string temporary = bbs / "misc/RENEGADE.$$$";
        bbs.Write("misc/RENEGADE.$$$", kJoe + kAnn);
        // The BBS: waits for its delete to have happened, then renames after a pause of its own.
        const pid_t theBbs = fork();
        if (theBbs == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (access(name.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline) usleep(500);
            usleep(200000);
            _exit(RenameRefusingAnExistingName(temporary, name) ? 0 : 1);
        }
        // The delete, as the run sees it: the name is gone just before the reset looks at it.
        const YellixRun first = FaultsRun(bbs.path(), {{"YELLIX_FAULT_SWAP", GoneBefore(resetOpen, bbs)}});
        EXPECT_EQ(first.run.exitStatus, 0) << f.name;
        EXPECT_EQ(ExitStatusOf(theBbs), 0) << f.name << ": the BBS's rename was refused";
        EXPECT_FALSE(bbs.Exists("misc/RENEGADE.$$$")) << f.name;
        EXPECT_EQ(ReadFile(name), kJoe + kAnn) << f.name;  // the BBS's new file, left for the next run

        const YellixRun second(bbs.path(), {"1"});
        EXPECT_EQ(second.run.exitStatus, 0) << f.name;
        EXPECT_EQ(ReadFile(name), "") << f.name;
        for (int node : {1, 3}) {
            // Joe's line once: the BBS copied it into its new file, and the memory of what was
            // sent knows it again. Ann's once, never left behind.
            EXPECT_EQ(bbs.Entries(node), (std::vector<std::string>{kJoeLine, kAnnLine})) << f.name << node;
        }
        EXPECT_TRUE(bbs.Entries(2).empty()) << f.name;
    }
}

// Where the answer file is simply gone at the reset (a sysop removed it), the reset gives the BBS's
// rename its second and then creates the file empty, so that the next user's answers can be
// written; a file renamed onto the name in the moment between the grace and the create is never
// emptied.
TEST(BbsRename, AnswerFileGoneAtTheResetIsCreatedOnlyWhereStillAbsent) {
    for (const bool arrives : {false, true}) {
        const Family& f = kFamilies[arrives ? 2 : 0];
        const std::size_t resetOpen = ResetOpenCall(f);
        ASSERT_GT(resetOpen, 0u);
        FamilyTree bbs(f);
        const std::string name = bbs / "misc/YLLIX1.ASW";
        bbs.Write("misc/new.ASW", kJoe + kAnn);
        // The reset's open finds the name gone; where the BBS's file arrives, the next call (the
        // create) finds it there.
        const std::string swaps =
            GoneBefore(resetOpen, bbs) +
            (arrives ? ";" + std::to_string(resetOpen + 1) + ":" + (bbs / "misc/new.ASW") + ":" + name : "");
        const std::string log = bbs / "fault.log";
        const auto start = std::chrono::steady_clock::now();
        const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_SWAP", swaps}, {"YELLIX_FAULT_LOG", log}});
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << arrives;
        EXPECT_EQ(r.run.exitStatus, 0) << arrives;
        EXPECT_EQ(CallNumber(ReadFile(log), "open YLLIX1.ASW 4"), resetOpen + 1) << arrives;  // the create
        EXPECT_EQ(ReadFile(name), arrives ? kJoe + kAnn : "") << arrives;
        EXPECT_EQ(bbs.Entries(1), std::vector<std::string>{kJoeLine}) << arrives;
    }
}

// Whole entries of earlier messages up to gap bytes short of the end of a page, so that the next
// entry runs across it.
std::string NearAPageEnd(std::mt19937& random, std::size_t gap) {
    const std::size_t target = 4096 - gap;
    std::string bytes;
    while (target - bytes.size() > 256) bytes += Entry("^1earlier " + std::string(50 + random() % 150, 'e'));
    return bytes + Entry(std::string(target - bytes.size() - 1, 'f'));
}

// A file as a killed run leaves it: an entry cut where the page ends.
std::string CutAtAPageEnd(std::mt19937& random, const std::string& line) {
    const std::string whole = NearAPageEnd(random, 1 + random() % 60) + Entry(line);
    return whole.substr(0, 4096);
}

// The entries read from the offset on, as the BBS reads when it has read up to there already.
MessageFile ReadFrom(const std::string& bytes, std::size_t offset) { return ParseMessageFile(bytes.substr(offset)); }

// Runs killed at random moments while every message file stands just short of the end of a page:
// a run killed in the middle of an append leaves an entry cut at the page's end. The next run to
// append completes it first, so that every later entry is read whole, both by a reader that
// starts at the beginning of the file and by one that had read up to the cut.
TEST(KilledRuns, EntryCutAtAPageEndNeverBreaksTheEntriesAfterIt) {
    constexpr int kNodes = 64;
    constexpr int kRuns = 300;
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(kNodes, 1)));
    std::mt19937 random(20);
    auto file = [](int node) { return "node/MESSAGE." + std::to_string(node); };
    std::vector<std::size_t> cutAt(kNodes + 1, 0);  // where a cut entry was left, 0 for none
    for (int node = 1; node <= kNodes; ++node) bbs.Write(file(node), NearAPageEnd(random, 1 + random() % 60));
    // Two files start cut, as an earlier killed run left them.
    for (int node : {1, 2}) {
        bbs.Write(file(node), CutAtAPageEnd(random, kJoeLine));
        cutAt[node] = 4096;
    }
    int cuts = 2;
    int completed = 0;
    auto look = [&](const std::string& line, bool final) {
        for (int node = 1; node <= kNodes; ++node) {
            const std::string bytes = ReadFile(bbs / file(node));
            const MessageFile parsed = ParseMessageFile(bytes);
            if (!parsed.whole) {
                EXPECT_EQ(bytes.size() % 4096, 0u) << node;  // cut only where a page ends
                EXPECT_FALSE(final) << node;
                if (cutAt[node] != bytes.size()) ++cuts;
                cutAt[node] = bytes.size();
                continue;
            }
            if (cutAt[node] != 0 && bytes.size() > cutAt[node]) {
                const MessageFile fromTheCut = ReadFrom(bytes, cutAt[node]);
                EXPECT_TRUE(fromTheCut.whole) << node;
                EXPECT_EQ(parsed.entries.back(), fromTheCut.entries.back()) << node;
                if (final) {
                    EXPECT_EQ(parsed.entries.back(), line) << node;
                }
                ++completed;
                cutAt[node] = 0;
            }
            if (final) {
                EXPECT_EQ(parsed.entries.back(), line) << node;
            } else if (bytes.size() > 4096 && cutAt[node] == 0) {
                // The BBS deletes a node's file when a call starts; the next caller's file fills up again.
                bbs.Write(file(node), NearAPageEnd(random, 1 + random() % 60));
            }
        }
    };
    for (int run = 0; run < kRuns; ++run) {
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "run " + std::to_string(run)));
        const pid_t child = StartRun(bbs.path(), "1");
        usleep(static_cast<useconds_t>(random() % 4000));
        kill(child, SIGKILL);
        ExitStatusOf(child);
        look("", false);
    }
    // One file cut just before the last run, which nobody kills.
    bbs.Write(file(kNodes), CutAtAPageEnd(random, kJoeLine));
    cutAt[kNodes] = 4096;
    bbs.Write("ans/YLLIX1.ASW", kJoe);
    const YellixRun last(bbs.path(), {"1"});
    EXPECT_EQ(last.run.exitStatus, 0);
    look(kJoeLine, true);
    EXPECT_GE(completed, 3);
    std::cout << "killed runs: " << kRuns << " runs killed, " << cuts << " entries cut at a page end, " << completed
              << " completed by the next run, every later entry whole\n";
}

// How a cut entry is completed, for every kind of gap: from the start of the file the cut entry takes
// the completion as its text; from the cut on, the completion reads as entries of its own (one
// entry of NULs, or NULs each an empty entry where that entry's length byte would be a control
// character); either way the new entry follows whole. A file of whole pages that ends in a whole
// entry is left as it is.
TEST(KilledRuns, CompletionOfACutEntryForEveryGap) {
    std::mt19937 random(4);
    struct Case {
        std::uint32_t missing;  // bytes of the cut entry that never landed; 0: a whole last entry
        std::size_t entriesFromTheCut;  // the completion's own entries, as read from the cut on
    } cases[] = {{1, 1}, {2, 2}, {31, 31}, {32, 32}, {33, 1}, {34, 1}, {100, 1}, {255, 1}, {0, 0}};
    for (const Case& c : cases) {
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kJoe);
        const std::string cutLine(255, 'c');  // a length byte of 255, and 256 - missing bytes of it landed
        const std::size_t present = c.missing == 0 ? 0 : 256 - c.missing;
        std::string before = NearAPageEnd(random, present == 0 ? 300 : present);
        while (before.size() + present < 4096) before += Entry("");  // pages whole, as the kernel cuts
        const std::string file = before + Entry(cutLine).substr(0, present);
        ASSERT_EQ(file.size(), 4096u) << c.missing;
        bbs.Write("node/MESSAGE.1", file);
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.missing;
        const std::string after = ReadFile(bbs / "node/MESSAGE.1");
        EXPECT_EQ(after.substr(0, 4096), file) << c.missing;  // nothing the BBS may have read is changed
        EXPECT_EQ(after.size(), 4096 + c.missing + kJoeLine.size() + 1) << c.missing;
        const MessageFile fromTheStart = ParseMessageFile(after);
        EXPECT_TRUE(fromTheStart.whole) << c.missing;
        EXPECT_EQ(fromTheStart.entries.back(), kJoeLine) << c.missing;
        const MessageFile fromTheCut = ReadFrom(after, 4096);
        EXPECT_TRUE(fromTheCut.whole) << c.missing;
        ASSERT_EQ(fromTheCut.entries.size(), c.entriesFromTheCut + 1) << c.missing;
        EXPECT_EQ(fromTheCut.entries.back(), kJoeLine) << c.missing;
        for (std::size_t i = 0; i + 1 < fromTheCut.entries.size(); ++i) {
            EXPECT_EQ(fromTheCut.entries[i], std::string(fromTheCut.entries[i].size(), '\0')) << c.missing;
        }
    }
}

// The BBS's own send in flight across a page end: the file stands at the page's end with its
// last entry half written when the run walks it, and the rest lands before the run writes. The
// run measures the size again just before its write and sees the send go on: no filler, so the
// send reads whole and the run's entry after it.
TEST(KilledRuns, SendInFlightAcrossAPageEndGetsNoFiller) {
    std::mt19937 random(7);
    BbsTree bbs;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    bbs.Write("ans/YLLIX1.ASW", kJoe);
    const std::string send = Entry("|15Ann: " + std::string(120, 's'));
    const std::string before = NearAPageEnd(random, 40);
    bbs.Write("node/MESSAGE.1", before + send.substr(0, 40));
    bbs.Write("rest", send.substr(40));
    ASSERT_EQ(ReadFile(bbs / "node/MESSAGE.1").size(), 4096u);
    // The size query after the walk: the one the run makes just before its write.
    const std::string log = bbs / "fault.log";
    BbsTree dry;
    dry.Write("node/MULTNODE.DAT", NodeTableOf({1}));
    dry.Write("ans/YLLIX1.ASW", kJoe);
    dry.Write("node/MESSAGE.1", before + send.substr(0, 40));
    FaultsRun(dry.path(), {{"YELLIX_FAULT_LOG", dry / "fault.log"}});
    const std::size_t measured = CallNumber(ReadFile(dry / "fault.log"), "lseek MESSAGE.1 2");
    ASSERT_GT(measured, 0u);
    const YellixRun r = FaultsRun(
        bbs.path(), {{"YELLIX_FAULT_APPEND", std::to_string(measured) + ":" + (bbs / "rest") + ":" + (bbs / "node/MESSAGE.1")},
                     {"YELLIX_FAULT_LOG", log}});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.1"), before + send + Entry(kJoeLine));
}

// A file of whole pages is walked for a cut entry at its end only where the cut is certain. Torn
// in its middle where a page ends (a send cut short there, the BBS's own), a walk from the start
// loses step and finds a "cut" at the end; read from the tear on, the file is whole entries, so
// nothing is filled in. A cut at the end of a second page, with no tear, is completed as ever.
TEST(KilledRuns, FillerOnlyWhereTheCutIsCertain) {
    std::mt19937 random(11);
    // Whole entries of exactly this many bytes.
    auto whole = [&](std::size_t size) {
        std::string bytes;
        while (size - bytes.size() > 256) bytes += Entry("^2later " + std::string(40 + random() % 150, 'l'));
        return bytes + Entry(std::string(size - bytes.size() - 1, 'g'));
    };
    const std::string cut = Entry(std::string(200, 'c'));
    struct Case {
        const char* name;
        std::string file;
        std::size_t missing;  // the bytes a certain cut lacks; 0: nothing to fill in
    } cases[] = {
        {"torn mid-file", NearAPageEnd(random, 90) + Entry("|15Ann: " + std::string(200, 't')).substr(0, 90) + whole(4096), 0},
        {"cut at the end", whole(4096) + whole(4096 - 100) + cut.substr(0, 100), cut.size() - 100},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.file.size(), 8192u) << c.name;
        ASSERT_FALSE(ParseMessageFile(c.file).whole) << c.name;  // the walk from the start finds a cut
        ASSERT_EQ(ReadFrom(c.file, 4096).whole, c.missing == 0) << c.name;
        BbsTree bbs;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({1}));
        bbs.Write("ans/YLLIX1.ASW", kJoe);
        bbs.Write("node/MESSAGE.1", c.file);
        const YellixRun r(bbs.path(), {"1"});
        EXPECT_EQ(r.run.exitStatus, 0) << c.name;
        const std::string after = ReadFile(bbs / "node/MESSAGE.1");
        EXPECT_EQ(after.substr(0, 8192), c.file) << c.name;
        EXPECT_EQ(after.size(), 8192 + c.missing + kJoeLine.size() + 1) << c.name;
        EXPECT_EQ(after.substr(after.size() - kJoeLine.size() - 1), Entry(kJoeLine)) << c.name;
        if (c.missing > 0) {
            EXPECT_TRUE(ParseMessageFile(after).whole) << c.name;
        }
        EXPECT_TRUE(ReadFrom(after, 4096).whole) << c.name;
    }
}

// An answer file that may only be read, in a directory the run may write: the reset erases it and
// creates it again empty, as the BBS's own reset did, so its answers go out once.
TEST(ReadOnlyAnswerFile, IsDeliveredOnceAndLeftEmpty) {
    for (const Family& f : kFamilies) {
        FamilyTree bbs(f);
        bbs.Write("misc/YLLIX1.ASW", kJoe + kAnn);
        OpenToEveryone(bbs.path());
        chmod((bbs / "misc/YLLIX1.ASW").c_str(), 0444);
        RunOptions options;
        options.inChild = DropRoot;
        for (int run = 0; run < 2; ++run) {
            const YellixRun r(bbs.path(), {"1"}, options);
            EXPECT_EQ(r.run.exitStatus, 0) << f.name << run;
            EXPECT_EQ(r.run.standardError, "") << f.name << run;
            EXPECT_EQ(ReadFile(bbs / "misc/YLLIX1.ASW"), "") << f.name << run;
        }
        for (int node : {1, 3}) {
            EXPECT_EQ(bbs.Entries(node), (std::vector<std::string>{kJoeLine, kAnnLine})) << f.name << node;
        }
    }
}

// A file that is no longer the one that was read (the BBS renamed another over it, of the same
// size), yet cannot be written: neither erased nor emptied.
TEST(ReadOnlyAnswerFile, AnotherFileInItsPlaceIsNeitherErasedNorEmptied) {
    const Family& f = kFamilies[0];
    const std::size_t resetOpen = ResetOpenCall(f);
    ASSERT_GT(resetOpen, 0u);
    FamilyTree bbs(f);
    const std::string other = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodez");  // the same size
    bbs.Write("misc/new.ASW", other);
    OpenToEveryone(bbs.path());
    chmod((bbs / "misc/new.ASW").c_str(), 0444);
    RunOptions options;
    options.program = YELLIX_FAULTS_PATH;
    const std::string swap = std::to_string(resetOpen) + ":" + (bbs / "misc/new.ASW") + ":" + (bbs / "misc/YLLIX1.ASW");
    options.inChild = [swap] {
        DropRoot();
        setenv("YELLIX_FAULT", "0", 1);
        setenv("YELLIX_FAULT_SWAP", swap.c_str(), 1);
    };
    const YellixRun r(bbs.path(), {"1"}, options);
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(bbs / "misc/YLLIX1.ASW"), other);
    EXPECT_EQ(bbs.Entries(1), std::vector<std::string>{kJoeLine});
}

// Joe's block, then Ann's many times: more lines than one batch holds, so that the run sends
// them in two batches. firstBatch: how many lines the first holds.
std::string TwoBatches(std::size_t& firstBatch, std::vector<std::string>& lines) {
    std::string file = kJoe;
    lines = {kJoeLine};
    std::size_t bytes = kJoeLine.size() + 1;
    firstBatch = 0;
    while (bytes <= 2 * kBatchBytes) {
        file += kAnn;
        lines.push_back(kAnnLine);
        bytes += kAnnLine.size() + 1;
    }
    std::size_t batch = 0;
    for (const std::string& line : lines) {
        if (batch + line.size() + 1 > kBatchBytes) break;
        batch += line.size() + 1;
        ++firstBatch;
    }
    return file;
}

// Between two batches of lines the answer file is closed while the lines go out, and opened again
// where it stopped; a file put in its place meanwhile (or none) ends the reading there, unreset.
TEST(AnswerFileBetweenBlocks, IsClosedWhileALineGoesOut) {
    std::size_t firstBatch = 0;
    std::vector<std::string> lines;
    const std::string answers = TwoBatches(firstBatch, lines);
    ASSERT_LT(firstBatch, lines.size());
    FamilyTree bbs(kFamilies[1]);
    bbs.Write("misc/YLLIX1.ASW", answers);
    const std::string log = bbs / "fault.log";
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_LOG", log}});
    EXPECT_EQ(r.run.exitStatus, 0);
    const std::string trace = ReadFile(log);
    const std::size_t closed = CallNumber(trace, "close YLLIX1.ASW 1");
    const std::size_t sending = CallNumber(trace, "write MESSAGE.1 1");
    // The second open is the look whether the reset can be made; the third goes on reading.
    const std::size_t reopened = CallNumber(trace, "open YLLIX1.ASW 3");
    const std::size_t second = CallNumber(trace, "write MESSAGE.1 2");
    EXPECT_LT(closed, sending);
    EXPECT_LT(CallNumber(trace, "write MESSAGE.3 1"), reopened);
    EXPECT_LT(CallNumber(trace, "close YLLIX1.ASW 3"), second);
    EXPECT_EQ(bbs.Entries(1), lines);
    EXPECT_EQ(ReadFile(bbs / "misc/YLLIX1.ASW"), "");

    for (const bool gone : {false, true}) {
        FamilyTree replaced(kFamilies[1]);
        replaced.Write("misc/YLLIX1.ASW", answers);
        replaced.Write("misc/new.ASW", answers + kAnn);
        const std::string from = gone ? replaced / "misc/YLLIX1.ASW" : replaced / "misc/new.ASW";
        const std::string to = gone ? replaced / "deleted" : replaced / "misc/YLLIX1.ASW";
        const YellixRun cut = FaultsRun(replaced.path(), {{"YELLIX_FAULT_SWAP", std::to_string(reopened) + ":" + from + ":" + to}});
        EXPECT_EQ(cut.run.exitStatus, 0) << gone;
        // The first batch went out, and the line read before it went out, which did not fit it;
        // the rest is the next run's.
        ASSERT_EQ(replaced.Entries(1).size(), firstBatch + 1) << gone;
        EXPECT_EQ(replaced.Entries(1), std::vector<std::string>(lines.begin(), lines.begin() + firstBatch + 1)) << gone;
        EXPECT_EQ(replaced.Exists("misc/YLLIX1.ASW"), !gone) << gone;
        if (!gone) {
            EXPECT_EQ(ReadFile(replaced / "misc/YLLIX1.ASW"), answers + kAnn);
        }
    }
}

}  // namespace
