// The answer file that the BBS leaves in its answer directory, named after the command-line word.
// The BBS keeps one block in it for each user who answered, oldest first: "User: " and the name,
// "Date: " and the time, an empty line, then the form's lines, the question's first.
#pragma once

#include <string_view>

#include "app/ending.h"
#include "bbs/dos_paths.h"
#include "support/console.h"

struct Answers {
    CountedString SenderText;   // the block's line 1 from its 7th character on
    CountedString MessageText;  // the block's line 4 from its 8th character on
};

// The answer file is read only to be reset, so every open of it refuses a link at its name: a link
// is an answer file that cannot be opened, and what it names is neither sent nor emptied.
// Reads the answer file one block at a time, so that a file of any size needs no more room than
// one block's lines. Between two blocks the file is closed (where an open file cannot be deleted,
// the BBS must be able to replace it while a line is delivered) and opened again where it stopped.
struct AnswerReader {
    CountedString name;  // the answer file's name on the host
    TextFile file;
    FileIdentity identity;    // the file as the first open found it
    std::uint64_t resumeAt = 0;  // where reading goes on once the file is opened again
    CountedString nextFirst;  // the line that starts the next block
    bool started = false;     // the first block has been read
    bool more = false;        // a next block starts at nextFirst
    bool replaced = false;    // the file read is no longer at its name: nothing more is read or reset
};

// One block's lines as the run reads them.
struct AnswerBlock {
    CountedString first;   // line 1
    CountedString fourth;  // line 4, empty where the block has none
    int lines = 0;         // how many lines the block has
};

// An empty fourth line is a form that was never answered: nothing to send.
bool HoldsAnswer(const AnswerBlock& block);
Answers AnswersOf(const AnswerBlock& block);

// Whether the word holds no character that a DOS or Windows name cannot hold: a path separator,
// ':', '*', '?', '"', '<', '>', '|', a control character. Checked on every build.
bool WordFitsAName(std::string_view word);
// AnswerDirectory + "YLLIX" + word + ".ASW". False where the word does not fit a name (above), or
// where the whole name would not fit: such a name is never used.
bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name);
Ending OpenAnswers(Console& console, const HostDirectory& answerDirectory, std::string_view word,
                   AnswerReader& reader);
// The next block, whatever it holds; call while reader.more, or before the first block.
Ending ReadAnswerBlock(AnswerReader& reader, AnswerBlock& block);
// The next block that holds an answer; found is false when none is left. The file is closed when
// this returns; the next call opens it again, and stops (found false, replaced true) where the
// name no longer refers to the file that was read.
Ending NextAnswers(AnswerReader& reader, Answers& answers, bool& found);
// Empties the answer file, but only while its name still refers to the file that was read, as it
// was read: a file that the BBS has put in its place since then is left as it is. A file that
// cannot be written in place is erased and created again empty. Where the file is gone, the BBS
// may be about to rename its new one onto the name (it deletes first), which a system that refuses
// to rename onto an existing name would then refuse: the reset waits for that rename to land and
// creates the file empty only where the name is still free.
Ending ResetAnswerFile(const AnswerReader& reader);
// How long the reset gives the BBS's rename to land, at least.
inline constexpr std::uint32_t kRenameGraceMs = 1000;
