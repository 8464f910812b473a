// yellix-sample DIR: writes the sample BBS into DIR, for the demo and for trying the program.
// yellix-sample DIR RECORDS OCCUPIED: a BBS whose node table has RECORDS nodes, OCCUPIED of
// them spread evenly among them, and an answer file "YLLIX1.ASW", for the benchmark.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "tests/bbs_tree.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: yellix-sample DIRECTORY [RECORDS OCCUPIED]\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        if (argc == 2) {
            WriteSampleBbs(argv[1]);
        } else {
            WriteSizedBbs(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yellix-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
