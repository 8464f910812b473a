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
#include <sstream>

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

// The number of the call "kind file ordinal" in a run's trace, 0 when there is none.
std::size_t CallNumber(const std::string& log, const std::string& call) {
    std::istringstream lines(log);
    std::string line;
    for (std::size_t n = 0; std::getline(lines, line);) {
        if (line.rfind("call ", 0) != 0) continue;
        ++n;
        if (line.substr(5, call.size()) == call && (line.size() == 5 + call.size() || line[5 + call.size()] == ' ')) {
            return n;
        }
    }
    return 0;
}

// A run of the fault-injection build with the given variables, under a terminal.
YellixRun FaultsRun(const std::string& directory, const std::vector<std::pair<std::string, std::string>>& variables) {
    RunOptions options;
    options.program = YELLIX_FAULTS_PATH;
    options.inChild = [variables] {
        setenv("YELLIX_FAULT", "0", 1);
        for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    };
    return YellixRun(directory, {"1"}, options);
}

// Where the reset opens the answer file, in a run of this family as it stands.
std::size_t ResetOpenCall(const Family& f) {
    FamilyTree dry(f);
    const std::string log = dry / "fault.log";
    FaultsRun(dry.path(), {{"YELLIX_FAULT_LOG", log}});
    return CallNumber(ReadFile(log), "open YLLIX1.ASW 2");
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
        const YellixRun first =
            FaultsRun(bbs.path(), {{"YELLIX_FAULT_SWAP", std::to_string(resetOpen) + ":" + name + ":" + (bbs / "deleted")}});
        EXPECT_EQ(first.run.exitStatus, 0) << f.name;
        EXPECT_EQ(ExitStatusOf(theBbs), 0) << f.name << ": the BBS's rename was refused";
        EXPECT_FALSE(bbs.Exists("misc/RENEGADE.$$$")) << f.name;
        EXPECT_EQ(ReadFile(name), kJoe + kAnn) << f.name;  // the BBS's new file, left for the next run

        const YellixRun second(bbs.path(), {"1"});
        EXPECT_EQ(second.run.exitStatus, 0) << f.name;
        EXPECT_EQ(ReadFile(name), "") << f.name;
        for (int node : {1, 3}) {
            // Joe's line twice at worst; Ann's once, never left behind.
            EXPECT_EQ(bbs.Entries(node), (std::vector<std::string>{kJoeLine, kJoeLine, kAnnLine})) << f.name << node;
        }
        EXPECT_TRUE(bbs.Entries(2).empty()) << f.name;
    }
}

// Where the answer file is simply gone at the reset (a sysop removed it), the reset gives the BBS's
// rename its second and then creates the file empty, so that the next user's answers can be written.
TEST(BbsRename, AnswerFileGoneForGoodIsCreatedEmptyAfterTheGrace) {
    const Family& f = kFamilies[0];
    const std::size_t resetOpen = ResetOpenCall(f);
    ASSERT_GT(resetOpen, 0u);
    FamilyTree bbs(f);
    const std::string name = bbs / "misc/YLLIX1.ASW";
    const auto start = std::chrono::steady_clock::now();
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_SWAP", std::to_string(resetOpen) + ":" + name + ":" + (bbs / "deleted")}});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(name), "");
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(bbs.Entries(1), std::vector<std::string>{kJoeLine});
}

// A file renamed onto the name in the moment between the grace and the create is never emptied.
TEST(BbsRename, FileThatArrivesJustBeforeTheCreateIsLeftAsItIs) {
    const Family& f = kFamilies[2];
    const std::size_t resetOpen = ResetOpenCall(f);
    ASSERT_GT(resetOpen, 0u);
    FamilyTree bbs(f);
    const std::string name = bbs / "misc/YLLIX1.ASW";
    bbs.Write("misc/new.ASW", kJoe + kAnn);
    // The reset's open finds the name gone; the next call, the create, finds the BBS's file.
    const std::string swaps = std::to_string(resetOpen) + ":" + name + ":" + (bbs / "deleted") + ";" +
                              std::to_string(resetOpen + 1) + ":" + (bbs / "misc/new.ASW") + ":" + name;
    const std::string log = bbs / "fault.log";
    const YellixRun r = FaultsRun(bbs.path(), {{"YELLIX_FAULT_SWAP", swaps}, {"YELLIX_FAULT_LOG", log}});
    EXPECT_EQ(r.run.exitStatus, 0);
    EXPECT_EQ(CallNumber(ReadFile(log), "open YLLIX1.ASW 3"), resetOpen + 1);  // the create was that call
    EXPECT_EQ(ReadFile(name), kJoe + kAnn);
    EXPECT_EQ(bbs.Entries(3), std::vector<std::string>{kJoeLine});
}

}  // namespace
