// yellix WORD: broadcasts the answers in the answer file "YLLIX" WORD ".ASW" to every occupied
// node of the BBS, then empties the answer file.
#include "app/run.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
    static RunState state;
    InitConsole(state.console, SystemTerminal());
    const Ending ending = RunProgram(state, CountCommandWords(argc, argv));
    FlushConsole(state.console);
    return FinishProcess(ending);
}
