// yellix-check WORD: what "yellix WORD" would read here and what it would do, told in plain text,
// without changing any file. For a sysop setting the door up, before a user ever meets it.
#pragma once

#include <string>
#include <string_view>

struct CheckReport {
    std::string text;
    bool delivers = false;  // a run would send at least one line to at least one node
};

// colour: warnings and the verdict may be marked with ANSI colours.
CheckReport CheckSetUp(std::string_view word, bool colour);
