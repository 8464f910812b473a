// Counted strings: joins kept to 255 characters, whole names or none, and the copy, delete and
// number texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/counted_string.h"

namespace {

// Copies the characters, so the result outlives a temporary CountedString passed in.
std::string S(const CountedString& s) { return std::string(s.View()); }

TEST(CountedStringText, JoinKeepsTheFirst255Characters) {
    const std::string a(250, 'a');
    // 250 and 7 characters make 257, so the last two, "gh", are dropped.
    EXPECT_EQ(S(Join({a, "bcdefgh"})), a + "bcdef");
    EXPECT_EQ(S(Join({std::string(255, 'x'), "more"})), std::string(255, 'x'));
    EXPECT_EQ(S(Text(std::string(300, 'y'))), std::string(255, 'y'));
}

TEST(CountedStringText, JoinWholeRefusesANameThatWouldBeCut) {
    CountedString name = Text("unchanged");
    // 250 and 5 characters fit exactly; the sixth character of "MSG.10" makes 256, which is
    // refused and leaves the target as it was.
    EXPECT_TRUE(JoinWhole(name, {std::string(250, 'd'), "MSG.1"}));
    EXPECT_EQ(name.length, 255);
    name = Text("unchanged");
    EXPECT_FALSE(JoinWhole(name, {std::string(250, 'd'), "MSG.10"}));
    EXPECT_EQ(S(name), "unchanged");
}

// Positions count from 1, and a start of 0 acts like 1. Position 8 lies just behind the seven
// characters and gives nothing, as does a negative count; a count past the end stops at the end.
TEST(CountedStringText, CopyAndDeleteFollowTheirBoundaryRules) {
    const CountedString s = Text("abcdefg");
    EXPECT_EQ(S(Copy(s, 0, 2)), "ab");
    EXPECT_EQ(S(Copy(s, 3, 100)), "cdefg");
    EXPECT_EQ(S(Copy(s, 8, 1)), "");
    EXPECT_EQ(S(Copy(s, 2, -1)), "");
    EXPECT_EQ(S(Delete(s, 1, 6)), "g");
    EXPECT_EQ(S(Delete(Text("abcdef"), 1, 6)), "");
    EXPECT_EQ(S(Delete(Text("abc"), 1, 6)), "");
    // Takes out "cd", the characters at 3 and 4.
    EXPECT_EQ(S(Delete(s, 3, 2)), "abefg");
    EXPECT_EQ(S(Delete(s, 2, 0)), "abcdefg");
}

TEST(CountedStringText, DecimalText) {
    EXPECT_EQ(S(DecimalText(0)), "0");
    EXPECT_EQ(S(DecimalText(12)), "12");
    EXPECT_EQ(S(DecimalText(255)), "255");
    EXPECT_EQ(S(DecimalText(-113)), "-113");
    EXPECT_EQ(S(DecimalText(-2147483648LL)), "-2147483648");
    // Either side of 32 bits, where the digits change from 64-bit steps to 32-bit ones.
    EXPECT_EQ(S(DecimalText(4294967295LL)), "4294967295");
    EXPECT_EQ(S(DecimalText(4294967296LL)), "4294967296");
    EXPECT_EQ(S(DecimalText(10000000000LL)), "10000000000");
    EXPECT_EQ(S(DecimalText(INT64_MAX)), "9223372036854775807");
    // The lowest value has no positive counterpart in 64 signed bits, so simply negating it before
    // taking the digits would overflow.
    EXPECT_EQ(S(DecimalText(INT64_MIN)), "-9223372036854775808");
}

TEST(CountedStringText, StoredFormIsTheLengthByteThenTheCharacters) {
    const CountedString s = Text("Hi");
    const unsigned char* bytes = StoredForm(s);
    // The length byte counts the characters alone, not itself.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 'H');
    EXPECT_EQ(bytes[2], 'i');
}

}  // namespace
