// yellix-show [--raw] FILE...: lists the entries of node message files as the nodes will see them,
// and says plainly when a file is damaged instead of guessing at the rest. On a terminal it draws
// in colour; into a pipe or a file it writes plain text.
#include <string_view>

#include "app/show.h"
#include "app/tool_options.h"
#include "support/cp437.h"
#include "support/process.h"

namespace {

constexpr std::string_view kUsage = "usage: yellix-show [--raw] MESSAGE-FILE...";

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    int first = 1;
    bool raw = false;
    if (const auto status = AnswerStandardOption(
            argc, argv, "yellix-show",
            std::string(kUsage) + "\n"
            "Lists the entries of each node message file (MESSAGE.<n>, or MSG<n>.TMP from release 1.19 on)\n"
            "as the node will show them. On a terminal the colour codes are drawn in colour; into a pipe or\n"
            "a file the entries come as plain text, colour codes taken out, or exactly as stored with --raw.\n"
            "Exit status: 0, 1 when a file is damaged, 2 when one cannot be read.\n")) {
        return *status;
    }
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (option == "--raw") {
        raw = true;
        first = 2;
    }
    Viewer viewer;
    Console console;
    const bool drawing = StandardOutputIsTerminal() && !raw;
    if (drawing) {
        InitConsole(console, SystemTerminal());
        // The console draws on a screen of its own, from the top; what stood there gives way.
        ClearScreen(console);
        viewer.console = &console;
    }
    viewer.raw = raw;
    viewer.cp437 = LocaleIsCp437();
    if (argc <= first) {
        if (drawing) {
            SayLine(viewer, 15, {kUsage});
            FlushConsole(console);
        } else {
            WriteStandardError(kUsage.data(), static_cast<int>(kUsage.size()));
            WriteStandardError("\n", 1);
        }
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const CountedString name = Text(argv[i]);
        const ShowResult shown = ShowMessageFile(viewer, name);
        if (shown.damaged) {
            SayLine(viewer, 12, {"damaged: the entry at byte ", DecimalText(shown.damagedAt).View(), " claims ",
                                 DecimalText(shown.claimed).View(), " characters, only ",
                                 DecimalText(shown.present).View(), " follow"});
            status = status == 0 ? 1 : status;
        } else if (shown.failure != kIoOk) {
            SayLine(viewer, 12, {"cannot read ", name.View(), " (error ", DecimalText(shown.failure).View(), ")"});
            status = 2;
        } else if (shown.entries == 0) {
            SayLine(viewer, 8, {"no entries"});
        }
        Say(viewer.text);
        viewer.text.clear();
    }
    if (drawing) {
        // Whatever follows on the terminal shows in light grey again, not in an entry's last colour.
        SetTextColour(console, 7);
        WritePlain(console, CountedString{});
        FlushConsole(console);
    }
    return status;
}
