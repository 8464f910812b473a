// The BBS's stored paths on the host. A BBS in a DOS emulator stores DOS paths ("C:\RG\MISC\"),
// which mean something only once the sysop ties each drive letter to a host directory. Without
// such a tie every path is used exactly as stored.
#pragma once

#include "support/fileio.h"

struct DriveMapping {
    char letter = 0;     // upper case
    CountedString root;  // the host directory the drive stands for, without a trailing '/'
};

// The drives a map can hold: every letter; none in a build that opens DOS paths itself (DOS,
// where a drive stands for nothing else and memory is scarce).
#ifdef YELLIX_DRIVE_MAPPINGS
inline constexpr int kMaxDriveMappings = YELLIX_DRIVE_MAPPINGS;
#else
inline constexpr int kMaxDriveMappings = 26;
#endif

struct DriveMap {
    DriveMapping drives[kMaxDriveMappings > 0 ? kMaxDriveMappings : 1];
    int count = 0;
};

// Ties the drive to the directory; a later tie of the same drive replaces an earlier one. False
// where the letter is no drive letter, the directory is empty or the map holds no more drives.
bool MapDrive(DriveMap& map, char letter, std::string_view root);

// The drive part of a stored DOS path: "C:", "\", "C:\" or nothing.
struct DrivePart {
    char letter = 0;         // the drive letter, upper case; 0 where the path names no drive
    bool rooted = false;     // the rest starts at the drive's root ('\' or '/')
    std::size_t restAt = 0;  // where the rest starts: after the letter and its ':', at the separator
};
DrivePart DrivePartOf(std::string_view path);
// The drive's mapping, or none.
const DriveMapping* MappingOf(const DriveMap& map, char letter);

// A stored directory as the host knows it.
struct HostDirectory {
    CountedString path;     // a prefix to join file names to
    bool mapped = false;    // reached through a drive mapping: names are matched as DOS does
    bool resolved = true;   // false where a mapping cannot reach it: nothing in it can be opened
    // In a mapped directory, the part of the stored path after its last separator: DOS puts file
    // names straight behind it, so it is the start of every name in the directory at path.
    CountedString stem;
};

// With drive mappings, a stored path is resolved as DOS resolves it: a path with a drive letter on
// that drive (one not mapped cannot be reached), a rooted path without one on the current drive
// (the mapped drive whose root holds the current directory; with none it cannot be reached), any
// other path from the current directory. "." and ".." are taken out, never climbing above the
// drive's root (off every mapped drive, a ".." above the current directory cannot be reached);
// '\' separates as '/' does, and each directory is found on the host as written or, failing that, ignoring letter
// case. No host name made here holds a '\' or a ':'. Without mappings, every path stays as stored.
HostDirectory ResolveDirectory(const DriveMap& map, const CountedString& stored);

// The full name of a file in the directory: the directory and the name as written; in a mapped
// directory, the entry that matches the name ignoring case where one exists (an entry of exactly
// that name first), so that a file created anew is named as the BBS names it. False where it
// cannot be reached or does not fit.
bool HostFileName(const HostDirectory& directory, std::string_view name, CountedString& full);
