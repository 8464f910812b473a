// Every plain ending of a run carries its reason, on real BBS trees: what a tool that takes the
// run's steps switches on, in place of the words on the screen.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/door/run.h"
#include "tests/bbs_tree.h"
#include "tests/memory_terminal.h"
#include "tests/temp_dir.h"

namespace {

// The run in the tree's directory, as the BBS starts it there with the given words.
Ending RunIn(const TempDir& dir, int words) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const char* const argv[] = {"yellix", "1", "2"};
    MemoryTerminal terminal(80, 25);
    Console console;
    InitConsole(console, terminal);
    auto state = std::make_unique<RunState>();
    const Ending ending = RunProgram(console, *state, CountCommandWords(1 + words, argv));
    if (state->nodeTableFile.file.open) CloseFile(state->nodeTableFile.file);
    std::filesystem::current_path(before);
    return ending;
}

TEST(RunEndings, EachPlainEndingCarriesItsReason) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> tree;
        int words;
        EndReason reason;
    };
    const auto sized = [](const TempDir& dir) { WriteSizedBbs(dir.path(), 4, 2); };
    const Case cases[] = {
        {"no word", sized, 0, EndReason::Usage},
        {"two words", sized, 2, EndReason::Usage},
        {"no configuration", [](const TempDir& dir) { dir.Write("yellix.cfg", "says\r\n"); }, 1, EndReason::NoConfig},
        {"no node table",
         [&](const TempDir& dir) {
             sized(dir);
             std::filesystem::remove(dir / "node/MULTNODE.DAT");
         },
         1, EndReason::NoNodeTable},
        {"no answer file",
         [&](const TempDir& dir) {
             sized(dir);
             std::filesystem::remove(dir / "ans/YLLIX1.ASW");
         },
         1, EndReason::NoAnswerFile},
        {"nothing to send",
         [&](const TempDir& dir) {
             sized(dir);
             dir.Write("ans/YLLIX1.ASW", "");
         },
         1, EndReason::NothingToSend},
        {"no node takes them",
         [](const TempDir& dir) {
             WriteSizedBbs(dir.path(), 4, 1);
             dir.MakeDir("node/MESSAGE.1");
         },
         1, EndReason::AnswersKept},
        {"sent", sized, 1, EndReason::Sent},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.tree(dir);
        const Ending ending = RunIn(dir, c.words);
        EXPECT_EQ(ending.kind, Ending::Kind::Plain) << c.what;
        EXPECT_EQ(ending.reason, c.reason) << c.what;
        EXPECT_EQ(ending.status, 0) << c.what;
    }
}

// A failure is a report, with no reason of a plain ending.
TEST(RunEndings, AReportIsNoPlainEnding) {
    TempDir dir;
    WriteSizedBbs(dir.path(), 4, 2);
    dir.MakeDir("yellix.cfg.d");
    std::filesystem::remove(dir / "yellix.cfg");
    const Ending ending = RunIn(dir, 1);
    EXPECT_EQ(ending.kind, Ending::Kind::Report);
    EXPECT_EQ(ending.site, CheckSite::SettingsOpen);
    EXPECT_EQ(ending.reason, EndReason::None);
}

}  // namespace
