// The process around a run: what the system is told before the first step, requests to end it,
// and the one way out to standard error. Only the entry points end the process.
#pragma once

#include <cstddef>
#include <cstdint>

// Before anything else: standard input, output and error are open (on the null device where they
// were closed), so that no file the run opens can take their place; and every signal decision is
// made. Requests to end the process (a hang-up, a termination, an interrupt or quit key) are held
// back, so that file work once begun is finished; the run asks for them at its checkpoints. One
// that the caller set to be ignored stays ignored: it is no request.
void PrepareProcess();
// For a tool that changes no file, so that nothing needs finishing: from now on a request to end
// ends the process at once, as it ends any program (one held back so far too).
void EndAtOnceWhenAsked();
// The request held back so far, 0 when there is none.
int TerminationRequested();
// Ends the process as the request asked, once the run has decided to honour it.
[[noreturn]] void EndAsRequested(int request);
// Waits at least this long, as between two tries of a lock.
void PauseBriefly(std::uint32_t milliseconds);
// A clock that only goes forward, whatever is done to the time of day, in milliseconds from some
// fixed moment.
std::uint64_t MonotonicMilliseconds();
// Writes the bytes to standard error in one write; a failure changes nothing about the ending.
void WriteStandardError(const char* text, int length);
// Standard output, for the programs whose output is text for a reader or a pipe; false once it
// takes nothing more (a pipe whose reader is gone).
bool WriteStandardOutput(const char* text, std::size_t length);
bool StandardOutputIsTerminal();
// A terminal that understands ANSI colours is on standard output.
bool StandardOutputTakesColour();
