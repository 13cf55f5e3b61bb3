// The main of every end-to-end test executable: GoogleTest's own, after
// taking the `--program NAME=PATH` arguments that name the programs under test.
#include <gtest/gtest.h>

#include <cstdio>

#include "program.h"

int main(int argc, char** argv) {
    try {
        quellmark::driver::TakeProgramArguments(argc, argv);
    } catch (const quellmark::driver::DriverError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
