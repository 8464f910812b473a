// The console model on an in-memory screen: colour codes, the character rules of a PC text screen,
// wrapping and scrolling.
#include <gtest/gtest.h>

#include "support/console.h"
#include "tests/memory_terminal.h"

namespace {

// Each test gets a fresh, cleared screen of 20 columns and 5 rows, small enough that wrapping and
// scrolling need only short texts.
struct ScreenModel : ::testing::Test {
    MemoryTerminal terminal{20, 5};
    Console console;
    void SetUp() override {
        InitConsole(console, terminal);
        ClearScreen(console);
    }
};

// The whole text has to form a number. Leading blanks and a sign are accepted, and "$" starts a
// hexadecimal digit, but one wrong or trailing character makes the value 0: "5H" gives 0, not 5.
TEST(ColourCode, ValueOfEveryKindOfPair) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"07", 7},  {"15", 15}, {"00", 0},  {"7", 7},   {" 5", 5},  {"+5", 5},  {"-0", 0},
        {"$F", 15}, {"$f", 15}, {"$a", 10}, {"16", 16}, {"99", 99}, {"-1", -1}, {"-9", -9},
        {"", 0},    {"5 ", 0},  {"5H", 0},  {"  ", 0},  {"+", 0},   {"-", 0},   {"$", 0},
        {"$G", 0},  {"|0", 0},  {"A1", 0},  {"-$", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ColourCodeValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(ColourCode, SetTextColourKeepsBackgroundAndBlinksAboveFifteen) {
    MemoryTerminal terminal(10, 2, 0x1E);  // yellow on blue
    Console console;
    InitConsole(console, terminal);
    SetTextColour(console, 7);
    // The background stays in the high half: 0x10 with foreground 7 is 0x17.
    EXPECT_EQ(console.attribute, 0x17);
    SetTextColour(console, 16);
    // 16 has the low four bits 0 and lies above 15, so it gives foreground 0 plus the blink bit:
    // 0x10 + 0x80 = 0x90.
    EXPECT_EQ(console.attribute, 0x90);
    SetTextColour(console, 255);  // -1
    EXPECT_EQ(console.attribute, 0x9F);
    SetTextColour(console, 0);
    // A colour of 15 or less also takes the blink bit away again.
    EXPECT_EQ(console.attribute, 0x10);
}

TEST(ColourCode, StartsWithoutBlinkInTheColoursAtTheCursor) {
    MemoryTerminal terminal(10, 2, 0xCE);
    Console console;
    InitConsole(console, terminal);
    // Only the top bit is dropped: 0xCE without 0x80 is 0x4E.
    EXPECT_EQ(console.attribute, 0x4E);
}

// What WriteColoured shows of a text, and in which attribute each shown character stands.
TEST_F(ScreenModel, WriteColouredHidesEveryBarAndTheTwoCharactersAfterIt) {
    struct Case {
        const char* text;
        const char* shown;
        std::vector<std::uint8_t> attributes;
    } cases[] = {
        {"|07Hi", "Hi", {7, 7}},
        {"A|", "A", {7}},                 // a bar at the end sets black
        {"A|7", "A", {7}},
        {"|5Hello", "ello", {0, 0, 0, 0}},  // "5H" is no number
        {"||07X", "X", {7}},              // the second bar is a code of its own
        {"|16A", "A", {0x80}},
        {"|-1A", "A", {0x8F}},
        {"|$FA|$fB", "AB", {15, 15}},
        {"| 5A", "A", {5}},
        {"|5 A", "A", {0}},
        {"%%|11x%%", "%%x%%", {7, 7, 11, 11, 11}},
        {"|a|bcd", "d", {0}},
        {"", "", {}},
    };
    // A hidden character is still examined as a bar. In "||07X" the first bar reads "|0", which is
    // 0, then the second reads "07", so X stands in 7. In "|a|bcd" the second bar hides "bc" and
    // only "d" is left.
    for (const Case& c : cases) {
        ClearScreen(console);
        // Reset for each case, since the last code of the case before would otherwise colour the
        // text ahead of the first bar.
        console.attribute = 7;
        WriteColoured(console, Text(c.text));
        EXPECT_EQ(terminal.RowText(0), c.shown) << c.text;
        for (std::size_t i = 0; i < c.attributes.size(); ++i) {
            EXPECT_EQ(terminal.At(0, static_cast<int>(i)).attribute, c.attributes[i]) << c.text << " at " << i;
        }
        // Hidden characters take no cell, so the cursor stands right behind the shown ones.
        EXPECT_EQ(terminal.CursorColumn(), static_cast<int>(std::string(c.shown).size())) << c.text;
    }
}

TEST_F(ScreenModel, EmptyTextLeavesTheAttribute) {
    SetTextColour(console, 12);
    WriteColoured(console, Text(""));
    EXPECT_EQ(console.attribute, 12);
}

TEST_F(ScreenModel, BarAtTheEndOfAFullTextIsExamined) {
    CountedString text;
    // With the bar this makes 255 characters, the most a counted string holds, so nothing can
    // follow the bar; it must still set black.
    for (int i = 0; i < 254; ++i) Append(text, "x");
    Append(text, "|");
    WriteColoured(console, text);
    EXPECT_EQ(console.attribute & 0x0F, 0);
}

TEST_F(ScreenModel, WritePlainShowsCodesAsTheyAre) {
    WritePlain(console, Text("|07 ok"));
    EXPECT_EQ(terminal.RowText(0), "|07 ok");
    EXPECT_EQ(console.attribute, 7);
}

TEST_F(ScreenModel, OnlyALineOfTheWholeWidthWraps) {
    struct Case {
        int length, row, column;
    } cases[] = {{19, 0, 19}, {20, 1, 0}, {21, 1, 1}, {40, 2, 0}};
    for (const Case& c : cases) {
        ClearScreen(console);
        WritePlain(console, Text(std::string(static_cast<std::size_t>(c.length), 'w')));
        EXPECT_EQ(terminal.CursorRow(), c.row) << c.length;
        EXPECT_EQ(terminal.CursorColumn(), c.column) << c.length;
        EXPECT_EQ(terminal.RowText(0), std::string(static_cast<std::size_t>(std::min(c.length, 20)), 'w'));
    }
}

TEST_F(ScreenModel, LineOfExactlyTheWidthWrapsAndEndLineLeavesAnEmptyLine) {
    WritePlain(console, Text("abcdefghijklmnopqrst"));
    EXPECT_EQ(terminal.CursorRow(), 1);
    EXPECT_EQ(terminal.CursorColumn(), 0);
    // The wrap has already moved the cursor to row 1, so this line end moves it on to row 2 and
    // row 1 stays empty.
    EndLine(console);
    WritePlain(console, Text("next"));
    EXPECT_EQ(terminal.RowText(0), "abcdefghijklmnopqrst");
    EXPECT_EQ(terminal.RowText(1), "");
    EXPECT_EQ(terminal.RowText(2), "next");
}

TEST_F(ScreenModel, LineFeedOnTheBottomRowScrollsInTheCurrentBackground) {
    for (int i = 0; i < 5; ++i) {
        WritePlain(console, Text(std::string(1, static_cast<char>('a' + i))));
        // The last letter gets no line end, which leaves the cursor on the bottom row; the single
        // EndLine below then causes the only scroll, and "a" leaves the screen.
        if (i < 4) EndLine(console);
    }
    console.attribute = 0x4E;
    EndLine(console);
    EXPECT_EQ(terminal.RowText(0), "b");
    EXPECT_EQ(terminal.RowText(3), "e");
    EXPECT_EQ(terminal.RowText(4), "");
    EXPECT_EQ(terminal.At(4, 0).attribute, 0x4E);
    EXPECT_EQ(terminal.At(4, 19).attribute, 0x4E);
    EXPECT_EQ(terminal.CursorRow(), 4);
    EXPECT_EQ(terminal.CursorColumn(), 0);
}

TEST_F(ScreenModel, WrapOnTheBottomRowScrolls) {
    // Four line ends reach the bottom row. Filling its 20 columns scrolls that text up to row 3,
    // and "UV" lands on the new blank row.
    for (int i = 0; i < 4; ++i) EndLine(console);
    WritePlain(console, Text("abcdefghijklmnopqrstUV"));
    EXPECT_EQ(terminal.RowText(3), "abcdefghijklmnopqrst");
    EXPECT_EQ(terminal.RowText(4), "UV");
    EXPECT_EQ(terminal.CursorRow(), 4);
    EXPECT_EQ(terminal.CursorColumn(), 2);
}

TEST_F(ScreenModel, ControlCharactersFollowTheCharacterRules) {
    // The second backspace only moves the cursor back, and X then overwrites "b". The bell takes
    // no cell, while tab and escape are stored as characters like the letters.
    WritePlain(console, Text("\bab\bX\aY\tZ\x1b"));  // BS in column 1 does nothing
    EXPECT_EQ(terminal.RowText(0), "aXY\tZ\x1b");
    EXPECT_EQ(terminal.bells, 1);
    // The carriage return goes to column 0, where Q replaces "a"; the line feed moves down a row
    // but keeps column 1.
    WritePlain(console, Text("\rQ\n"));
    EXPECT_EQ(terminal.RowText(0), "QXY\tZ\x1b");
    EXPECT_EQ(terminal.CursorRow(), 1);
    EXPECT_EQ(terminal.CursorColumn(), 1);
}

TEST_F(ScreenModel, ClearScreenBlanksInTheCurrentAttribute) {
    WritePlain(console, Text("text"));
    SetTextColour(console, 0x1C);  // 28: blink, foreground 12
    ClearScreen(console);
    EXPECT_EQ(terminal.RowText(0), "");
    // A cell that was never written to shows that the clearing fills the whole screen with the
    // attribute, not just the used part.
    EXPECT_EQ(terminal.At(2, 5).attribute, 0x8C);
    EXPECT_EQ(terminal.CursorRow(), 0);
    EXPECT_EQ(terminal.CursorColumn(), 0);
}

}  // namespace
