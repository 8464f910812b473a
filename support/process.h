// The start and the end of the process: the one place that hands an ending to the system.
#pragma once

#include "support/fileio.h"

// Signals that would end the run mid-way are turned into failures that the steps see.
void PrepareProcess();
// Writes the fatal report, if the ending carries one, to standard error in one write, and gives
// the exit status for the entry point to return.
int FinishProcess(const Ending& ending);
