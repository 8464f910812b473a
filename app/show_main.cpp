// yellix-show FILE...: lists the entries of node message files as the nodes will see them, and
// says plainly when a file is damaged instead of guessing at the rest.
#include "app/show.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
    Console console;
    InitConsole(console, SystemTerminal());
    // The console draws on a screen of its own, from the top; what stood there gives way.
    ClearScreen(console);
    if (argc < 2) {
        SayLine(console, 15, {"usage: yellix-show MESSAGE-FILE..."});
        FlushConsole(console);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const CountedString name = Text(argv[i]);
        const ShowResult shown = ShowMessageFile(console, name);
        if (shown.damaged) {
            SayLine(console, 12, {"damaged: the entry at byte ", DecimalText(shown.damagedAt).View(),
                                  " claims ", DecimalText(shown.claimed).View(), " characters, only ",
                                  DecimalText(shown.present).View(), " follow"});
            status = status == 0 ? 1 : status;
        } else if (shown.failure != kIoOk) {
            SayLine(console, 12, {"cannot read ", name.View(), " (error ", DecimalText(shown.failure).View(), ")"});
            status = 2;
        } else if (shown.entries == 0) {
            SayLine(console, 8, {"no entries"});
        }
    }
    // Whatever follows on the terminal shows in light grey again, not in an entry's last colour.
    SetTextColour(console, 7);
    WritePlain(console, CountedString{});
    FlushConsole(console);
    return status;
}
