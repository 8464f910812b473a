// The BBS's stored paths on the host. A BBS in a DOS emulator stores DOS paths ("C:\RG\MISC\"),
// which mean something only once the sysop ties each drive letter to a host directory. Without
// such a tie every path is used exactly as stored.
#pragma once

#include "support/fileio.h"

struct DriveMapping {
    char letter = 0;     // upper case
    CountedString root;  // the host directory the drive stands for, without a trailing '/'
};

struct DriveMap {
    DriveMapping drives[26];
    int count = 0;
};

// Ties the drive to the directory; a later tie of the same drive replaces an earlier one. False
// where the letter is no drive letter or the directory is empty.
bool MapDrive(DriveMap& map, char letter, std::string_view root);

// A stored directory as the host knows it.
struct HostDirectory {
    CountedString path;     // a prefix to join file names to
    bool mapped = false;    // reached through a drive mapping: names are matched as DOS does
    bool resolved = true;   // false where a mapping cannot reach it: nothing in it can be opened
};

// A path that starts with a mapped drive becomes the host path, '\' turned into '/', each
// directory found as written or, failing that, ignoring letter case. A path on an unmapped drive
// cannot be reached; any other path stays as stored.
HostDirectory ResolveDirectory(const DriveMap& map, const CountedString& stored);

// The full name of a file in the directory: the directory and the name as written; in a mapped
// directory, the entry that matches the name ignoring case where one exists, so that a file
// created anew is named as the BBS names it. False where it cannot be reached or does not fit.
bool HostFileName(const HostDirectory& directory, std::string_view name, CountedString& full);
