// The word names the answer file on every build: a character that no DOS or Windows name may
// hold never reaches a name.
#include <gtest/gtest.h>

#include <string>

#include "app/door/answers.h"

namespace {

TEST(AnswerWord, CharactersNoDosOrWindowsNameHoldsAreRefused) {
    HostDirectory answers;
    answers.path = Text("ans/");
    for (const std::string word : {"1", "ABC", "a.b", "x-y_z", "~1", "\x7f", "\xe9"}) {
        CountedString name;
        ASSERT_TRUE(AnswerFileName(answers, word, name)) << testing::PrintToString(word);
        EXPECT_EQ(name.View(), "ans/YLLIX" + word + ".ASW");
    }
    const std::string refused[] = {":x", "a*", "a?", "a|b", "a<b", "a>b", "a\"b", "a/b", "a\\b",
                                   "a\x01", "\x1f", std::string("a\0b", 3), "C:"};
    for (const std::string& word : refused) {
        CountedString name = Text("untouched");
        EXPECT_FALSE(AnswerFileName(answers, word, name)) << testing::PrintToString(word);
    }
}

}  // namespace
