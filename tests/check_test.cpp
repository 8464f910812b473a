// yellix-check over tables of set-ups: what its report says of each trap a sysop falls into, each
// release family, a DOS tree with and without its drive mapping, the form; its verdict beside the
// outcome of a real run in the same tree; and not one byte or time changed in the tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

#include "tests/child_process.h"
#include "tests/golden.h"
#include "tests/yellix_run.h"

namespace {

// The owner and group that GiveToNobody gives a tree. Handing files to another user takes
// privilege, so the cases that call it throw where the tests run as an ordinary user.
constexpr uid_t kNobody = 65534;

// The times go into the text as seconds, a point and the nanoseconds without padding: 5 s and 70
// ns reads "5.70". That serves for telling two states apart, which is all Snapshot's callers do
// with it, but not for ordering them.
std::string Times(const struct stat& status, bool withAccess) {
    auto at = [](const struct timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
    // The mode is the whole st_mode, file type included, so an entry replaced by one of another
    // type differs too. The change time catches what the modification time can miss, such as a
    // chmod or a modification time set back afterwards.
    return " size " + std::to_string(status.st_size) + " mode " + std::to_string(status.st_mode) + " modified " +
           at(status.st_mtim) + " changed " + at(status.st_ctim) + (withAccess ? " read " + at(status.st_atim) : "");
}

// Every entry of the tree: its bytes, size, mode and times. A directory's access time is left out,
// as any listing moves it; a file's is kept (the check opens the files it owns without touching it).
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    // The iterator does not enter directories through symbolic links, so a tree that holds a link
    // to itself ("the bbs" to ".", or "ans" to "ans") is still listed to an end. The root is no
    // entry of its own listing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        struct stat status {};
        // lstat describes a link itself and not its target. Links are therefore not regular here,
        // and their own size and times are what is recorded.
        lstat(path.c_str(), &status);
        const bool regular = S_ISREG(status.st_mode);
        // This text stands for everything that is not a regular file, links and FIFOs included.
        // They must not be read here: opening a FIFO for reading would wait for a writer that
        // never comes.
        std::string bytes = "<directory>";
        if (regular) {
            // Readable is meant for the test process, not for the user the check runs as. A file
            // this process may not read is still compared by its size, mode and times.
            bytes = access(path.c_str(), R_OK) == 0 ? ReadFile(path) : "<unreadable>";
            lstat(path.c_str(), &status);  // after this very reading, which may have moved the access time
        }
        files[path] = bytes + Times(status, regular);
    }
    return files;
}

// The tree made the unprivileged user's own, so that its permission bits are what counts.
void GiveToNobody(const std::string& root) {
    OpenToEveryone(root);
    // The root is changed by itself because the iterator below yields only what lies under it.
    // lchown changes a link and leaves its target alone. The cases set their narrower permission
    // bits after this call, not before.
    if (lchown(root.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown " + root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown " + entry.path().string());
    }
}

// Runs yellix-check in the directory with the words as its arguments. The unprivileged form
// matters for cases built on permission bits: root may open a 0444 file for writing, so without
// DropRoot those cases would look like good set-ups.
YellixRun Check(const std::string& directory, const std::vector<std::string>& words, bool unprivileged = false) {
    RunOptions options;
    options.program = YELLIX_CHECK_PATH;
    if (unprivileged) options.inChild = DropRoot;
    return YellixRun(directory, words, options);
}

// The good set-up that the cases below start from, each changing what it is about. Nodes 2 and 4
// are occupied; node 2 has a message file and node 4 has none, so a run has to append to one file
// and create the other.
struct CheckTree : BbsTree {
    CheckTree() {
        Write("yellix.cfg", "says\r\n");
        // The user number 256 is stored as the bytes 0 and 1. A reader that looked at the low byte
        // alone would take node 4 for free.
        Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        Write("node/MESSAGE.2", Entry("earlier"));
        Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        // The prompt "Enter: " is 7 characters long, the length the check expects in front of an
        // answer; FormsFirstWrittenLine tries others.
        Write("ans/YLLIX1.INF", "Enter: *\r\n");
    }
};

// A symbolic link at the name, holding the target as given, in place of whatever was there.
void LinkInstead(CheckTree& t, const std::string& name, const std::string& target) {
    // The old entry has to go first, as symlink fails on a name that exists; removing an absent
    // name is no error, which the case of node 4's missing file relies on. The target is resolved
    // from the link's own directory: "../elsewhere/x" for a link in node/, "elsewhere/x" for one
    // in the root.
    std::filesystem::remove(t / name);
    if (symlink(target.c_str(), (t / name).c_str()) != 0) throw std::runtime_error("symlink " + name);
}

// A case's name as a file name: "a good set-up" is "a-good-set-up".
std::string Slug(std::string_view what) {
    // Each run of other characters becomes one dash, with none at the start or the end; letters
    // keep their case. "drives A: and Z: without a mapping" gives
    // "drives-A-and-Z-without-a-mapping". Two cases of one table must differ in more than
    // punctuation, or they would share a golden file, and renaming a case changes the golden file
    // it looks for.
    std::string slug;
    for (char c : what) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep) slug += c;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

// The report with the tree's own temporary path as "<tree>", so that it reads the same every time.
std::string Normalised(std::string text, const std::string& tree) {
    // The search goes on from the place just replaced, which is enough as "<tree>" does not
    // contain the path. The path must not be empty: an empty string is found at every position and
    // the loop would not end.
    for (std::size_t at = text.find(tree); at != std::string::npos; at = text.find(tree, at)) text.replace(at, tree.size(), "<tree>");
    return text;
}

