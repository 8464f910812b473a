// yellix-sample DIR: writes the sample BBS into DIR, for the demo and for trying the program.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tests/bbs_tree.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: yellix-sample DIRECTORY\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        WriteSampleBbs(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yellix-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
