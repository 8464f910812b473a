// Every release family of the BBS, told apart by the size of "RENEGADE.DAT": the node table and
// the message files of each, and a BBS in a DOS emulator whose paths are DOS paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/door/settings.h"
#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kEarlier = Entry("^1Hello from node 1");

struct Release {
    std::size_t size;
    bool later;  // 1.19 and on: the table in DATA with 228-byte records, MSG<n>.TMP in TEMP
};

const Release kReleases[] = {
    {9471, false}, {9472, false}, {9473, false}, {9499, false}, {10000, false},
    {11392, true}, {11422, true}, {11471, true}, {11473, true},
};

// A tree laid out as the release keeps its files: misc/ for the answers; node/ for the table and
// the messages, or data/ and temp/ in the later releases.
struct ReleaseTree : TempDir {
    explicit ReleaseTree(const Release& r, const std::vector<std::uint16_t>& users)
        : release(r), table(r.later ? "data/" : "node/"), messages(r.later ? "temp/" : "node/") {
        Write("RENEGADE.DAT", ConfigRecordOfRelease(r.size, "misc/", table, messages));
        Write("yellix.cfg", "says\r\n");
        Write(table + "MULTNODE.DAT", NodeTableOf(users, r.later ? 228 : 198));
        Write("misc/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        MakeDir(messages);
    }
    std::string MessageFile(int node) const {
        return release.later ? messages + "MSG" + std::to_string(node) + ".TMP"
                             : messages + "MESSAGE." + std::to_string(node);
    }
    Release release;
    std::string table, messages;
};

std::string What(const Release& r) { return std::to_string(r.size) + " bytes"; }

TEST(Releases, EachFamilyFindsItsTableAndItsMessageFiles) {
    for (const Release& r : kReleases) {
        ReleaseTree bbs(r, {0, 5, 0, 300});
        bbs.Write(bbs.MessageFile(2), kEarlier);
        const YellixRun run(bbs.path(), {"1"});
        EXPECT_EQ(run.run.exitStatus, 0) << What(r);
        EXPECT_EQ(run.run.standardError, "") << What(r);
        EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(2)), kEarlier + Entry(kLine)) << What(r);
        EXPECT_EQ(ReadFile(bbs / bbs.MessageFile(4)), Entry(kLine)) << What(r);
        EXPECT_FALSE(bbs.Exists(bbs.MessageFile(1))) << What(r);
        EXPECT_FALSE(bbs.Exists(bbs.MessageFile(3))) << What(r);
        EXPECT_EQ(ReadFile(bbs / "misc/YLLIX1.ASW"), "") << What(r);
        // Nothing of another family's names was made.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.path())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        // The record, the settings, the table, the answers and the memory of what was sent beside
        // them, two message files.
        EXPECT_EQ(files, 7u) << What(r);
        EXPECT_TRUE(bbs.Exists("misc/YLLIX1.SNT")) << What(r);
    }
}

