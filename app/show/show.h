// yellix-show: what the users on a node will be shown, read from its message file the way the
// BBS reads it. On a terminal the colour codes ("|nn", and the BBS's own "^0" to "^9") are drawn
// in colour and "%LF" is a line break, from where the cursor stands, as any listing; into a pipe
// or a file the same text comes as plain lines, or as stored with --raw. Following a file, it
// shows each entry as it arrives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/console.h"
#include "support/fileio.h"
#include "support/listing.h"

struct ShowResult {
    IoErrorCode failure = kIoOk;  // the failure to open or read, if any
    std::uint64_t entries = 0;    // whole entries shown
    bool damaged = false;         // the last entry runs past the end of the file
    std::uint64_t damagedAt = 0;  // byte offset of that entry's length byte
    std::uint32_t claimed = 0;    // the characters it claims
    std::uint32_t present = 0;    // the characters that follow it
};

// Where the viewer shows what it reads: drawn on the terminal, or gathered as plain text.
struct Viewer {
    Listing* listing = nullptr;  // drawing in colour; when null, plain text into text
    std::string text;
    bool raw = false;       // plain text: each entry exactly as stored
    bool rawNamed = false;  // raw onto a terminal: its control bytes and those above 0x7E by name
    bool cp437 = false;     // plain text: glyphs as code page 437 bytes rather than UTF-8
    bool closed = false;    // standard output takes nothing more
    std::string named;      // the file whose name was shown last, so that its entries need no new one
};

// A message file as the viewer knows it between two looks, the way the BBS keeps its own node's
// file: which file stood at the name, and the offset up to which it has been read.
struct FollowedFile {
    CountedString name;
    bool present = false;       // the name held a file at the last look
    bool seen = false;          // it has held one at some look
    FileIdentity identity;      // that file (its volume and number, its size and times then)
    std::uint64_t offset = 0;   // where the next entry's length byte is
    std::uint64_t entries = 0;  // entries of that file shown so far
    // A digest of the bytes before the offset, as they were shown: a file made again under the
    // same number holds other bytes there.
    std::uint64_t digest = 0;
};

// Lists the file from its start, and leaves it as followed from where the listing stopped: after
// the last whole entry.
ShowResult ShowMessageFile(Viewer& viewer, FollowedFile& file);
// Looks at the file once more and shows the whole entries that arrived since. When the name now
// holds another file (the BBS deletes a node's file before each call and a new one is created)
// or a shorter one, that file is read from its start. Says so when the file has gone.
void ShowNewEntries(Viewer& viewer, FollowedFile& file);
// After the listing: looks at the files every few tenths of a second and shows what arrives,
// until a request to end comes (Ctrl-C) or standard output takes nothing more.
void FollowMessageFiles(Viewer& viewer, std::vector<FollowedFile>& files);
// Hands what the viewer holds to standard output; false once it takes nothing more.
bool Deliver(Viewer& viewer);

// One line of the viewer's own, in one colour on the terminal.
void SayLine(Viewer& viewer, std::uint8_t colour, std::initializer_list<std::string_view> pieces);

// The attribute of each of the BBS's caret codes "^0" to "^9" for a caller with the default colour
// scheme (the one the BBS writes when its scheme file is missing).
inline constexpr TextAttribute kCaretColours[10] = {15, 3, 13, 11, 9, 14, 31, 12, 140, 10};

// A piece of an entry in one attribute, or a line end.
struct ShownRun {
    TextAttribute attribute = 7;
    std::string text;      // code page 437 glyphs, every byte one
    bool lineEnd = false;  // a line end, and no text
};
// The entry as the node's print loop shows it, in light grey at first: "|00" to "|15" set the
// foreground (and end blinking) and keep the background, "|16" to "|23" set the background and keep
// the rest, any other two digits behind a bar are taken out with no effect, a bar without two digits
// shows as it stands; "^0" to "^9" set the whole attribute of the default colour scheme; "%LF" ends
// the line, and so do CR LF and LF (the BBS's own messages hold them); a tab shows as five blanks;
// the bell is left to the nodes. Every other byte is a glyph: a CR alone or a BS overwrites nothing.
std::vector<ShownRun> EntryRuns(const CountedString& entry);
// The entry as plain text, as EntryRuns shows it: each glyph in UTF-8 or as its code page 437 byte
// (control characters and the bytes 0x7F to 0x9F then as '?').
std::string PlainEntry(const CountedString& entry, bool cp437);