// The check's report in the tree, holding each line and as a whole its golden text (named after
// the table and the case); the tree exactly as it was.
ProgramRun CheckAndCompare(const char* what, CheckTree& bbs, bool unprivileged, const std::vector<std::string>& lines,
                          const std::string& word = "1", const std::string& table = "") {
    // The first snapshot has to be taken after the case has arranged its tree and before the check
    // starts, so that a difference found below can only have arisen during the check.
    const auto before = Snapshot(bbs.path());
    const YellixRun r = Check(bbs.path(), {word}, unprivileged);
    const std::string report = Normalised(r.run.standardOutput, bbs.path());
    // Without a table name no golden text is compared; the expected lines and the snapshots still
    // are.
    if (!table.empty()) ExpectGolden("check/" + table + "-" + Slug(what), report);
    // The lines are looked for as parts of the normalised report, so an expected line has to write
    // "<tree>" where the report names the temporary directory.
    for (const std::string& line : lines) {
        EXPECT_NE(report.find(line), std::string::npos) << what << ": " << line << "\n" << report;
    }
    const auto after = Snapshot(bbs.path());
    // The count finds entries that were added; the loop below finds those that vanished or
    // changed.
    EXPECT_EQ(after.size(), before.size()) << what;
    for (const auto& [path, state] : before) {
        const auto now = after.find(path);
        EXPECT_TRUE(now != after.end() && now->second == state) << what << ": " << path << " changed";
    }
    EXPECT_EQ(r.screen.Row(0), "") << what;  // plain text on standard output, nothing drawn
    // The caller gets the output as the program wrote it, with the real path and not "<tree>".
    return r.run;
}