TEST(Releases, PartialLastRecordOfTheLaterTableEndsWithTheShortReadReport) {
    ReleaseTree bbs(kReleases[5], {});
    bbs.Write("data/MULTNODE.DAT", NodeTableOf({9, 0}, 228) + std::string(100, '\x01'));
    const YellixRun run(bbs.path(), {"1"});
    EXPECT_EQ(run.run.exitStatus, 100);
    EXPECT_EQ(run.run.standardError, Report(100, CheckSite::NodeTableRead));
    EXPECT_EQ(ReadFile(bbs / "temp/MSG1.TMP"), Entry(kLine));
    EXPECT_FALSE(bbs.Exists("temp/MSG3.TMP"));
    EXPECT_EQ(ReadFile(bbs / "misc/YLLIX1.ASW"), AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
}

TEST(Releases, NoNodeBeyond255InAnyFamily) {
    for (const Release& r : {kReleases[0], kReleases[2], kReleases[6]}) {
        ReleaseTree bbs(r, std::vector<std::uint16_t>(258, 1));
        const YellixRun run(bbs.path(), {"1"});
        EXPECT_EQ(run.run.exitStatus, 0) << What(r);
        EXPECT_TRUE(bbs.Exists(bbs.MessageFile(255))) << What(r);
        EXPECT_FALSE(bbs.Exists(bbs.MessageFile(256))) << What(r);
        EXPECT_FALSE(bbs.Exists(bbs.MessageFile(0))) << What(r);
        EXPECT_FALSE(bbs.Exists(bbs.MessageFile(1).substr(0, bbs.MessageFile(1).size() - 1))) << What(r);
    }
}

// The family-C run's "Unable to Modify" names the file as that family names it.
TEST(Releases, UnreachableMessageFileIsNamedAsItsFamilyNamesIt) {
    ReleaseTree bbs(kReleases[5], {3});
    bbs.MakeDir("temp/MSG1.TMP");  // a directory: neither opened nor created
    const YellixRun run(bbs.path(), {"1"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(run.screen.Row(5), "Unable to Modify MSG1.TMP!!");
}

TEST(DosEmulator, DriveLines) {
    struct Case {
        const char* line;
        bool drive;
        char letter;
        const char* root;
    } cases[] = {
        {"drive C: /srv/dos/c", true, 'C', "/srv/dos/c"},
        {"  DRIVE\td:\t/srv/d/  ", true, 'D', "/srv/d"},
        {"drive c: /", true, 'C', ""},
        {"drive C /srv", false, 0, ""},
        {"drive 1: /srv", false, 0, ""},
        {"drive C:", false, 0, ""},
        {"drives C: /srv", false, 0, ""},
        {"# drive C: /srv", false, 0, ""},
    };
    for (const Case& c : cases) {
        DriveMap map;
        EXPECT_EQ(ReadDriveLine(c.line, map), c.drive) << c.line;
        ASSERT_EQ(map.count, c.drive ? 1 : 0) << c.line;
        if (c.drive) {
            EXPECT_EQ(map.drives[0].letter, c.letter) << c.line;
            EXPECT_EQ(map.drives[0].root.View(), c.root) << c.line;
        }
    }
    DriveMap twice;
    ReadDriveLine("drive C: /one", twice);
    ReadDriveLine("drive c: /two", twice);
    ASSERT_EQ(twice.count, 1);
    EXPECT_EQ(twice.drives[0].root.View(), "/two");
}

// A BBS in a DOS emulator: the record holds DOS paths, and the host shows the names in lower case.
struct DosTree : TempDir {
    explicit DosTree(const Release& r) : release(r) {
        const std::string misc = "C:\\RG\\MISC\\";
        const std::string table = r.later ? "C:\\RG\\DATA\\" : "C:\\RG\\NODE\\";
        const std::string messages = r.later ? "c:\\rg\\Temp\\" : table;
        Write("RENEGADE.DAT", ConfigRecordOfRelease(r.size, misc, table, messages));
        Write(tableFile(), NodeTableOf({0, 5, 0, 7}, r.later ? 228 : 198));
        Write("dos/c/rg/misc/yllix1.asw", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        Write(messageDir() + (r.later ? "msg2.tmp" : "message.2"), kEarlier);
    }
    std::string tableFile() const { return release.later ? "dos/c/rg/data/multnode.dat" : "dos/c/rg/node/MultNode.Dat"; }
    std::string messageDir() const { return release.later ? "dos/c/rg/temp/" : "dos/c/rg/node/"; }
    Release release;
};

TEST(DosEmulator, MappedDriveDeliversAsHostPathsDo) {
    for (const Release& r : {kReleases[0], kReleases[2], kReleases[5]}) {
        DosTree bbs(r);
        bbs.Write("yellix.cfg", "says\r\n# the emulator's drive C:\r\nDrive c:  " + (bbs / "dos/c/") + "  \r\n");
        const YellixRun run(bbs.path(), {"1"});
        EXPECT_EQ(run.run.exitStatus, 0) << What(r);
        EXPECT_EQ(run.run.standardError, "") << What(r);
        // The file that exists in another case is found; the one made anew is named as the BBS names it.
        EXPECT_EQ(ReadFile(bbs / (bbs.messageDir() + (r.later ? "msg2.tmp" : "message.2"))), kEarlier + Entry(kLine)) << What(r);
        EXPECT_EQ(ReadFile(bbs / (bbs.messageDir() + (r.later ? "MSG4.TMP" : "MESSAGE.4"))), Entry(kLine)) << What(r);
        EXPECT_EQ(ReadFile(bbs / "dos/c/rg/misc/yllix1.asw"), "") << What(r);
        EXPECT_FALSE(bbs.Exists("dos/c/rg/misc/YLLIX1.ASW")) << What(r);
    }
}

TEST(DosEmulator, WithoutAMappingOrOnAnotherDriveNothingIsTouched) {
    for (const std::string& settings : {std::string("says\r\n"), std::string("says\r\ndrive D: /tmp\r\n")}) {
        DosTree bbs(kReleases[0]);
        bbs.Write("yellix.cfg", settings);
        const YellixRun run(bbs.path(), {"1"});
        EXPECT_EQ(run.run.exitStatus, 0) << settings;
        EXPECT_EQ(run.run.standardError, "") << settings;
        EXPECT_EQ(run.screen.Row(3), "") << settings;  // the node table cannot be opened: a silent end
        EXPECT_EQ(ReadFile(bbs / "dos/c/rg/misc/yllix1.asw"), AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        EXPECT_EQ(ReadFile(bbs / "dos/c/rg/node/message.2"), kEarlier);
        EXPECT_FALSE(bbs.Exists("dos/c/rg/node/MESSAGE.4"));
    }
}

// A directory that the mapping cannot reach is a file that cannot be opened.
TEST(DosEmulator, MissingAnswerDirectoryIsAnAnswerFileThatCannotBeOpened) {
    DosTree bbs(kReleases[0]);
    std::filesystem::remove_all(bbs / "dos/c/rg/misc");
    bbs.Write("yellix.cfg", "says\r\ndrive C: " + (bbs / "dos/c") + "\r\n");
    const YellixRun run(bbs.path(), {"1"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(run.screen.Row(3), "Can't open .ASW file");
    EXPECT_EQ(ReadFile(bbs / "dos/c/rg/node/message.2"), kEarlier);
}

// No name that a run leaves on the host holds a '\' or a ':'.
void ExpectNoDosNames(const TempDir& tree) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_of("\\:"), std::string::npos) << name;
    }
}

// A family-C BBS that stores its paths without the drive letter: they are on the current drive,
// the mapped drive that holds the BBS's own directory, C:\RG.
TEST(DosEmulator, RootedPathsWithoutADriveLetterAreOnTheCurrentDrive) {
    TempDir drive;
    drive.Write("rg/RENEGADE.DAT", ConfigRecordOfRelease(11392, "C:\\RG\\MISC\\", "\\RG\\DATA\\", "\\RG\\TEMP\\"));
    drive.Write("rg/yellix.cfg", "says\r\ndrive C: " + drive.path() + "\r\n");
    drive.Write("rg/data/multnode.dat", NodeTableOf({0, 5, 0, 7}, 228));
    drive.Write("rg/misc/yllix1.asw", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    drive.Write("rg/temp/msg2.tmp", kEarlier);
    const YellixRun run(drive / "rg", {"1"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(run.run.standardError, "");
    EXPECT_EQ(ReadFile(drive / "rg/temp/msg2.tmp"), kEarlier + Entry(kLine));
    EXPECT_EQ(ReadFile(drive / "rg/temp/MSG4.TMP"), Entry(kLine));
    EXPECT_EQ(ReadFile(drive / "rg/misc/yllix1.asw"), "");
    ExpectNoDosNames(drive);

    // Started off every mapped drive, such a path cannot be opened: nothing is touched.
    TempDir elsewhere;
    elsewhere.Write("RENEGADE.DAT", ConfigRecordOfRelease(11392, "C:\\RG\\MISC\\", "\\RG\\DATA\\", "\\RG\\TEMP\\"));
    elsewhere.Write("yellix.cfg", "says\r\ndrive C: " + drive.path() + "\r\n");
    drive.Write("rg/misc/yllix1.asw", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    const YellixRun off(elsewhere.path(), {"1"});
    EXPECT_EQ(off.run.exitStatus, 0);
    EXPECT_EQ(off.screen.Row(3), "");  // the node table cannot be opened: a silent end
    EXPECT_EQ(ReadFile(drive / "rg/misc/yllix1.asw"), AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    EXPECT_EQ(ReadFile(drive / "rg/temp/MSG4.TMP"), Entry(kLine));
    ExpectNoDosNames(elsewhere);
}

// ".." never climbs above the drive's root: C:\..\..\OUT\ is the drive's own OUT, and the files of
// the same names two directories above the drive are never read, emptied or written.
TEST(DosEmulator, DotDotStaysInsideTheDrive) {
    TempDir t;
    const std::string bait = AnswerFileOf("Eve", "d", "outside the drive");
    for (const char* dir : {"OUT/", "c/OUT/"}) {
        t.Write(std::string(dir) + "YLLIX1.ASW", std::string(dir) == "OUT/" ? bait : AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        t.Write(std::string(dir) + "MULTNODE.DAT", NodeTableOf({1}));
    }
    t.Write("c/RG/RENEGADE.DAT", ConfigRecord("C:\\..\\..\\OUT\\", "..\\..\\..\\out\\"));
    t.Write("c/RG/yellix.cfg", "says\r\ndrive C: " + (t / "c") + "\r\n");
    const YellixRun run(t / "c/RG", {"1"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(ReadFile(t / "c/OUT/MESSAGE.1"), Entry(kLine));
    EXPECT_EQ(ReadFile(t / "c/OUT/YLLIX1.ASW"), "");
    EXPECT_EQ(ReadFile(t / "OUT/YLLIX1.ASW"), bait);
    EXPECT_FALSE(t.Exists("OUT/MESSAGE.1"));
    ExpectNoDosNames(t);
}

// A family-C tree on drive C: whose temp directory holds many other files, run through the
// program built with fault hooks; the log names every call.
struct ListedTree : TempDir {
    ListedTree(bool mapped, int nodes) {
        Write("rg/RENEGADE.DAT", mapped ? ConfigRecordOfRelease(11392, "C:\\RG\\MISC\\", "C:\\RG\\DATA\\", "C:\\RG\\TEMP\\")
                                        : ConfigRecordOfRelease(11392, "misc/", "data/", "temp/"));
        Write("rg/yellix.cfg", "says\r\n" + (mapped ? "drive C: " + path() + "\r\n" : std::string()));
        Write("rg/data/MULTNODE.DAT", NodeTableOf(std::vector<std::uint16_t>(static_cast<std::size_t>(nodes), 1), 228));
        Write("rg/misc/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes") +
                                        AnswerFileOf("Ann", "5:44 PM", "me too"));
        for (int i = 0; i < 300; ++i) Write("rg/temp/other" + std::to_string(i), "");
    }
    // How often the run made the call on the file, by the log.
    static int Count(const std::string& log, const std::string& call) {
        int n = 0;
        for (std::size_t at = log.find("call " + call + " "); at != std::string::npos; at = log.find("call " + call + " ", at + 1)) ++n;
        return n;
    }
    std::string Run() {
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        const std::string log = *this / "fault.log";
        options.inChild = [log] {
            setenv("YELLIX_FAULT", "0", 1);
            setenv("YELLIX_FAULT_LOG", log.c_str(), 1);
        };
        const YellixRun run(*this / "rg", {"1"}, options);
        EXPECT_EQ(run.run.exitStatus, 0);
        return ReadFile(log);
    }
};

// However many nodes the message directory serves, a delivery lists it once, mapped or not, and
// each node's file is then opened once by the name the listing gave, for all the answers at once.
TEST(DosEmulator, MappedMessageDirectoryIsListedOncePerDelivery) {
    for (const bool mapped : {false, true}) {
        ListedTree tree(mapped, 40);
        const std::string log = tree.Run();
        // Both answers go out in one pass over the nodes: one listing, one open of each file.
        EXPECT_EQ(ListedTree::Count(log, "open temp"), 1) << mapped;
        EXPECT_EQ(ListedTree::Count(log, "open MSG7.TMP"), 1) << mapped;
        for (int node : {1, 40}) {
            const std::string name = "rg/temp/MSG" + std::to_string(node) + ".TMP";
            EXPECT_EQ(ParseMessageFile(ReadFile(tree / name)).entries.size(), 2u) << mapped << name;
        }
    }
}

// As DOS finds a name: where the temp directory holds a node's file both as the BBS names it and
// in another letter case, the line goes to the first, whichever the listing shows first (both
// orders are checked to occur).
TEST(DosEmulator, ExactNameWinsOverAnotherLetterCaseInTheListing) {
    DosTree bbs(kReleases[5]);
    bbs.Write("yellix.cfg", "says\r\ndrive C: " + (bbs / "dos/c") + "\r\n");
    bbs.Write("dos/c/rg/data/multnode.dat", NodeTableOf(std::vector<std::uint16_t>(16, 1), 228));
    std::filesystem::remove(bbs / "dos/c/rg/temp/msg2.tmp");
    for (int node = 1; node <= 16; ++node) {
        const std::string exact = "dos/c/rg/temp/MSG" + std::to_string(node) + ".TMP";
        const std::string other = "dos/c/rg/temp/msg" + std::to_string(node) + ".Tmp";
        bbs.Write(node % 2 ? exact : other, "");
        bbs.Write(node % 2 ? other : exact, "");
    }
    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(bbs / "dos/c/rg/temp")) {
        order.push_back(entry.path().filename().string());
    }
    const YellixRun run(bbs.path(), {"1"});
    EXPECT_EQ(run.run.exitStatus, 0);
    bool exactFirst = false, otherFirst = false;
    for (int node = 1; node <= 16; ++node) {
        const std::string exact = "MSG" + std::to_string(node) + ".TMP";
        const std::string other = "msg" + std::to_string(node) + ".Tmp";
        (std::find(order.begin(), order.end(), exact) < std::find(order.begin(), order.end(), other) ? exactFirst : otherFirst) = true;
        EXPECT_EQ(ReadFile(bbs / ("dos/c/rg/temp/" + exact)), Entry(kLine)) << exact;
        EXPECT_EQ(ReadFile(bbs / ("dos/c/rg/temp/" + other)), "") << other;
    }
    ASSERT_TRUE(exactFirst && otherFirst) << "the listing showed the pairs in one order only";
}

}  // namespace
