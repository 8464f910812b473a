// The options every sysop tool of the project answers as GNU tools do: --help and --version.
#pragma once

#include <optional>
#include <string_view>

// When the command line is exactly "--help" (on DOS and Windows also "/?" or "-?") or "--version",
// writes the help text or the program's name and version to standard output and gives the status
// to end with.
std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program, std::string_view help);
// Writes the text to standard output; false once standard output takes nothing more.
bool Say(std::string_view text);
