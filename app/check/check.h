// yellix-check WORD: what "yellix WORD" would read here and what it would do, told in plain text,
// without changing any file. For a sysop setting the door up, before a user ever meets it.
//
// The verdict is the run's own: the check takes the run's steps (the same functions, in the same
// order) with a console that draws into memory and the file layer in its mode that changes
// nothing, and reads off what the run would have appended, created and emptied.
#pragma once

#include <string>
#include <string_view>

struct CheckReport {
    std::string text;
    // A run here, now, would deliver every block that holds an answer to every occupied node (at
    // least one line to at least one node) and empty the answer file.
    bool delivers = false;
    // The BBS's form for the word makes the block's fourth line a question behind a 7-character
    // prompt, so that what is sent is the users' answers.
    bool formAnswers = false;
};

// colour: warnings and the verdict may be marked with ANSI colours. directory: how the current
// directory is named in the report's first line.
CheckReport CheckSetUp(std::string_view word, bool colour, std::string_view directory);
