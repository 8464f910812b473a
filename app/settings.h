// The program's own setting: the phrase on the first line of "yellix.cfg", in the directory the
// door is started in.
#pragma once

#include "app/ending.h"

Ending ReadSettings(CountedString& phrase);
