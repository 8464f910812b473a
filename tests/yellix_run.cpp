/*
 * Builds a small BBS directory for a test, runs the program there under a pseudo-terminal and
 * replays the bytes it wrote into a screen model. The remaining helpers compare message files,
 * format the expected fatal report and find a call's position in a fault log.
 */
#include "tests/yellix_run.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

BbsTree::BbsTree() {
    Write("RENEGADE.DAT", ConfigRecord("ans/", "node/"));
    Write("yellix.cfg", "says\r\nsecond line\r\n");
    MakeDir("ans");
    MakeDir("node");
}

YellixRun::YellixRun(const std::string& directory, const std::vector<std::string>& words,
                     RunOptions options)
    : screen(options.rows, options.columns) {
    options.directory = directory;
    std::vector<std::string> arguments = options.launcher;
    // Launcher words come first, so a wrapper command receives the program and its arguments as
    // its own.
    arguments.push_back(options.program.empty() ? YELLIX_PATH : options.program);
    arguments.insert(arguments.end(), words.begin(), words.end());
    run = RunUnderPty(arguments, options);
    screen.Feed(run.terminalBytes);
}

int NodesHolding(const TempDir& bbs, int nodes, const std::string& bytes) {
    int holding = 0;
    for (int n = 1; n <= nodes; ++n) {
        const std::string name = "node/MESSAGE." + std::to_string(n);
        // The existence test short-circuits, so a missing file counts as 0 without being read.
        holding += bbs.Exists(name) && ReadFile(bbs / name) == bytes ? 1 : 0;
    }
    return holding;
}

std::string Report(int code, CheckSite site) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %d at %08X TID=1.\r\n", code, static_cast<unsigned>(site));
    return text;
}

YellixRun FaultsRun(const std::string& directory, const std::vector<std::pair<std::string, std::string>>& variables) {
    RunOptions options;
    options.program = YELLIX_FAULTS_PATH;
    options.inChild = [variables] {
        // Set before the loop, so an entry in variables can override it.
        setenv("YELLIX_FAULT", "0", 1);
        for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    };
    return YellixRun(directory, {"1"}, options);
}

std::size_t CallNumber(const std::string& log, const std::string& call) {
    std::istringstream lines(log);
    std::string line;
    for (std::size_t n = 0; std::getline(lines, line);) {
        if (line.rfind("call ", 0) != 0) continue;
        ++n;
        // The match must end at a space or the line's end: "write a 1" must not match "call write
        // a 12".
        if (line.substr(5, call.size()) == call && (line.size() == 5 + call.size() || line[5 + call.size()] == ' ')) {
            return n;
        }
    }
    return 0;
}
