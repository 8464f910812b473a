// The broadcast line composed from its three texts: the fixed pieces, the cut at 255 characters,
// and what is taken out of what users typed.
#include <gtest/gtest.h>

#include <string>

#include "app/door/broadcast.h"
#include "tests/expected_line.h"

namespace {

const std::string& kFixed1 = kLineStart;
const std::string& kFixed2 = kLineMiddle;

std::string Compose(const std::string& sender, const std::string& phrase, const std::string& message) {
    return std::string(ComposeBroadcast(Text(sender), Text(phrase), Text(message)).View());
}

TEST(BroadcastLine, EmptyTextsGiveTheFortyFiveFixedBytes) {
    const std::string line = Compose("", "", "");
    EXPECT_EQ(line, kFixed1 + " " + kFixed2 + "%LF");
    EXPECT_EQ(line.size(), 45u);
    EXPECT_EQ(line.substr(0, 8), std::string("\x07|11  |05", 8));
}

TEST(BroadcastLine, PiecesInOrderWithCodesPassedOnUnchanged) {
    EXPECT_EQ(Compose("Joe Sysop", "says", "Hi |12there ^3 100%"),
              ExpectedLine("Joe Sysop", "says", "Hi |12there ^3 100%"));
    EXPECT_EQ(Compose("", "yells", "x"), kFixed1 + " yells" + kFixed2 + "x%LF");
}

// The whole line is the first 255 characters of all pieces: the cut works from the end.
TEST(BroadcastLine, CutsAtTheEnd) {
    struct Case {
        int sum;
        std::string ending;
    } cases[] = {{210, "%LF"}, {211, "m%L"}, {212, "m%"}, {213, "mm"}, {400, "mm"}};
    for (const Case& c : cases) {
        const int sender = 100;
        const int phrase = 100 < c.sum - sender ? 100 : c.sum - sender;
        const int message = c.sum - sender - phrase;
        const std::string line = Compose(std::string(sender, 's'), std::string(phrase, 'p'),
                                         std::string(message, 'm'));
        EXPECT_EQ(line.size(), std::min(255, 45 + c.sum)) << c.sum;
        EXPECT_EQ(line.substr(line.size() - c.ending.size()), c.ending) << c.sum;
        EXPECT_EQ(line[0], '\x07') << c.sum;
    }
}

TEST(BroadcastLine, LongestSenderLeavesNoRoomForTheMessage) {
    const std::string sender(249, 's');
    EXPECT_EQ(Compose(sender, "Phrase", "message"), kFixed1 + sender + " P");
    EXPECT_EQ(Compose(sender, "", "message"), kFixed1 + sender + "  ");
}

// What users typed is disarmed; the sysop's phrase and the program's own bytes are not.
TEST(BroadcastLine, ControlBytesAndActionCodesAreTakenOutOfWhatUsersTypedOnly) {
    EXPECT_EQ(Compose("Mal\x1b[2Jlory", "\x1b[1mphrase %PA", "\x1b]0;x\x07 hi\x1b"),
              kFixed1 + "Mal[2Jlory \x1b[1mphrase %PA" + kFixed2 + "]0;x hi%LF");
}

// No code of the BBS passes from users: every '%' before an ASCII letter or digit goes, however
// many stand in a row, and so does every byte below the space.
TEST(UserText, Disarmed) {
    struct Case {
        std::string typed, sent;
    } cases[] = {
        {"%CL", "CL"}, {"%cl", "cl"}, {"%%CL", "CL"}, {"%EP", "EP"}, {"%XY01;01%", "XY01;01%"},
        {"%UN", "UN"}, {"%LF", "LF"}, {"%PN %AD %9 %z", "PN AD 9 z"},
        {"a%CLb%%CLc", "aCLbCLc"},
        {"wait %PA here", "wait PA here"},
        {"%pa %Pa %pA %DE %de %DF %df %Df", "pa Pa pA DE de DF df Df"},
        {"%DFRENEGADE.DAT% read", "DFRENEGADE.DAT% read"},
        {"%%%de", "de"},
        {"%\x01PA and %\x0c" "DE", "PA and DE"},  // a control byte between cannot hide one
        {"%DF%PA", "DFPA"},
        {"%P", "P"},
        {"100% sure, 50%-50%, %% and %|12 and %^3 stay", "100% sure, 50%-50%, %% and %|12 and %^3 stay"},
        {"%\xe9 and %\x7f stay", "%\xe9 and %\x7f stay"},
        {"|12colour ^3stays", "|12colour ^3stays"},
        {"page\x0c" "feed, bell\x07, tab\t, nul" + std::string(1, '\0') + ", \x1b[2J", "pagefeed, bell, tab, nul, [2J"},
        {"unit\x1f" "sep\x1e, space \x20stays", "unitsep, space  stays"},
        {"\x7f and \xff stay", "\x7f and \xff stay"},
        {"ends in %", "ends in %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(DisarmUserText(Text(c.typed)).View()), c.sent) << testing::PrintToString(c.typed);
    }
}

}  // namespace
