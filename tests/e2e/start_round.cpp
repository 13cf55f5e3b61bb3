// The round that scripts/start plays where no one watches: the game simulator
// and Quellmark side by side, the player names, a snapshot of the clean level,
// a cheater's flood and disco, and "Restore Level". With the success message
// still open it writes the file named by --ready and waits (bounded) for the
// file named by --done, so that the screenshot shows the outcome; then it
// closes the message and ends both programs by their ids.
//
//   start_round --program gamesim=PATH --program quellmark=PATH --ready FILE --done FILE
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game_sim.h"
#include "quellmark_app.h"

namespace {

using namespace quellmark;

constexpr driver::Milliseconds kScreenshotTimeout{60000};

std::string ArgumentAfter(int argc, char** argv, const std::string& flag) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == flag) return argv[i + 1];
    }
    throw driver::DriverError("missing " + flag + " FILE");
}

bool FileExists(const std::string& path) {
    return GetFileAttributesW(driver::Utf8ToWide(driver::ToWindowsPath(path)).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

int PlayRound(const std::string& readyFile, const std::string& doneFile) {
    driver::GameSim sim =
        driver::GameSim::Start({.level = "canyon_oasis.jkl",
                                .sectors = 120,
                                .players = {{1, "Host"}, {6, "\xC3\xBF\xC3\xBE"}}});
    // Beside Quellmark, not over it.
    SetWindowPos(sim.MainWindow().Handle(), nullptr, 640, 20, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    e2e::QuellmarkApp app = e2e::QuellmarkApp::Start();

    app.ClickAndWait("Command1");
    app.ClickAndWait("Command9");
    std::printf("snapshot taken of %s, %d sectors\n", app.Control("Label14").Text().c_str(),
                sim.SectorCount());
    const std::vector<std::uint8_t> clean = e2e::RestorableSectorFields(sim);

    sim.Play(driver::Cheat::Flood);
    sim.Play(driver::Cheat::Disco);
    const bool tampered = e2e::RestorableSectorFields(sim) != clean;
    std::printf("the cheater flooded and discoed the level: %s\n",
                tampered ? "sectors changed" : "nothing changed");

    app.Control("Command10").Click();
    const driver::MessageBoxWindow box = driver::WaitForMessageBox(app.Process().Id());
    const bool restored = e2e::RestorableSectorFields(sim) == clean;
    std::printf("Restore Level: \"%s\" (%s); sectors %s\n", box.Text().c_str(), box.Title().c_str(),
                restored ? "as in the snapshot" : "NOT as in the snapshot");
    std::fflush(stdout);

    std::ofstream(driver::ToWindowsPath(readyFile)) << "ready\n";
    driver::WaitUntil([&] { return FileExists(doneFile); }, "the screenshot", kScreenshotTimeout);

    box.PressOk();
    app.MainWindow().Close();
    app.Process().WaitForExit();
    sim.Quit();
    return tampered && restored ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        driver::TakeProgramArguments(argc, argv);
        return PlayRound(ArgumentAfter(argc, argv, "--ready"), ArgumentAfter(argc, argv, "--done"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "start_round: %s\n", error.what());
        return 2;
    }
}
