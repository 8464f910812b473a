// yellix-check WORD: tells what "yellix WORD" would do in this directory, and changes nothing.
// Status 0 when a run would deliver every answer (or, with none waiting, a user's next one) and the
// form asks for one, 1 when not, 2 for a wrong command line.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/check/check.h"
#include "app/tool_options.h"
#include "support/process.h"

int main(int argc, char** argv) {
    PrepareProcess();
    if (const auto status = AnswerStandardOption(
            argc, argv, "yellix-check",
            "usage: yellix-check WORD\n"
            "Reads, in the current directory, what \"yellix WORD\" would read: yellix.cfg, RENEGADE.DAT,\n"
            "the node table, the message files and the answer file YLLIX<WORD>.ASW; tells what it found\n"
            "and what a run would do, and changes nothing.\n"
            "It takes the run's own steps, with every change to a file left out.\n"
            "Exit status: 0 when a run would deliver every answer to every occupied node and empty the\n"
            "answer file (with an empty answer file: would do so once a user answers), and the form's first\n"
            "line is a question with a 7-character prompt; 1 otherwise; 2 for a wrong command line.\n")) {
        return *status;
    }
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc != 2 || first.empty() || first.front() == '-') {
        const std::string_view usage = "usage: yellix-check WORD (yellix-check --help tells more)\n";
        WriteStandardError(usage.data(), static_cast<int>(usage.size()));
        return 2;
    }
    // The check changes no file: a Ctrl-C or a termination may end it wherever it is.
    EndAtOnceWhenAsked();
    std::error_code failed;
    const std::string directory = std::filesystem::current_path(failed).string();
    const CheckReport report = CheckSetUp(first, StandardOutputTakesColour(), failed ? "." : directory);
    Say(report.text);
    return report.delivers && report.formAnswers ? 0 : 1;
}
