// Whole outputs held against the texts kept beside the tests, in tests/golden/, one file a case:
// every line a tool prints is compared. With YELLIX_UPDATE_GOLDEN set, the outputs are written
// there instead, to be read over before they are committed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(YELLIX_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
    if (std::getenv("YELLIX_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden text " << path << " for:\n" << text;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "against " << path;
}
