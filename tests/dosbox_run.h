// Runs YELLIX.COM under DOSBox, headless, in a BBS tree that DOSBox has as drive C:, and reads back
// what a DOS machine shows of the run: the exit status (through a ladder of "if errorlevel" lines,
// as DOSBox's shell has no %errorlevel%), standard output, and the text screen with its attributes
// and cursor, written into a file by PROBE.COM right after the run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct DosScreen {
    int rows = 0;
    int columns = 0;
    int cursorRow = -1;
    int cursorColumn = -1;
    std::vector<std::uint8_t> cells;  // character and attribute of each cell, row by row

    std::uint8_t Char(int row, int column) const { return cells[2 * (row * columns + column)]; }
    std::uint8_t Attribute(int row, int column) const { return cells[2 * (row * columns + column) + 1]; }
    // The row's code page 437 bytes, trailing spaces dropped.
    std::string Row(int row) const;
};

struct DosRun {
    int exitStatus = -1;  // -1 where the batch file never saw the program come back
    std::string standardOutput;
    DosScreen screen;
};

// The DOS programs under test: YELLIX_DOS_COM names YELLIX.COM, PROBE.COM lies beside it. Empty
// when the variable is not set.
std::string DosProgram();

// Runs "YELLIX.COM tail" with C: standing for the host directory drive and the current directory
// C:\<directory>, as a BBS starts a door in its main directory. ctrlC: a Ctrl-C waits in the
// keyboard's buffer when the run starts.
DosRun RunUnderDosBox(const std::string& drive, const std::string& directory, const std::string& tail,
                      bool ctrlC = false);

// Runs "PROBE.COM words" under DOSBox in a directory of its own, drive D:; gives the file of that
// name that it wrote there (empty where it wrote none).
std::string RunProbeUnderDosBox(const std::string& words, const std::string& result);

// Runs the lines as a batch file under DOSBox, C: standing for the host directory drive, as a
// sysop types them at the DOS prompt.
void RunBatchUnderDosBox(const std::string& drive, const std::vector<std::string>& lines);

// DOSBox on a batch file of its own, for tests of several DOSBox nodes on one host directory:
// C: stands for drive, D: for own, a directory of this DOSBox alone that holds YELLIX.COM,
// PROBE.COM and RUN.BAT ("@echo off", then the lines given, in DOS's line ends). Runs until
// the batch file ends or seconds have passed; Wait waits for that.
struct DosBox {
    pid_t pid = -1;
};
DosBox StartDosBox(const std::string& drive, const std::string& own, const std::string& lines, int seconds = 60);
void Wait(DosBox& dosbox);
