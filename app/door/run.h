// The run from its start to its end: the command line, the banners, the broadcast steps in their
// fixed order, and every text the run shows. Every step hands its ending back; only the entry
// point ends the process.
#pragma once

#include <string_view>

#include "app/door/answers.h"
#include "app/door/ending.h"
#include "bbs/config.h"
#include "bbs/nodes.h"
#include "support/console.h"

// What the run keeps from one step to the next, from start to exit.
struct RunState {
    OpenMode fileShareMode = 0;  // read-write, deny-none from the start of the run on
    CountedString configuredPhrase;
    DriveMap drives;  // the DOS drives, when the BBS runs in an emulator
    BbsConfigRecord bbsConfig;
    NodeTable nodeTableFile;  // stays open until the process ends
    AnswerReader answerFile;
    Answers answer;  // of the block being sent
    CountedString broadcastMessage;
    EntryBatch batch;     // the lines not yet sent, in their order
    SentMemory sent;      // what this run and the last one sent of the answer file
    NodeSet passedOver;  // nodes whose message file could be neither opened nor created
};

// The words of the command line behind the program's name: runs of characters above 0x20.
struct CommandWords {
    int count = 0;
    std::string_view first;  // empty when there is none
};

CommandWords CountCommandWords(int argc, const char* const* argv);

// Needs the console set up; gives how the run ends.
Ending RunProgram(Console& console, RunState& state, const CommandWords& words);
Ending RunBroadcast(Console& console, RunState& state, std::string_view word);
