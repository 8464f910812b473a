// How a run ends: the check that turns a file outcome into an ending, the text of the fatal
// report, and the site numbers that sysops see in it.
#include <gtest/gtest.h>

#include <string>

#include "app/door/ending.h"

namespace {

std::string ReportText(IoErrorCode code, CheckSite site) {
    const RuntimeErrorReport r = FormatRuntimeError(code, site);
    return std::string(r.text, static_cast<std::size_t>(r.length));
}

TEST(Failures, ReportText) {
    EXPECT_EQ(ReportText(2, static_cast<CheckSite>(0x1F)), "Runtime error 2 at 0000001F TID=1.\r\n");
    EXPECT_EQ(ReportText(-113, static_cast<CheckSite>(0xABCDEF01)),
              "Runtime error -113 at ABCDEF01 TID=1.\r\n");
    EXPECT_EQ(ReportText(100, CheckSite::SettingsClose), "Runtime error 100 at 00000003 TID=1.\r\n");
}

TEST(Failures, CheckIoResultGoesOnOnlyAfterSuccess) {
    EXPECT_FALSE(CheckIoResult(kIoOk, CheckSite::SettingsOpen));
    const Ending e = CheckIoResult(-113, CheckSite::SettingsRead);
    EXPECT_EQ(e.kind, Ending::Kind::Report);
    EXPECT_EQ(e.status, -113);
    EXPECT_EQ(e.site, CheckSite::SettingsRead);
}

// The numbers are what the README's table and earlier reports say: a site keeps its number.
TEST(Failures, SiteNumbersAreStable) {
    EXPECT_EQ(static_cast<int>(CheckSite::SettingsOpen), 1);
    EXPECT_EQ(static_cast<int>(CheckSite::AnswerReadSender), 6);
    EXPECT_EQ(static_cast<int>(CheckSite::AnswerClose), 10);
    EXPECT_EQ(static_cast<int>(CheckSite::NodeTableRead), 0x10);
    EXPECT_EQ(static_cast<int>(CheckSite::MessageClose), 18);
    EXPECT_EQ(static_cast<int>(CheckSite::AnswerResetClose), 23);
}

}  // namespace
