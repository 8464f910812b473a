// yellix WORD: broadcasts the answers in the answer file "YLLIX" WORD ".ASW" to every occupied
// node of the BBS, then empties the answer file.
#include "app/door/run.h"
#include "app/tool_options.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
    // Before the console is set up: these answers touch neither the screen nor any file. No word
    // can be mistaken for them, since a DOS file name holds at most 8 characters before its dot.
    if (const auto status = AnswerStandardOption(
            argc, argv, "yellix",
            // Lines of at most 79 characters: a DOS screen has 80 columns.
            "usage: yellix WORD\n"
            "Started by the BBS in its main directory (the one holding RENEGADE.DAT and\n"
            "yellix.cfg): reads the answer file YLLIX<WORD>.ASW in the BBS's answer\n"
            "directory, appends one broadcast line per answer to the message file of every\n"
            "occupied node, and empties the answer file. Draws its banner on the terminal,\n"
            "never on a pipe or a file. yellix-check WORD tells what a run would do here,\n"
            "changing nothing (for a DOS emulator's BBS, on its host, with a \"drive\" line).\n"
            "Exit status: 0 after a broadcast and every ending it handles itself; after a\n"
            "\"Runtime error\" report on standard error, the failure's code.\n")) {
        return *status;
    }
    static RunState state;
    Console console;
    InitConsole(console, SystemTerminal());
    const Ending ending = RunProgram(console, state, CountCommandWords(argc, argv));
    // The screen is complete before the report follows it.
    FlushConsole(console);
    if (ending.kind == Ending::Kind::Interrupted) EndAsRequested(ending.status);
    if (ending.kind == Ending::Kind::Report) {
        const RuntimeErrorReport report = FormatRuntimeError(ending.status, ending.site);
        WriteStandardError(report.text, report.length);
    }
    return ending.status;
}
