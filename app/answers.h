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

// Reads the answer file one block at a time, so that a file of any size needs no more room than
// one block's lines.
struct AnswerReader {
    CountedString name;  // the answer file's name on the host
    TextFile file;
    CountedString nextFirst;  // the line that starts the next block
    bool started = false;     // the first block has been read
    bool more = false;        // a next block starts at nextFirst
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
// AnswerDirectory + "YLLIX" + word + ".ASW". False where the word holds a character that no DOS or
// Windows name may hold (a path separator, ':', '*', '?', '"', '<', '>', '|', a control
// character), or where the whole name would not fit: such a name is never used.
bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name);
Ending OpenAnswers(Console& console, const HostDirectory& answerDirectory, std::string_view word,
                   AnswerReader& reader);
// The next block, whatever it holds; call while reader.more, or before the first block.
Ending ReadAnswerBlock(AnswerReader& reader, AnswerBlock& block);
// The next block that holds an answer; found is false when none is left. The file is closed when
// its end is reached.
Ending NextAnswers(AnswerReader& reader, Answers& answers, bool& found);
// Empties the answer file, but only while its name still refers to the file that was read, as it
// was read: a file that the BBS has put in its place since then is left as it is.
Ending ResetAnswerFile(const AnswerReader& reader);
