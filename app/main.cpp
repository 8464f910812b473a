// yellix WORD: broadcasts the answers in the answer file "YLLIX" WORD ".ASW" to every occupied
// node of the BBS, then empties the answer file.
#include "app/run.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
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
