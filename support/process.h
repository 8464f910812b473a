// The process around a run: what the system is told before the first step, and the one way out
// to standard error. Only the entry points end the process.
#pragma once

// Every signal decision of the process: those that would stop or end the run mid-way are turned
// into failures that the steps see.
void PrepareProcess();
// Writes the bytes to standard error in one write; a failure changes nothing about the ending.
void WriteStandardError(const char* text, int length);
