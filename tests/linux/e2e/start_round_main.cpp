// The round that scripts/start plays on Linux where no one watches: the game
// simulator under Wine and the native Quellmark side by side on the display
// of $DISPLAY, played with the mouse: the player names, a snapshot of the
// clean level, a cheater's flood and disco with the simulator's own buttons,
// and "Restore Level". Each step prints what it did. With the success
// message still open it writes the file named by --ready and waits (bounded)
// for the file named by --done, so that the screenshot shows the outcome;
// then it closes the message and ends both programs by their ids.
//
//   linux_start_round --gamesim PATH --quellmark PATH --folder DIR --ready FILE --done FILE
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "game_sim_process.h"
#include "level_fields.h"
#include "quellmark_program.h"
#include "test_display.h"
#include "x_input.h"

namespace {

using namespace quellmark::linuxtest;

constexpr Milliseconds kScreenshotTimeout{60000};
constexpr Milliseconds kEffectTimeout{10000};

int PlayRound(const std::map<std::string, std::string>& options) {
    GameSimProcess::SetPath(options.at("--gamesim"));
    const TestDisplay display;
    XInput input;
    GameSimProcess sim = GameSimProcess::Start(
        display,
        {.level = "canyon_oasis.jkl", .sectors = 120, .players = {"1=Host", "6=\xC3\xBF\xC3\xBE"}});
    // Beside Quellmark, not over it.
    sim.MoveTo(display, 640, 20);
    QuellmarkProgram app = QuellmarkProgram::Start(
        display, {.folder = options.at("--folder"), .program = options.at("--quellmark")});

    app.Click(input, kMainForm, "Command1");
    app.TakeSnapshot(input);
    std::string level;
    for (const std::uint8_t c :
         sim.Memory().Read(sim.LevelRecordAddress() + quellmark::gamesim::kLevelNameOffset, 21)) {
        if (c == 0) break;
        level += static_cast<char>(c);
    }
    std::printf("snapshot taken of %s, %d sectors\n", level.c_str(), sim.SectorCount());
    const Bytes clean = RestoredBytes(SectorRecords(sim));

    for (const Cheat cheat : {Cheat::Flood, Cheat::Disco}) {
        const Bytes before = SectorRecords(sim);
        sim.Press(display, input, cheat);
        WaitUntil([&] { return SectorRecords(sim) != before; }, kEffectTimeout);
    }
    const bool tampered = RestoredBytes(SectorRecords(sim)) != clean;
    std::printf("the cheater flooded and discoed the level with the simulator's buttons: %s\n",
                tampered ? "sectors changed" : "nothing changed");

    app.Click(input, kMainForm, "Command10");
    app.WaitForLines(1);
    const std::string line = app.Lines().at(0);
    const xcb_window_t box = app.WaitForWindow(line.substr(0, line.find(": ")));
    const bool restored = RestoredBytes(SectorRecords(sim)) == clean;
    std::printf("Restore Level: \"%s\" in a box titled \"%s\"; sectors %s\n",
                line.substr(line.find(": ") + 2).c_str(), display.Caption(box).c_str(),
                restored ? "as in the snapshot" : "NOT as in the snapshot");
    std::fflush(stdout);

    std::ofstream(options.at("--ready")) << "ready\n";
    WaitUntil([&] { return access(options.at("--done").c_str(), F_OK) == 0; },
              kScreenshotTimeout);

    app.AnswerMessage(input, display.Caption(box));
    const int status = app.Close();
    sim.Quit(display);
    std::printf("Quellmark's messages on standard error:\n");
    for (const std::string& message : app.Lines()) std::printf("  %s\n", message.c_str());
    return tampered && restored && status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    try {
        for (const char* flag : {"--gamesim", "--quellmark", "--folder", "--ready", "--done"}) {
            if (!options.contains(flag)) throw std::runtime_error(std::string("missing ") + flag);
        }
        return PlayRound(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "linux_start_round: %s\n", error.what());
        return 2;
    }
}
