// The answer file that the BBS leaves in its answer directory, named after the command-line word.
#pragma once

#include <string_view>

#include "app/ending.h"
#include "support/console.h"

struct Answers {
    CountedString SenderText;   // line 1 from its 7th character on
    CountedString MessageText;  // line 4 from its 8th character on
};

// AnswerDirectory + "YLLIX" + word + ".ASW". False where the word could make the name leave the
// answer directory, or where the whole name would not fit: such a name is never used.
bool AnswerFileName(const CountedString& answerDirectory, std::string_view word, CountedString& name);
Ending ReadAnswers(Console& console, const CountedString& answerDirectory, std::string_view word,
                   Answers& answers);
Ending ResetAnswerFile(const CountedString& answerDirectory, std::string_view word);
