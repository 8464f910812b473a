// A BBS in a DOS emulator stores DOS paths; with drive mappings each resolves on the host as DOS
// resolves it: on its drive, on the current drive, or from the current directory, with "." and
// ".." taken out and never above the drive's root.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbs/dos_paths.h"
#include "tests/temp_dir.h"

namespace {

// The test process works in the directory while the object lives.
class InDirectory {
public:
    explicit InDirectory(const std::string& directory) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~InDirectory() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

// Drive C: is c/, drive D: is d/; the BBS's own directory is C:\RG.
struct Drives : TempDir {
    Drives() {
        for (const char* dir : {"c/RG/MISC", "c/RG/temp", "c/OUT", "d/Files", "OUT", "elsewhere/misc"}) MakeDir(dir);
        MapDrive(map, 'C', *this / "c");
        MapDrive(map, 'd', *this / "d/");
    }
    DriveMap map;
};

struct Case {
    const char* stored;
    std::string host;  // the directory on the host, relative to the tree when it starts with '~'
    bool resolved = true;
    const char* stem = "";
};

void ExpectResolved(const Drives& t, const DriveMap& map, const Case& c) {
    const HostDirectory host = ResolveDirectory(map, Text(c.stored));
    EXPECT_EQ(host.resolved, c.resolved) << c.stored << " gave " << host.path.View();
    EXPECT_TRUE(host.mapped) << c.stored;
    if (!c.resolved || !host.resolved) return;
    const std::string want = c.host.rfind("~", 0) == 0 ? t.path() + c.host.substr(1) : c.host;
    EXPECT_EQ(host.path.View(), want) << c.stored;
    EXPECT_EQ(host.stem.View(), c.stem) << c.stored;
    EXPECT_EQ(host.path.View().find_first_of("\\:"), std::string::npos) << c.stored;
}

TEST(DosPaths, FromTheBbsDirectoryOnDriveC) {
    Drives t;
    InDirectory here(t / "c/RG");
    const Case cases[] = {
        {"C:\\RG\\MISC\\", "~/c/RG/MISC/"},
        {"c:\\rg\\TEMP\\", "~/c/RG/temp/"},
        {"\\RG\\TEMP\\", "~/c/RG/temp/"},                // rooted: on the current drive
        {"/RG/MISC/", "~/c/RG/MISC/"},
        {"C:\\..\\..\\OUT\\", "~/c/OUT/"},              // ".." stops at the drive's root
        {"\\RG\\..\\..\\..\\OUT\\", "~/c/OUT/"},
        {"C:\\RG\\.\\MISC\\.\\", "~/c/RG/MISC/"},
        {"C:\\\\RG\\\\MISC\\\\", "~/c/RG/MISC/"},
        {"MISC\\", "MISC/"},                           // relative: from the current directory
        {"misc\\", "MISC/"},
        {".\\MISC\\..\\temp\\", "temp/"},
        {"..\\OUT\\", "../OUT/"},
        {"..\\..\\..\\..\\OUT\\", "../OUT/"},          // not above the drive's root
        {"C:MISC\\", "MISC/"},                         // the current drive's current directory
        {"D:FILES\\", "~/d/Files/"},                    // another drive starts at its root
        {"d:\\files\\", "~/d/Files/"},
        {"D:\\..\\Files\\", "~/d/Files/"},
        {"", ""},
        {"C:\\RG\\MISC", "~/c/RG/", true, "MISC"},     // names go straight behind the stem
        {"\\RG\\..\\RG\\", "~/c/RG/"},
        {"E:\\RG\\", "", false},                       // a drive not mapped
        {"C:\\RG\\NODE\\", "", false},                 // a directory that is not there
        {"C:\\RG\\A:B\\", "", false},
        {"C:\\RG\\x:", "", false},
    };
    for (const Case& c : cases) ExpectResolved(t, t.map, c);
}

TEST(DosPaths, OffEveryMappedDriveOnlyPathsWithADriveLetterAreReached) {
    Drives t;
    InDirectory here(t / "elsewhere");
    const Case cases[] = {
        {"\\RG\\MISC\\", "", false},        // no current drive
        {"C:\\RG\\MISC\\", "~/c/RG/MISC/"},
        {"C:RG\\MISC\\", "~/c/RG/MISC/"},   // drive C is not current: from its root
        {"MISC\\", "misc/"},
        {"..\\OUT\\", "", false},           // no drive's root bounds the climb
    };
    for (const Case& c : cases) ExpectResolved(t, t.map, c);
}

// The current drive is told by the directory itself, not by its spelling: a root reached through
// a link, or given relative to the current directory, holds it all the same; of two drives one
// inside the other, the nearer root is the current drive.
TEST(DosPaths, CurrentDriveWhateverTheRootsSpelling) {
    Drives t;
    std::filesystem::create_directory_symlink(t / "c", t / "link");
    InDirectory here(t / "c/RG/MISC");
    DriveMap linked;
    MapDrive(linked, 'C', t / "link");
    ExpectResolved(t, linked, {"\\OUT\\", "~/link/OUT/"});
    DriveMap relative;
    MapDrive(relative, 'C', "../..");
    ExpectResolved(t, relative, {"\\RG\\TEMP\\", "../../RG/temp/"});
    DriveMap nested = t.map;
    MapDrive(nested, 'R', t / "c/RG");
    ExpectResolved(t, nested, {"\\TEMP\\", "~/c/RG/temp/"});
    ExpectResolved(t, nested, {"..\\..\\..\\MISC\\", "../MISC/"});
}

TEST(DosPaths, FileNamesInAMappedDirectory) {
    Drives t;
    t.Write("c/RG/MISC/yllix1.asw", "");
    t.Write("c/RG/MISC/YLLIX2.ASW", "");
    t.Write("c/RG/MISC/yllix2.asw", "");
    t.Write("c/RG/miscyllix3.asw", "");
    InDirectory here(t / "c/RG");
    const HostDirectory misc = ResolveDirectory(t.map, Text("C:\\RG\\MISC\\"));
    const HostDirectory stem = ResolveDirectory(t.map, Text("C:\\RG\\MISC"));
    struct Name {
        const HostDirectory& directory;
        const char* name;
        std::string full;
    } names[] = {
        {misc, "YLLIX1.ASW", "c/RG/MISC/yllix1.asw"},
        {misc, "YLLIX2.ASW", "c/RG/MISC/YLLIX2.ASW"},  // the exact name wins over another case
        {misc, "yllix2.asw", "c/RG/MISC/yllix2.asw"},
        {misc, "MESSAGE.4", "c/RG/MISC/MESSAGE.4"},    // made anew as the BBS names it
        {stem, "YLLIX3.ASW", "c/RG/miscyllix3.asw"},
        {stem, "YLLIX4.ASW", "c/RG/MISCYLLIX4.ASW"},
    };
    for (const Name& n : names) {
        CountedString full;
        ASSERT_TRUE(HostFileName(n.directory, n.name, full)) << n.name;
        EXPECT_EQ(full.View(), t / n.full) << n.name;
    }
    CountedString full;
    EXPECT_FALSE(HostFileName(ResolveDirectory(t.map, Text("E:\\")), "YLLIX1.ASW", full));
}

}  // namespace
