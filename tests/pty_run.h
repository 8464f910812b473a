// Runs the built program under a pseudo-terminal of its own and reads the screen back through
// libvterm, a real terminal emulator.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
    std::string terminalBytes;  // everything the program drew on its terminal
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;  // -1 when it did not exit normally
    int endedBySignal = 0;  // the signal that ended it, 0 when it exited
};

struct RunOptions {
    std::string directory;               // the current directory of the run
    int rows = 25;
    int columns = 80;
    bool controllingTerminal = true;     // false: the program runs with no terminal at all
    std::function<void()> inChild;       // runs in the child just before exec
    std::string program;                 // the program to run instead of the usual one
    std::vector<std::string> launcher;   // what starts the program, such as wine, with its arguments
    bool terminalOnStandardOutput = false;  // standard output is the terminal too (wine draws there)
    bool terminalOnStandardError = false;   // standard error is the terminal too
    // Called with everything drawn so far, each time more arrives while the program runs.
    std::function<void(const std::string& terminalBytes)> watch;
    // Called as watch is; what it gives back is typed on the terminal ("\x03" is Ctrl-C).
    std::function<std::string(const std::string& terminalBytes)> respond;
};

ProgramRun RunUnderPty(const std::vector<std::string>& arguments, const RunOptions& options);

// One step of a run driven by its screen: once the text has been drawn (after the step before
// acted), act, and type what it gives back.
struct ScreenStep {
    std::string awaited;
    std::function<std::string()> act;
};
// A respond hook that takes the steps in order; done counts the steps taken, for the test to
// see that the run got through all of them.
std::function<std::string(const std::string& terminalBytes)> InSteps(std::vector<ScreenStep> steps, int& done);

struct ScreenCell {
    char32_t ch = 0;  // 0 for a cell that was erased, never written
    int fg = -1;      // ANSI palette index, -1 for the default colour
    int bg = -1;
    bool blink = false;
};

class Screen {
public:
    Screen(int rows = 25, int columns = 80);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Feed(const std::string& bytes);
    ScreenCell Cell(int row, int column) const;
    // The row as UTF-8 text, erased cells as spaces, trailing spaces dropped.
    std::string Row(int row) const;
    int CursorRow() const;
    int CursorColumn() const;
    // The pen's foreground as an ANSI palette index: the colour of text that follows.
    int PenForeground() const;
    int bells = 0;

private:
    struct Impl;
    Impl* impl_;
    int rows_;
    int columns_;
};

// The ANSI palette index under which libvterm reports a PC colour.
int AnsiIndex(int pcColour);
