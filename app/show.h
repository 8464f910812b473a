// yellix-show: what the users on a node will be shown, read from its message file the way the
// BBS reads it. On a terminal the "|nn" colour codes are drawn in colour and "%LF" is a line
// break; into a pipe or a file the same text comes as plain lines, or as stored with --raw.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/console.h"
#include "support/fileio.h"

struct ShowResult {
    IoErrorCode failure = kIoOk;  // the failure to open or read, if any
    std::uint32_t entries = 0;    // whole entries shown
    bool damaged = false;         // the last entry runs past the end of the file
    std::uint32_t damagedAt = 0;  // byte offset of that entry's length byte
    std::uint32_t claimed = 0;    // the characters it claims
    std::uint32_t present = 0;    // the characters that follow it
};

// Where the viewer shows what it reads: drawn on the console, or gathered as plain text.
struct Viewer {
    Console* console = nullptr;  // drawing in colour; when null, plain text into text
    std::string text;
    bool raw = false;    // plain text: each entry exactly as stored
    bool cp437 = false;  // plain text: glyphs as code page 437 bytes rather than UTF-8
};

ShowResult ShowMessageFile(Viewer& viewer, const CountedString& name);
// One line of the viewer's own, in one colour on the console.
void SayLine(Viewer& viewer, std::uint8_t colour, std::initializer_list<std::string_view> pieces);
// The entry as plain text: the colour codes taken out, the BBS's line codes as line ends, the bell
// dropped, each glyph in UTF-8 or as its code page 437 byte (control characters then as '?').
std::string PlainEntry(const CountedString& entry, bool cp437);