TEST(CheckTool, SetUps) {
    // The status is the check's exit status. A warning alone need not make it 1: a byte order mark
    // or a cut line is reported with status 0, as the run would still deliver.
    struct Case {
        const char* what;
        std::function<void(CheckTree&)> arrange;
        int status;
        // In the good set-up the line has 45 fixed characters, 9 of "Joe Sysop", 4 of "says" and
        // 15 of "Hello all nodes", 73 in all; with its length byte that makes the 74 bytes the
        // report names.
        std::vector<std::string> lines;  // each must stand in the report
    } cases[] = {
        {"a good set-up", [](CheckTree&) {}, 0,
         {"would do in \"", "release family A, the releases before the Y2K fix: the file is 9471 bytes",
          "occupied: nodes 2, 4", "opens \"node/MESSAGE.2\" for reading and writing\n",
          "creates \"node/MESSAGE.4\", which is absent (its directory lets it)",
          "\"<BEL>|11Joe Sysop says |05(|13Yellix/2 v1.6<0xE2>|05):%lf|14*|10Hello all nodes%LF\"",
          "appends 74 bytes to \"node/MESSAGE.4\"", "empties \"ans/YLLIX1.ASW\"",
          "A run would send 1 line to nodes 2, 4, then empty the answer file."}},
        {"settings with LF line ends", [](CheckTree& t) { t.Write("yellix.cfg", "says\nmore\n"); }, 0,
         {"phrase: \"says\"\n", "\"<BEL>|11Joe Sysop says |05(|13Yellix/2 v1.6<0xE2>|05):%lf|14*|10Hello all nodes%LF\""}},
        {"settings with a byte order mark", [](CheckTree& t) { t.Write("yellix.cfg", "\xEF\xBB\xBFsays\r\n"); }, 0,
         {"phrase: \"<0xEF><0xBB><0xBF>says\"", "warning: yellix.cfg starts with a UTF-8 byte order mark"}},
        {"no settings file", [](CheckTree& t) { std::filesystem::remove(t / "yellix.cfg"); }, 1,
         {"cannot be read (error 2, No such file or directory)", "it ends at reading yellix.cfg",
          "it ends with \"Runtime error 2 at 00000001 TID=1.\"", "A run would send nothing."}},
        {"the answer file missing", [](CheckTree& t) { std::filesystem::remove(t / "ans/YLLIX1.ASW"); }, 1,
         {"it shows \"Can't open .ASW file\": \"ans/YLLIX1.ASW\" cannot be opened for reading (error 2, No such file or directory)",
          "the BBS never creates a missing answer file", "create it empty"}},
        {"the answer file in another letter case",
         [](CheckTree& t) { std::filesystem::rename(t / "ans/YLLIX1.ASW", t / "ans/yllix1.asw"); }, 1,
         {"warning: there is \"yllix1.asw\" but no \"YLLIX1.ASW\" in \"ans/\"", "name the answer file as the door names it"}},
        {"a directory in another letter case", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecord("Ans/", "node/")); }, 1,
         {"warning: there is \"ans\" but no \"Ans\" in \".\""}},
        {"names in lower case", [](CheckTree& t) {
             // Without a drive line the names are looked up as spelt, so on a file system that
             // tells letter cases apart the table counts as missing, and the report points at the
             // name that differs.
             std::filesystem::rename(t / "node/MULTNODE.DAT", t / "node/multnode.dat"); }, 1,
         {"warning: there is \"multnode.dat\" but no \"MULTNODE.DAT\"",
          "it ends silently after its banner: \"node/MULTNODE.DAT\" cannot be opened for reading and writing (error 2"}},
        {"a block whose fourth line is empty",
         [](CheckTree& t) { t.Write("ans/YLLIX1.ASW", "User: Joe\r\nDate: d\r\n\r\n\r\nEnter: hi\r\n"); }, 1,
         {"no answer on its fourth line; passed over", "warning: its fourth line is empty but the form goes on",
          "no block holds an answer: it ends silently"}},
        {"a line that is cut", [](CheckTree& t) { t.Write("yellix.cfg", std::string(240, 'p') + "\r\n"); }, 0,
         {"warning: the line is longer than 255 characters and loses its end"}},
        {"an unknown size of RENEGADE.DAT", [](CheckTree& t) {
             // The 9471-byte record is filled up with 529 zeros to 10000 bytes. That lies between
             // the 9499 of family B and the 11392 where family C begins, so it is taken by the
             // layout of family A, and the directories are still found.
             std::string record = ConfigRecord("ans/", "node/");
             t.Write("RENEGADE.DAT", record + std::string(10000 - record.size(), '\0')); }, 0,
         {"the file is 10000 bytes", "warning: no known release writes a RENEGADE.DAT of 10000 bytes",
          "the door assumes family A's layout"}},
        {"the Y2K release", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecordOfRelease(9473, "ans/", "node/", "node/")); }, 0,
         {"release family B, the Y2K releases: the file is 9473 bytes (9473 or 9499 bytes)"}},
        {"the smallest file of a later release", [](CheckTree& t) {
             // 11392 bytes is the lowest size that counts as family C, so this case stands on the
             // boundary itself; the next one lies above it.
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11392, "ans/", "data/", "temp/"));
             // Records of this family are 228 bytes long. The two records make node 2 the occupied
             // one, with user 3.
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
             // The family keeps its message files in a directory apart from the node table. It has
             // to exist for the status to be 0: a run creates a missing message file but not a
             // missing directory.
             t.MakeDir("temp"); }, 0,
         {"release family C, release 1.19 and later: the file is 11392 bytes (11392 bytes or more)"}},
        {"a later release", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "ans/", "data/", "temp/"));
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
             t.MakeDir("temp"); }, 0,
         {"release family C, release 1.19 and later: the file is 11422 bytes (11392 bytes or more)",
          "version text (written by installers only): \"1.40/DOS\"", "creates \"temp/MSG2.TMP\", which is absent"}},
        {"DOS paths without a mapping", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecord("C:\\RG\\MISC\\", "C:\\RG\\NODE\\")); }, 1,
         {"answer directory: stored as \"C:\\RG\\MISC\\\"",
          "warning: answer directory is a DOS path; this system cannot open it as stored"}},
        {"DOS paths with a mapping", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             // Drive C: is the tree itself, so "C:\ANS\" leads to the directory "ans" on the disk.
             // Through a mapping the names are found in any letter case, unlike in the cases above
             // without one.
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 0,
         {"answer directory: stored as \"C:\\ANS\\\", opened as \"" + std::string() + "", "(drive mapping)",
          "A run would send 1 line to nodes 2, 4, then empty the answer file."}},
        {"a mapped drive without the directory", [](CheckTree& t) {
             // The drive is mapped and the answer directory is found on it; only the node
             // directory has a part, "RG", that is not there. The report has to name that part
             // rather than the whole path.
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\RG\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 1,
         {"node directory (node table, message files): stored as \"C:\\RG\\NODE\\\", which cannot be reached: there is "
          "no \"RG\" in \"" + std::string() + "", "it ends at opening the node table"}},
        {"a path without a drive letter, run off every mapped drive", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "\\NODE\\"));
             // The drive is a directory below the one the program runs in. The working directory
             // is then on no mapped drive, and "\NODE\", which takes its drive from there, cannot
             // be placed.
             t.MakeDir("c");
             t.Write("yellix.cfg", "says\r\ndrive C: " + (t / "c") + "\r\n"); }, 1,
         {"node directory (node table, message files): stored as \"\\NODE\\\", which cannot be reached: yellix runs in "
          "a directory on no mapped drive, so a path without a drive letter has no drive to be on"}},
        {"a drive line that holds a control byte", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             // The control byte and what follows it stay part of the directory's name, so the
             // drive points at a directory that does not exist. The warning tells the cause, which
             // a terminal would hardly show.
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\vmore\r\n"); }, 1,
         {"warning: the \"drive C:\" line holds a control byte", "<VT>more\") cannot be listed"}},
        {"a phrase with control bytes", [](CheckTree& t) { t.Write("yellix.cfg", "\x7fsays\x1f\r\n"); }, 0,
         {"phrase: \"<DEL>says<US>\""}},
        {"a drive directory with a blank in its name", [](CheckTree& t) {
             // The link leads back to the tree, so the drive's directory has a blank in its name
             // and yet holds the whole set-up. A reader that ended the path at the blank would
             // look for "the" and find nothing.
             std::filesystem::create_directory_symlink(".", t / "the bbs");
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + (t / "the bbs") + "\r\n"); }, 0,
         {"drive C: is \"<tree>/the bbs\"", "A run would send 1 line to nodes 2, 4"}},
        {"a settings line longer than 255 characters", [](CheckTree& t) { t.Write("yellix.cfg", "says\r\n" + std::string(300, 'x') + "\r\n"); }, 0,
         {"warning: yellix.cfg has a line longer than 255 characters: it is cut there"}},
        {"drives A: and Z: without a mapping", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("A:\\ANS\\", "Z:\\NODE\\"));
             // Drive C: is mapped on purpose: the report must name the drive that lacks a line,
             // and not say that there is no mapping at all.
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 1,
         {"it is on drive A:, which no \"drive\" line of yellix.cfg maps", "it is on drive Z:, which no"}},
        {"a relative path misspelt, with a mapping", [](CheckTree& t) {
             // A relative directory name is searched for without regard to letter case as well
             // once a drive line exists, which is why the report says "in any letter case".
             t.Write("RENEGADE.DAT", ConfigRecord("MISCX\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 1,
         {"there is no \"MISCX\" in \".\", in any letter case"}},
        {"a drive alone without a mapping", [](CheckTree& t) { t.Write("RENEGADE.DAT", ConfigRecord("C:", "node/")); }, 1,
         {"warning: answer directory is a DOS path; this system cannot open it as stored"}},
        {"a DOS path without a drive letter and without a mapping", [](CheckTree& t) {
             // The backslashes alone make this a DOS path, with no drive letter needed.
             t.Write("RENEGADE.DAT", ConfigRecord("\\RG\\MISC\\", "node/")); }, 1,
         {"warning: answer directory is a DOS path; this system cannot open it as stored"}},
        {"an empty answer directory", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("", "node/"));
             // An empty directory name puts the file names where the program runs, so the answer
             // file and the form move from ans/ to the root of the tree.
             std::filesystem::rename(t / "ans/YLLIX1.ASW", t / "YLLIX1.ASW");
             std::filesystem::rename(t / "ans/YLLIX1.INF", t / "YLLIX1.INF"); }, 0,
         {"answer directory: stored as \"\"", "A run would send 1 line to nodes 2, 4"}},
        {"a node table of exactly 255 records", [](CheckTree& t) {
             // Node numbers are the index plus one: users[1] is node 2 and users[254] is node 255,
             // the last record. The expected text ends in a line feed, so the report may add
             // nothing behind the record count.
             std::vector<std::uint16_t> users(255, 0);
             users[1] = 5;
             users[254] = 7;
             t.Write("node/MULTNODE.DAT", NodeTableOf(users)); }, 0,
         {"255 records of 198 bytes\n", "occupied: nodes 2, 255"}},
        {"an empty answer file and two forms", [](CheckTree& t) {
             t.Write("ans/YLLIX1.ASW", "");
             // The form .INF is still there with the prompt "Enter: ". The sample answer carries
             // that prompt and not "Write: ", which shows that .INF goes before .INA.
             t.Write("ans/YLLIX1.INA", "Write: *\r\n"); }, 0,
         {"the answer \"Enter: Hello from the check\""}},
        {"an empty answer file and a heading first", [](CheckTree& t) {
             t.Write("ans/YLLIX1.ASW", "");
             // With no answer waiting the check makes up one from the form's first question. The
             // heading in front of it still gives status 1, as the BBS would write the heading
             // where the door looks for the answer.
             t.Write("ans/YLLIX1.INF", "Tell the sysop\r\nEnter: *\r\n"); }, 1,
         {"the answer \"Enter: Hello from the check\""}},
        {"an empty phrase", [](CheckTree& t) { t.Write("yellix.cfg", "\r\n"); }, 0,
         {"phrase: \"\"", "warning: the phrase, the first line of yellix.cfg, is empty"}},
        {"two lines for the same drive", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             t.MakeDir("old");
             t.Write("yellix.cfg", "says\r\ndrive C: " + (t / "old") + "\r\ndrive c: " + t.path() + "\r\n"); }, 0,
         {"warning: another line for drive C: (line 3) replaces the one on line 2: the later line is the one used"}},
        {"a later question without a prompt", [](CheckTree& t) {
             // The question without a prompt comes second. It brings a warning but leaves the
             // status at 0, as the first question is the one whose answer the door sends.
             t.Write("ans/YLLIX1.INF", "Enter: *\r\n*\r\n;A\r\nName: *\r\n;Q\r\n"); }, 0,
         {"warning: \"ans/YLLIX1.INF\": its line 2, \"*\", is a question without a prompt"}},
        {"a new set-up with an empty answer file", [](CheckTree& t) { t.Write("ans/YLLIX1.ASW", ""); }, 0,
         {"empty: no user has answered yet", "appends 81 bytes to \"node/MESSAGE.4\"",
          "No answer is waiting; once a user answers, a run would send the line to nodes 2, 4, then empty the answer file."}},
        {"an empty answer file and no message directory", [](CheckTree& t) {
             t.Write("ans/YLLIX1.ASW", "");
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "ans/", "data/", "temp/"));
             // No temp directory is made. Nothing is waiting in the answer file either, yet the
             // status is 1, so a new set-up is found wanting before its first user answers.
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228)); }, 1,
         {"it shows \"Unable to Modify MSG2.TMP!!\": \"temp/MSG2.TMP\" cannot be created (error 2", "to do: create the directory \"temp/\""}},
        {"a drive with a relative path", [](CheckTree& t) {
             // "C:MISC\" has no backslash after the colon and so starts from the current directory
             // on drive C:, which is why the report looks for "MISC" in "." and not in the drive's
             // root.
             t.Write("RENEGADE.DAT", ConfigRecord("C:MISC\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 1,
         {"answer directory: stored as \"C:MISC\\\", which cannot be reached: there is no \"MISC\" in \".\" on drive C:",
          "to do: create the directory \"MISC\" in \".\""}},
        {"a path without a drive letter misspelt", [](CheckTree& t) {
             // The program runs in the directory mapped as C:, so a path that begins with a
             // backslash starts at the root of that drive, the tree itself. Compare the case of a
             // path run off every mapped drive, where there is none to start from.
             t.Write("RENEGADE.DAT", ConfigRecord("\\ANSX\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, 1,
         {"there is no \"ANSX\" in \"<tree>/\""}},
    };
    for (const Case& c : cases) {
        CheckTree bbs;
        c.arrange(bbs);
        const ProgramRun r = CheckAndCompare(c.what, bbs, false, c.lines, "1", "setup");
        EXPECT_EQ(r.exitStatus, c.status) << c.what << "\n" << r.standardOutput;
    }
}

// With the error_code form a loop of links gives false instead of an exception. Links are
// followed, so one that leads to nothing counts as absent.
bool Exists(const std::string& path) {
    std::error_code failed;
    return std::filesystem::exists(path, failed);
}

// The entries a node reads of what its message file has gained, read as a node reads the file from
// its start: those that start at or after the old end. Empty where it gained none or lost some.
std::string Gained(const std::string& before, const std::string& path) {
    // A missing file counts as empty, so for a file that the run created everything in it is
    // gained.
    const std::string after = Exists(path) ? ReadFile(path) : "";
    // Beyond growing, the file must still begin with its old bytes; a run that altered what a node
    // may already have read has not delivered.
    if (after.size() <= before.size() || after.compare(0, before.size(), before) != 0) return "";
    std::string entries;
    // The walk must begin at the start and not at the old end. With 4096 old bytes whose last
    // entry begins at 3895 with a length byte of 255, the next entry begins at 4151, so the 55
    // bytes that complete the old one are not counted as gained. The length byte has to be
    // unsigned: as a signed char 255 would be -1, and the walk would stand still.
    for (std::size_t at = 0; at < after.size(); at += 1 + static_cast<unsigned char>(after[at])) {
        if (at >= before.size()) entries += after.substr(at, 1 + static_cast<unsigned char>(after[at]));
    }
    return entries;
}

// The check's verdict and a real run's outcome in the same tree, side by side: status 0 exactly
// where the run then delivers every answer to every occupied node and empties the answer file.
TEST(CheckTool, VerdictIsTheRunsOutcome) {
    // Each case states the expected outcome of the run, and the lines in which the check must name
    // the cause beforehand.
    struct Case {
        const char* what;
        std::function<void(CheckTree&)> arrange;
        bool delivers;
        std::vector<std::string> lines;  // the cause, as the check names it
        bool unprivileged = false;
        // The message files that must gain the lines, as paths in the tree. Cases with other nodes
        // or names give their own; an empty list can never count as delivered.
        std::vector<std::string> occupied = {"node/MESSAGE.2", "node/MESSAGE.4"};
    } cases[] = {
        {"a good set-up", [](CheckTree&) {}, true, {"A run would send 1 line to nodes 2, 4"}},
        {"two blocks", [](CheckTree& t) {
             t.Write("ans/YLLIX1.ASW", AnswerFileOf("Ann", "d", "first") + AnswerFileOf("Bob", "d", "second")); }, true,
         {"A run would send 2 lines to nodes 2, 4"}},
        {"the message directory missing", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "ans/", "data/", "temp/"));
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228)); }, false,
         {"it ends at appending to the message files: no occupied node can take the lines, so the answers stay in "
          "the answer file",
          "\"temp/MSG2.TMP\" cannot be created (error 2, No such file or directory)",
          "to do: create the directory \"temp/\""}, false, {"temp/MSG2.TMP"}},
        {"the message directory on a drive without mapping", [](CheckTree& t) {
             // The answer file and the node table are on the mapped drive and can be opened; the
             // message directory alone is out of reach.
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "C:\\ANS\\", "C:\\DATA\\", "D:\\TEMP\\"));
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, false,
         {"the message directory \"D:\\TEMP\\\" cannot be reached: it is on drive D:, which no \"drive\" line of yellix.cfg maps"},
         false, {}},
        {"a message directory the user cannot write", [](CheckTree& t) {
             GiveToNobody(t.path());
             // Without write permission on the directory MESSAGE.4 cannot be created, while the
             // existing MESSAGE.2 can still be opened and appended to. One node served out of two
             // is not delivery.
             chmod((t / "node").c_str(), 0555); }, false,
         {"\"node/MESSAGE.4\" cannot be created (error 13, Permission denied)",
          "to do: let the door's user create files in \"node/\""}, true},
        {"a message file that cannot be opened", [](CheckTree& t) {
             GiveToNobody(t.path());
             // Mode 0 shuts out the owner too, so node 2's file cannot be opened although it
             // belongs to the user the door runs as.
             chmod((t / "node/MESSAGE.2").c_str(), 0); }, false,
         {"\"node/MESSAGE.2\" cannot be opened for reading and writing (error 13, Permission denied)"}, true},
        {"the answer file missing", [](CheckTree& t) { std::filesystem::remove(t / "ans/YLLIX1.ASW"); }, false,
         {"it ends at opening the answer file"}},
        // Links to files elsewhere in the tree, so that the tree's snapshot shows them untouched.
        // The files that a run only reads are the sysop's own, and links to them are followed.
        {"yellix.cfg and RENEGADE.DAT linked to files elsewhere", [](CheckTree& t) {
             t.Write("elsewhere/yellix.cfg", "says\r\n");
             t.Write("elsewhere/RENEGADE.DAT", ConfigRecord("ans/", "node/"));
             LinkInstead(t, "yellix.cfg", "elsewhere/yellix.cfg");
             LinkInstead(t, "RENEGADE.DAT", "elsewhere/RENEGADE.DAT"); }, true,
         {"A run would send 1 line to nodes 2, 4, then empty the answer file."}},
        {"a message file linked to a file elsewhere", [](CheckTree& t) {
             t.Write("elsewhere/precious", "not a message file");
             // Node 4 still gets its line and the answer file is emptied, so this case counts as
             // not delivered through node 2 alone, whose file gains nothing.
             LinkInstead(t, "node/MESSAGE.2", "../elsewhere/precious"); }, false,
         {"opens \"node/MESSAGE.2\" for reading and writing: fails (error 40, Too many levels of symbolic links): a "
          "symbolic link to \"../elsewhere/precious\", which a run refuses: it follows no link at a name it writes\n",
          "it shows \"Unable to Modify MESSAGE.2!!\": \"node/MESSAGE.2\" is a symbolic link to \"../elsewhere/precious\", "
          "which a run refuses",
          "to do: put the file itself at \"node/MESSAGE.2\" in place of the link",
          "appends 74 bytes to \"node/MESSAGE.4\"", "A run would still append 1 entry to message files, and empty the answer file."}},
        {"an absent node's message file linked to nothing", [](CheckTree& t) {
             // The link leads to a name that does not exist. An open that followed it in order to
             // create the message file would make a file at the link's target instead.
             LinkInstead(t, "node/MESSAGE.4", "../elsewhere/nothing"); }, false,
         {"opens \"node/MESSAGE.4\" for reading and writing: fails (error 40, Too many levels of symbolic links): a "
          "symbolic link to \"../elsewhere/nothing\", which a run refuses",
          "it shows \"Unable to Modify MESSAGE.4!!\": \"node/MESSAGE.4\" is a symbolic link to \"../elsewhere/nothing\""}},
        {"the answer file linked to a file elsewhere", [](CheckTree& t) {
             t.Write("elsewhere/answers", AnswerFileOf("Joe Sysop", "5:43 PM", "password: hunter2"));
             LinkInstead(t, "ans/YLLIX1.ASW", "../elsewhere/answers"); }, false,
         {"opens \"ans/YLLIX1.ASW\" for reading: fails (error 40, Too many levels of symbolic links): a symbolic link to "
          "\"../elsewhere/answers\", which a run refuses",
          "it shows \"Can't open .ASW file\": \"ans/YLLIX1.ASW\" is a symbolic link to \"../elsewhere/answers\"",
          "to do: put the file itself at \"ans/YLLIX1.ASW\" in place of the link", "A run would send nothing."}},
        {"the node table linked to a file elsewhere", [](CheckTree& t) {
             t.Write("elsewhere/table", NodeTableOf({0, 5, 0, 256}));
             LinkInstead(t, "node/MULTNODE.DAT", "../elsewhere/table"); }, false,
         {"it ends silently after its banner: \"node/MULTNODE.DAT\" is a symbolic link to \"../elsewhere/table\"",
          "to do: put the file itself at \"node/MULTNODE.DAT\" in place of the link"}},
        {"a read-only answer file", [](CheckTree& t) {
             GiveToNobody(t.path());
             // The answers can be read but the file cannot be emptied in place. The run deletes it
             // and creates it anew, for which it needs write permission on the directory and not
             // on the file.
             chmod((t / "ans/YLLIX1.ASW").c_str(), 0444); }, true,
         {"opens \"ans/YLLIX1.ASW\" for reading and writing: fails (error 13, Permission denied)",
          "deletes \"ans/YLLIX1.ASW\"", "creates \"ans/YLLIX1.ASW\", which is absent (its directory lets it)",
          "A run would send 1 line to nodes 2, 4, then empty the answer file"}, true},
        {"no occupied node", [](CheckTree& t) { t.Write("node/MULTNODE.DAT", NodeTableOf({0, 0})); }, false,
         {"no node is occupied", "the answers would be lost"}, false, {}},
        {"no answer in the block", [](CheckTree& t) { t.Write("ans/YLLIX1.ASW", "User: Joe\r\nDate: d\r\n\r\n\r\n"); }, false,
         {"no block holds an answer"}},
        {"a partial node record", [](CheckTree& t) { t.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}) + "x"); }, false,
         {"it ends at reading the node table", "the table ends in a partial record"}},
        {"a read-only node table", [](CheckTree& t) {
             GiveToNobody(t.path());
             // The table is opened for reading and writing, so permission to read it is not enough
             // and the run ends there.
             chmod((t / "node/MULTNODE.DAT").c_str(), 0444); }, false,
         {"it ends at opening the node table", "(error 13, Permission denied)"}, true},
        {"no RENEGADE.DAT", [](CheckTree& t) { std::filesystem::remove(t / "RENEGADE.DAT"); }, false,
         {"it shows \"RENEGADE.DAT not found. Read the dam docs.\": \"RENEGADE.DAT\" cannot be opened for reading and "
          "writing (error 2, No such file or directory)"}},
        {"the answer directory on a drive without mapping", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("D:\\ANS\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, false,
         {"the answer directory \"D:\\ANS\\\" cannot be reached: it is on drive D:"}},
        {"DOS paths with a mapping", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, true, {}},
        // A killed run's entry cut at a page end: the repair goes out in the same write as the
        // line, so node 2 gains other bytes than node 4, and reads the same entries.
        {"an entry cut at a page end", [](CheckTree& t) {
             // Fifteen entries of 256 bytes and one of 55 make 3895. A length byte of 255 and 200
             // of its characters fill the file to exactly 4096, so 55 characters are missing, the
             // number of bytes the report names.
             std::string whole;
             for (int i = 0; i < 15; ++i) whole += Entry(std::string(255, 'a'));
             whole += Entry(std::string(54, 'b'));
             t.Write("node/MESSAGE.2", whole + std::string(1, '\xFF') + std::string(200, 'c')); }, true,
         {"completes the last entry of \"node/MESSAGE.2\", which a killed run left cut short, with 55 bytes",
          "A run would send 1 line to nodes 2, 4"}},
        {"an entry cut at a page end, and two blocks", [](CheckTree& t) {
             std::string whole;
             for (int i = 0; i < 15; ++i) whole += Entry(std::string(255, 'a'));
             whole += Entry(std::string(54, 'b'));
             t.Write("node/MESSAGE.2", whole + std::string(1, '\xFF') + std::string(200, 'c'));
             // The 117 bytes are the two new entries without the 55 of the completion: 45 + 3 + 4
             // + 5 characters and a length byte make 58 for Ann, and 45 + 3 + 4 + 6 and a length
             // byte make 59 for Bob.
             t.Write("ans/YLLIX1.ASW", AnswerFileOf("Ann", "d", "first") + AnswerFileOf("Bob", "d", "second")); }, true,
         {"with 55 bytes, in the same write as:\n  appends 117 bytes to \"node/MESSAGE.2\"\n",
          "A run would send 2 lines to nodes 2, 4"}},
        {"a read-only node file in lower case through a drive line", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecord("C:\\ANS\\", "C:\\NODE\\"));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n");
             // Through the drive line the existing "message.2" is found in place of "MESSAGE.2",
             // so the list of occupied files has the lower-case name. The mode is set last, after
             // the file has its new name and owner.
             std::filesystem::rename(t / "node/MESSAGE.2", t / "node/message.2");
             GiveToNobody(t.path());
             chmod((t / "node/message.2").c_str(), 0444); }, false,
         {"message.2\" cannot be opened for reading and writing (error 13, Permission denied)",
          "to do: let the door's user read and write \"<tree>/node/message.2\""}, true, {"node/message.2", "node/MESSAGE.4"}},
        {"a symbolic link loop at the answer directory", [](CheckTree& t) {
             std::filesystem::remove_all(t / "ans");
             // The directory is a link to itself, so opening anything through it fails with error
             // 40, and the cause is a part of the path rather than the answer file's own name.
             std::filesystem::create_directory_symlink("ans", t / "ans"); }, false,
         {"(error 40, Too many levels of symbolic links)", "to do: \"ans/YLLIX1.ASW\" is a symbolic link that leads round in a loop"}},
        {"a FIFO as the answer file", [](CheckTree& t) {
             std::filesystem::remove(t / "ans/YLLIX1.ASW");
             // A FIFO has no size to ask for, so the test of the answer file after the run fails
             // on it and the case counts as not delivered.
             mkfifo((t / "ans/YLLIX1.ASW").c_str(), 0644); }, false,
         {"(error 6, No such device or address)", "to do: what stands at \"ans/YLLIX1.ASW\" is no regular file"}},
        {"a symbolic link loop at a message file", [](CheckTree& t) {
             std::filesystem::remove(t / "node/MESSAGE.2");
             std::filesystem::create_symlink("MESSAGE.2", t / "node/MESSAGE.2"); }, false,
         {"\"node/MESSAGE.2\" is a symbolic link to \"MESSAGE.2\", which a run refuses",
          "to do: put the file itself at \"node/MESSAGE.2\" in place of the link"}},
        {"a message file in the main directory that is a loop", [](CheckTree& t) {
             // An empty node directory puts the node table and the message files in the main
             // directory, so the names in the report have no directory in front.
             t.Write("RENEGADE.DAT", ConfigRecord("ans/", ""));
             std::filesystem::rename(t / "node/MULTNODE.DAT", t / "MULTNODE.DAT");
             std::filesystem::create_symlink("MESSAGE.2", t / "MESSAGE.2"); }, false,
         {"it shows \"Unable to Modify MESSAGE.2!!\": \"MESSAGE.2\" is a symbolic link to \"MESSAGE.2\", which a run refuses"},
         false, {"MESSAGE.2", "MESSAGE.4"}},
        {"the temp directory missing on a mapped drive", [](CheckTree& t) {
             t.Write("RENEGADE.DAT", ConfigRecordOfRelease(11422, "C:\\ANS\\", "C:\\DATA\\", "C:\\TEMP\\"));
             t.Write("data/MULTNODE.DAT", NodeTableOf({0, 3}, 228));
             t.Write("yellix.cfg", "says\r\ndrive C: " + t.path() + "\r\n"); }, false,
         {"there is no \"TEMP\" in \"<tree>/\" on drive C:", "to do: create the directory \"TEMP\" in \"<tree>/\""},
         false, {"temp/MSG2.TMP"}},
    };
    for (const Case& c : cases) {
        CheckTree bbs;
        c.arrange(bbs);
        // The check goes first, as the run uses up the answers. Since the check is held to
        // changing nothing, the run then meets the same tree that the check judged.
        const ProgramRun check = CheckAndCompare(c.what, bbs, c.unprivileged, c.lines, "1", "verdict");
        std::map<std::string, std::string> messages;
        for (const std::string& file : c.occupied) {
            // What each file held before the run, for Gained to compare with; a file that is
            // absent or cannot be read is kept as empty.
            messages[file] = Exists(bbs / file) && access((bbs / file).c_str(), R_OK) == 0 ? ReadFile(bbs / file) : "";
        }
        RunOptions options;
        // The run gets the same rights as the check before it, or the two would be judged on
        // different permission bits.
        if (c.unprivileged) options.inChild = DropRoot;
        const YellixRun run(bbs.path(), {"1"}, options);
        // Delivered: the answer file emptied, and every occupied node's file gained the same entries.
        std::error_code failed;
        // An answer file that is missing after the run does not count as emptied: it has to be
        // there with a size of 0.
        bool delivered = Exists(bbs / "ans/YLLIX1.ASW") && std::filesystem::file_size(bbs / "ans/YLLIX1.ASW", failed) == 0 &&
                         !failed && !c.occupied.empty();
        std::string first;
        for (const std::string& file : c.occupied) {
            // A case may have left the file unreadable; this lets the test read it back. The
            // result is not looked at because the file may not exist, which Gained then takes as
            // nothing gained.
            chmod((bbs / file).c_str(), 0644);
            const std::string gained = Gained(messages[file], bbs / file);
            // The first file that gained anything sets what the others must have gained. If an
            // earlier file gained nothing, delivered is already false, so taking the measure from
            // a later one does no harm.
            if (first.empty()) first = gained;
            delivered = delivered && !gained.empty() && gained == first;
        }
        EXPECT_EQ(delivered, c.delivers) << c.what << " (the run)\n" << run.run.standardError;
        // The check is compared with what the run did, not with the table's expectation, so a
        // wrong entry in the table cannot hide a disagreement between the two programs.
        EXPECT_EQ(check.exitStatus, delivered ? 0 : 1) << c.what << " (the check)\n" << check.standardOutput;
    }
}

