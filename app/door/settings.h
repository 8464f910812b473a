// The program's own settings in "yellix.cfg", in the directory the door is started in: the phrase
// on the first line and, on the lines after it, where the drives of a DOS emulator are:
//     drive C: /home/bbs/dos/c
// A line ends at CR LF, at LF alone or at CR alone, whatever editor wrote the file.
#pragma once

#include "app/door/ending.h"
#include "bbs/dos_paths.h"

// Reads a "drive" line into the map; false for a line that is none. Lines that are not drive
// lines are left to the sysop's notes.
bool ReadDriveLine(std::string_view line, DriveMap& drives);
Ending ReadSettings(CountedString& phrase, DriveMap& drives);
