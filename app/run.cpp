#include "app/run.h"

#include "app/broadcast.h"

namespace {

constexpr std::string_view kGamma = "\xE2";
constexpr std::string_view kCredit = "a broadcast door for Renegade sysops";

CountedString UsageBanner() {
    return Join({"|08 %% |15Yellix/2  1.6", kGamma, "|11 os/2 |07", kCredit, " |08%%"});
}

CountedString RunBanner() {
    return Join({"|08 %% |15Yellix/2  v1.6", kGamma, "|11 os/2     |07", kCredit, " |08%%"});
}

CountedString RuleLine() {
    CountedString rule;
    for (int i = 0; i < 71; ++i) rule.text[i] = '\xC4';
    rule.length = 71;
    Append(rule, "|07");
    return rule;
}

void WriteLine(Console& console, const CountedString& text) {
    WriteColoured(console, text);
    EndLine(console);
}

bool Separates(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

CommandWords CountCommandWords(int argc, const char* const* argv) {
    // The system hands the line over already split; a word never runs across two arguments.
    CommandWords words;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg(argv[a]);
        std::size_t i = 0;
        while (i < arg.size()) {
            while (i < arg.size() && Separates(arg[i])) ++i;
            if (i == arg.size()) break;
            const std::size_t start = i;
            while (i < arg.size() && !Separates(arg[i])) ++i;
            if (words.count++ == 0) words.first = Slice(arg, start, i - start);
        }
    }
    return words;
}

Ending RunProgram(RunState& state, const CommandWords& words) {
    state.FileShareMode = kReadWriteDenyNone;
    Console& console = state.console;
    if (words.count != 1) {
        ClearScreen(console);
        WriteLine(console, UsageBanner());
        WriteLine(console, RuleLine());
        WriteLine(console, Text("|13Doh not the right parameters"));
        WriteLine(console, Text("|15Please read the DOCS."));
        return PlainEnd();
    }
    ClearScreen(console);
    if (Ending e = ReadSettings(state.ConfiguredPhrase)) return e;
    EndLine(console);
    WriteLine(console, RunBanner());
    WriteLine(console, RuleLine());
    if (Ending e = RunBroadcast(state, words.first)) return e;
    return PlainEnd();
}

Ending RunBroadcast(RunState& state, std::string_view word) {
    Console& console = state.console;
    if (Ending e = ReadBbsConfig(console, state.FileShareMode, state.BbsConfig)) return e;
    const CountedString answerDirectory = AnswerDirectory(state.BbsConfig);
    const CountedString nodeDirectory = NodeDirectory(state.BbsConfig);
    if (Ending e = OpenNodeTable(nodeDirectory, state.FileShareMode, state.nodeTable)) return e;
    if (Ending e = ReadAnswers(console, answerDirectory, word, state.answerFile, state.answers)) {
        return e;
    }
    ComposeBroadcast(console, state.answers.SenderText, state.ConfiguredPhrase,
                     state.answers.MessageText, state.BroadcastMessage);
    if (Ending e = DeliverToOccupiedNodes(console, nodeDirectory, state.FileShareMode,
                                          state.nodeTable, state.BroadcastMessage)) {
        return e;
    }
    return ResetAnswerFile(answerDirectory, word, state.answerFile);
}
