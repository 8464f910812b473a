// One run of the built program in a BBS tree of its own, with the screen it left.
#pragma once

#include <string>
#include <vector>

#include "app/door/ending.h"
#include "tests/bbs_tree.h"
#include "tests/pty_run.h"
#include "tests/temp_dir.h"

#ifndef YELLIX_PATH
#error "YELLIX_PATH names the program under test"
#endif

// A BBS tree in a temporary directory: "RENEGADE.DAT" naming "ans/" and "node/", a settings
// file, and the rest as each test writes it.
struct BbsTree : TempDir {
    BbsTree();
};

struct YellixRun {
    YellixRun(const std::string& directory, const std::vector<std::string>& words, RunOptions options = {});
    ProgramRun run;
    Screen screen;
};

// How many of the nodes 1 to nodes have a message file of exactly these bytes.
int NodesHolding(const TempDir& bbs, int nodes, const std::string& bytes);

// A run of the fault-injection build with the given variables, under a terminal.
YellixRun FaultsRun(const std::string& directory, const std::vector<std::pair<std::string, std::string>>& variables);
// The number of the call "kind file ordinal" in a fault log, 0 when there is none.
std::size_t CallNumber(const std::string& log, const std::string& call);

// The fatal report as the program writes it.
std::string Report(int code, CheckSite site);

// The byte that the program draws as this code page 437 glyph.
inline constexpr char32_t kHorizontalLine = U'\u2500';  // 0xC4
inline constexpr char32_t kGamma = U'\u0393';           // 0xE2
