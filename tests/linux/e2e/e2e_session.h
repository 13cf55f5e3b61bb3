// The session every end-to-end test runs in: Wine lets the window manager
// control its windows (as in a player's prefix), and openbox runs on the
// display or no manager does, as the command line says.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "child_process.h"

namespace quellmark::linuxtest {

struct SessionOptions {
    std::string windowManager = "none";
    std::string probe;
    std::string quellmark;     // the native program
    std::string quellmarkExe;  // the Windows build, run under Wine
    static SessionOptions& Get();
};

class Session : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static bool WithManager() { return SessionOptions::Get().windowManager == "openbox"; }
    // Starts and ends openbox, each time waiting until the display shows it.
    static void StartManager();
    static void StopManager();
    // Whether Wine lets the manager control its windows, for the programs
    // started from now on.
    static void SetWineManaged(bool managed);
    // A scratch file in the build folder.
    static std::string ScratchFile(const std::string& name);

private:
    static ChildProcess& Manager();
};

}  // namespace quellmark::linuxtest
