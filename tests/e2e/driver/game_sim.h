// gamesim.exe, the stand-in for the game, started and seen from a test: its
// window, its memory, and the addresses of the game's data in it.
//
//   GameSim game = GameSim::Start({.version = GameVersion::Mots, .sectors = 40});
//   game.Play(Cheat::Flood);
//   EXPECT_EQ(game.Memory().ReadByte(game.SectorAddress(0) + kSectorFlagsOffset) & 2, 2);
//
// Its path comes from `--program gamesim=PATH` (see ProgramPath). Tests that
// start it hold the ctest resource lock game_window: Quellmark finds the game
// by caption, which must be unique in the Wine session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_layout.h"
#include "game_versions.h"
#include "program.h"
#include "process_memory.h"
#include "window.h"

namespace quellmark::driver {

struct GameSimSettings {
    GameVersion version = GameVersion::JkV100;
    std::string level = "canyon_oasis.jkl";
    std::int32_t sectors = 120;
    std::uint32_t seed = 1;
    // Slot (1 to 8) and UTF-8 name; the other slots keep the simulator's
    // defaults: "Rook", "Vela", "Torvin", "Shae" and four empty slots.
    std::vector<std::pair<int, std::string>> players;
    std::string workingDirectory;
};

enum class Cheat { Flood, Disco, Gravity, HighAsciiName, ChangeLevel };

class GameSim {
public:
    // Starts the simulator and waits until its window shows its controls.
    static GameSim Start(const GameSimSettings& settings = {});
    // The command-line arguments that give these settings.
    static std::vector<std::string> Arguments(const GameSimSettings& settings);

    // The caption and fixed addresses of the simulated version, from the
    // simulator's own table: a test that reads the game's memory by them
    // does not take Quellmark's profiles for granted.
    const gamesim::SimulatedVersion& Version() const {
        return gamesim::SimulatedVersionOf(settings_.version);
    }
    const Program& Process() const { return program_; }
    const Window& MainWindow() const { return window_; }
    const ProcessMemory& Memory() const { return memory_; }

    // Read from the game's memory as it is now.
    std::uint32_t LevelRecordAddress() const;
    std::int32_t SectorCount() const;
    std::uint32_t SectorAddress(std::int32_t index) const;
    std::uint32_t PlayerRecordAddress() const;
    std::uint32_t NameSlotAddress(int slot) const;

    // Plays the cheater as the button of that name does, and returns once
    // the simulator has done it.
    void Play(Cheat cheat) const;

    // Closes the window as a user would and waits until the process is gone.
    void Quit();
    // Ends the process at once, as a crash or the task manager would, and
    // waits until it is gone.
    void Kill();

private:
    GameSim(GameSimSettings settings, Program program, Window window);

    GameSimSettings settings_;
    Program program_;
    Window window_;
    ProcessMemory memory_;
};

}  // namespace quellmark::driver
