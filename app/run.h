// The run from its start to its end: the command line, the banners, and the broadcast steps in
// their fixed order. Every step hands its ending back; only the entry point ends the process.
#pragma once

#include <string_view>

#include "app/answers.h"
#include "bbs/config.h"
#include "bbs/nodes.h"
#include "support/console.h"
#include "support/fileio.h"

struct RunState {
    Console console;
    OpenMode FileShareMode = kReadWriteDenyNone;
    CountedString ConfiguredPhrase;
    BbsConfigRecord BbsConfig;
    NodeTable nodeTable;
    TextFile answerFile;
    Answers answers;
    CountedString BroadcastMessage;
};

// The words of the command line behind the program's name: runs of characters above 0x20.
struct CommandWords {
    int count = 0;
    std::string_view first;  // empty when there is none
};

CommandWords CountCommandWords(int argc, const char* const* argv);

// Needs the console set up; gives how the run ends.
Ending RunProgram(RunState& state, const CommandWords& words);
Ending RunBroadcast(RunState& state, std::string_view word);
