// yellix WORD: broadcasts the answers in the answer file "YLLIX" WORD ".ASW" to every occupied
// node of the BBS, then empties the answer file.
#include "app/run.h"
#include "app/tool_options.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
    // Before the console is set up: these answers touch neither the screen nor any file. No word
    // can be mistaken for them, since a DOS file name holds at most 8 characters before its dot.
    if (const auto status = AnswerStandardOption(
            argc, argv, "yellix",
            "usage: yellix WORD\n"
            "Started by the BBS in its main directory (the one holding RENEGADE.DAT and yellix.cfg):\n"
            "reads the answer file YLLIX<WORD>.ASW in the BBS's answer directory, appends one broadcast\n"
            "line per answer to the message file of every occupied node, and empties the answer file.\n"
            "Draws its banner on the terminal, never on a pipe or a file. yellix-check WORD tells what\n"
            "a run would do here, changing nothing.\n"
            "Exit status: 0 after a broadcast and every ending it handles itself; after a \"Runtime\n"
            "error\" report on standard error, the failure's code.\n")) {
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