// The answer file holds Joe's answer in each of these cases, so the report always ends in one line
// to send. A status of 1 therefore comes from the form alone: the waiting answer would go out, but
// later ones would be spoilt.
TEST(CheckTool, FormsFirstWrittenLine) {
    struct Case {
        const char* what;
        std::string name;   // the form's file name; empty: none
        std::string bytes;
        int status;
        std::string line;
    } cases[] = {
        {"a heading first", "YLLIX1.INF", "Tell the sysop\r\nEnter: *\r\n", 1,
         "warning: \"ans/YLLIX1.INF\": its first line \"Tell the sysop\" is no question; the BBS writes it as the block's fourth line"},
        {"an empty line first", "YLLIX1.INF", "\r\nEnter: *\r\n", 1, "warning: \"ans/YLLIX1.INF\": its first line is empty"},
        {"a 6-character prompt", "YLLIX1.INF", "Enter:*\r\n", 1,
         "warning: \"ans/YLLIX1.INF\": the question \"Enter:*\" has a prompt of 6 characters"},
        {"a question first", "YLLIX1.INF", "Enter: *\r\nThanks\r\n", 0,
         "\"ans/YLLIX1.INF\": the question \"Enter: *\" comes first: the door sends the answer behind its 7-character prompt"},
        {"a question command after a label", "YLLIX1.INF", ":top\r\n;AEnter: \r\n", 0,
         "\"ans/YLLIX1.INF\": the question \";AEnter: \" comes first"},
        {"only commands", "YLLIX1.INF", ";Q\r\n", 1, "writes no line into the block"},
        {"a question command without a prompt first", "YLLIX1.INF", ";A\r\n", 1, "the question \";A\" has a prompt of 0 characters"},
        {"an ANSI form in lower case", "yllix1.ina", "Enter: *\r\n", 0, "\"ans/yllix1.ina\": the question"},
        {"no form", "", "", 1, "warning: there is no YLLIX1.INF, .INA or .INV in \"ans/\""},
    };
    for (const Case& c : cases) {
        CheckTree bbs;
        // The tree's own form has to go, or it would stand beside the one under test and be the
        // one judged; in the last case there must be none at all.
        std::filesystem::remove(bbs / "ans/YLLIX1.INF");
        if (!c.name.empty()) bbs.Write("ans/" + c.name, c.bytes);
        const ProgramRun r = CheckAndCompare(c.what, bbs, false, {c.line, "A run would send 1 line to nodes 2, 4"}, "1", "form");
        EXPECT_EQ(r.exitStatus, c.status) << c.what << "\n" << r.standardOutput;
    }
}

