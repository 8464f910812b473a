#include "app/tool_options.h"

#include <string>

#include "app/broadcast.h"
#include "support/process.h"

bool Say(std::string_view text) { return WriteStandardOutput(text.data(), text.size()); }

std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program, std::string_view help) {
    if (argc != 2) return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--help") {
        Say(help);
    } else if (option == "--version") {
        Say(std::string(program) + " " + std::string(kVersion) + "\n");
    } else {
        return std::nullopt;
    }
    return 0;
}
