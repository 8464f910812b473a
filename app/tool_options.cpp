#include "app/tool_options.h"

#include "app/door/broadcast.h"
#include "support/fileio.h"
#include "support/process.h"

bool Say(std::string_view text) { return WriteStandardOutput(text.data(), text.size()); }

std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program, std::string_view help) {
    if (argc != 2) return std::nullopt;
    const std::string_view option = argv[1];
    // Where DOS paths are the system's own (DOS, Windows), /? and -? are how its users ask.
    const bool dosHelp = (option == "/?" || option == "-?") && OpensDosPaths();
    if (option == "--help" || dosHelp) {
        Say(help);
    } else if (option == "--version") {
        // One write, and no heap: the door answers this too.
        char line[64];
        std::size_t length = 0;
        for (const std::string_view part : {program, std::string_view(" "), kVersion, std::string_view("\n")}) {
            const std::size_t room = sizeof line - length;
            const std::size_t n = part.size() < room ? part.size() : room;
            part.copy(line + length, n);
            length += n;
        }
        Say(std::string_view(line, length));
    } else {
        return std::nullopt;
    }
    return 0;
}
