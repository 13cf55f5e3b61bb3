// The Linux end-to-end tests' main: GoogleTest's after the program's own
// arguments,
//   --window-manager openbox|none   run the tests with openbox on the display, or without any
//   --gamesim PATH                  the Windows build's gamesim.exe
//   --probe PATH                    linux_platform_probe
//   --quellmark PATH                the native program
//   --quellmark-exe PATH            the Windows build's quellmark.exe
// on the display and in the Wine prefix that tests/harness/wine-env gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e_session.h"
#include "game_sim_process.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    using quellmark::linuxtest::SessionOptions;
    SessionOptions& options = SessionOptions::Get();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--window-manager" && (value == "openbox" || value == "none")) {
            options.windowManager = value;
        } else if (flag == "--gamesim") {
            quellmark::linuxtest::GameSimProcess::SetPath(value);
        } else if (flag == "--probe") {
            options.probe = value;
        } else if (flag == "--quellmark") {
            options.quellmark = value;
        } else if (flag == "--quellmark-exe") {
            options.quellmarkExe = value;
        } else {
            std::fprintf(stderr, "linux_e2e_tests: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "linux_e2e_tests: %s needs a value\n", argv[argc - 1]);
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new quellmark::linuxtest::Session);
    return RUN_ALL_TESTS();
}