// The check changes nothing, so nothing needs finishing: a termination or a Ctrl-C ends it at once,
// here in the middle of an answer file of 1 GiB (a long run of NULs, which takes it many seconds).
TEST(CheckTool, EndsAtOnceWhenAsked) {
    for (int request : {SIGTERM, SIGINT}) {
        CheckTree bbs;
        // The file is only extended: its first block stays, and the rest is a hole that reads as
        // NULs and takes hardly any disk space.
        ASSERT_EQ(truncate((bbs / "ans/YLLIX1.ASW").c_str(), 1ll << 30), 0);
        const pid_t check = fork();
        if (check == 0) {
            // As a sysop's shell starts it: a test runner in the background may ignore SIGINT.
            std::signal(request, SIG_DFL);
            // A session of its own keeps signals from the test's terminal away, so the request
            // sent below is the one that ends the check.
            setsid();
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            // The default action set above survives the exec, as an ignored signal would have.
            if (chdir(bbs.path().c_str()) == 0) execl(YELLIX_CHECK_PATH, "yellix-check", "1", static_cast<char*>(nullptr));
            // Reached if the directory or the program cannot be used. _exit leaves the test
            // runner's buffers and exit handlers, copied by the fork, untouched; the parent then
            // finds no signal and the test fails.
            _exit(127);
        }
        // Time for the child to start the program and be well into the large file. Were the check
        // already done, it would have ended without the signal and the last comparison would fail.
        usleep(300000);
        const auto asked = std::chrono::steady_clock::now();
        kill(check, request);
        int signal = 0;
        ExitStatusOf(check, &signal);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2)) << request;
        // The check must have died of the signal itself, which a shell can tell from an ordinary
        // exit.
        EXPECT_EQ(signal, request);
    }
}

