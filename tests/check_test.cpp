// yellix-check over a table of set-ups: a good one, each trap a sysop falls into, each release
// family, a DOS tree with and without its drive mapping. Its status, the lines that matter in its
// report, and not one byte changed in the tree.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "tests/child_process.h"
#include "tests/yellix_run.h"

namespace {

std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "<directory>";
    }
    return files;
}

YellixRun Check(const std::string& directory, const std::vector<std::string>& words, bool unprivileged = false) {
    RunOptions options;
    options.program = YELLIX_CHECK_PATH;
    if (unprivileged) options.inChild = DropRoot;
    return YellixRun(directory, words, options);
}

struct CheckTree : BbsTree {
    CheckTree() {
        Write("yellix.cfg", "says\r\n");
        Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        Write("node/MESSAGE.2", Entry("earlier"));
        Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    }
};

TEST(CheckTool, SetUps) {
    struct Case {
        const char* what;
        std::function<void(CheckTree&)> arrange;
        int status;
        std::vector<std::string> lines;  // each must stand in the report
        bool unprivileged = false;
    } cases[] = {
        {"a good set-up", [](CheckTree&) {}, 0,
         {"release family A, the releases before the Y2K fix: the file is 9471 bytes",
          "node 2: user 5; \"node/MESSAGE.2\" opens for appending", "node 4: user 256; \"node/MESSAGE.4\" absent; a run creates it",
          "\"\\x07|11Joe Sysop says |05(|13Yellix/2 v1.6\\xE2|05):%lf|14*|10Hello all nodes%LF\"",
          "A run would send 1 line to nodes 2, 4, then empty the answer file."}},
        {"settings with LF line ends", [](CheckTree& t) { t.Write("yellix.cfg", "says\nmore\n"); }, 0,
         {"warning: yellix.cfg has line ends of LF alone", "phrase: \"says\\x0Amore\\x0A\""}},
        {"no settings file", [](CheckTree& t) { std::filesystem::remove(t / "yellix.cfg"); }, 1,
         {"cannot be read (error 2): a run ends with \"Runtime error 2 at 00000001 TID=1.\"", "A run would send nothing."}},
        {"the answer file missing", [](CheckTree& t) { std::filesystem::remove(t / "ans/YLLIX1.ASW"); }, 1,
         {"cannot be opened (error 2): a run shows \"Can't open .ASW file\"", "warning: the BBS never creates a missing answer file"}},
        {"names in lower case", [](CheckTree& t) {
             std::filesystem::rename(t / "node/MULTNODE.DAT", t / "node/multnode.dat"); }, 1,
         {"warning: there is \"multnode.dat\" but no \"MULTNODE.DAT\"", "cannot be opened for reading and writing: a run ends silently"}},
        {"a form whose first line is not the question",
         [](CheckTree& t) { t.Write("ans/YLLIX1.ASW", "User: Joe\r\nDate: d\r\n\r\n\r\nEnter: hi\r\n"); }, 1,
         {"no answer on its fourth line; passed over", "warning: its fourth line is empty but the form goes on"}},
        {"a line that is cut", [](CheckTree& t) { t.Write("yellix.cfg", std::string(240, 'p') + "\r\n"); }, 0,
         {"warning: the line is longer than 255 characters and loses its end"}},
        {"a partial node record", [](CheckTree& t) { t.Write("node/MULTNODE.DAT", NodeTableOf({1}) + "x"); }, 0,
         {"warning: the last record is partial"}},
        {"no occupied node", [](CheckTree& t) { t.Write("node/MULTNODE.DAT", NodeTableOf({0, 0})); }, 1,
         {"no node is occupied"}},
        {"a read-only node table", [](CheckTree& t) {
             OpenToEveryone(t.path());
             chmod((t / "node/MULTNODE.DAT").c_str(), 0444); }, 1,
         {"cannot be opened for reading and writing: a run ends silently after its banner"}, true},
        {"the Y2K release", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecordOfRelease(9473, "ans/", "node/", "node/")); }, 0,
         {"release family B, the Y2K releases: the file is 9473 bytes (9473 or 9499 bytes)"}},
        {"a later release", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "ans/", "data/", "temp/"));
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
             t.MakeDir("temp"); }, 0,
         {"release family C, release 1.19 and later: the file is 11422 bytes (11392 bytes or more)",
          "version text (written by installers only): \"1.40/DOS\"", "node 2: user 3; \"temp/MSG2.TMP\" absent; a run creates it"}},
        {"DOS paths without a mapping", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecord("C:\\RG\\MISC\\", "C:\\RG\\NODE\\")); }, 1,
         {"warning: answer directory is a DOS path; this system cannot open it as stored"}},
        {"DOS paths with a mapping", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 0,
         {"answer directory: stored as \"C:\\x5CANS\\x5C\", opened as \"" + std::string() + "", "(drive mapping)",
          "A run would send 1 line to nodes 2, 4, then empty the answer file."}},
    };
    for (const Case& c : cases) {
        CheckTree bbs;
        c.arrange(bbs);
        const auto before = Snapshot(bbs.path());
        const YellixRun r = Check(bbs.path(), {"1"}, c.unprivileged);
        EXPECT_EQ(r.run.exitStatus, c.status) << c.what << "\n" << r.run.standardOutput;
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.run.standardOutput.find(line), std::string::npos) << c.what << ": " << line << "\n" << r.run.standardOutput;
        }
        EXPECT_EQ(Snapshot(bbs.path()), before) << c.what;
        EXPECT_EQ(r.screen.Row(0), "") << c.what;  // plain text on standard output, nothing drawn
    }
}

TEST(CheckTool, CommandLine) {
    TempDir dir;
    const YellixRun none = Check(dir.path(), {});
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_NE(none.run.standardError.find("usage: yellix-check WORD"), std::string::npos);
    const YellixRun two = Check(dir.path(), {"1", "2"});
    EXPECT_EQ(two.run.exitStatus, 2);
    const YellixRun help = Check(dir.path(), {"--help"});
    EXPECT_EQ(help.run.exitStatus, 0);
    EXPECT_EQ(help.run.standardOutput.rfind("usage: yellix-check WORD\n", 0), 0u);
    const YellixRun version = Check(dir.path(), {"--version"});
    EXPECT_EQ(version.run.standardOutput, "yellix-check 1.6\n");
}

}  // namespace