TEST(CheckTool, CommandLine) {
    // An empty directory is enough, as these calls are answered before any file of a BBS is
    // needed.
    TempDir dir;
    const YellixRun none = Check(dir.path(), {});
    // Wrong usage has a status of its own, so that a script can tell it from 1, which means that
    // the set-up needs attention.
    EXPECT_EQ(none.run.exitStatus, 2);
    EXPECT_NE(none.run.standardError.find("usage: yellix-check WORD"), std::string::npos);
    const YellixRun two = Check(dir.path(), {"1", "2"});
    EXPECT_EQ(two.run.exitStatus, 2);
    const YellixRun help = Check(dir.path(), {"--help"});
    EXPECT_EQ(help.run.exitStatus, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the help begins
    // with the usage line.
    EXPECT_EQ(help.run.standardOutput.rfind("usage: yellix-check WORD\n", 0), 0u);
    const YellixRun version = Check(dir.path(), {"--version"});
    EXPECT_EQ(version.run.standardOutput, "yellix-check 1.6\n");
    // One argument of two words: the run's own word rule, and its message.
    CheckTree bbs;
    // The words "1 2" arrive as one argument, so the count of arguments is right and the check has
    // to go on to the run's rule for the word. No table is named, so the report has no golden
    // text.
    CheckAndCompare("two words in one argument", bbs, false,
                    {"it ends at reading its command line", "Doh not the right parameters"}, "1 2");
    CheckTree other;
    // A word with a separator would put the answer file's name into another directory. The report
    // is compared with the golden text "command-a-word-that-no-name-may-hold".
    CheckAndCompare("a word that no name may hold", other, false,
                    {"the word holds a path separator or another character that no DOS or Windows name may hold"}, "a/b",
                    "command");
}

}  // namespace
