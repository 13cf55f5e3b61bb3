// gamesim.exe under Wine, started and watched from a native test: its
// process, its window, and its memory read and written by the test itself
// through /proc (the test runs as root), apart from the code under test.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"
#include "game_versions.h"
#include "test_display.h"

namespace quellmark::linuxtest {

class XInput;

// Another process's memory as the test sees it.
class ProcessBytes {
public:
    explicit ProcessBytes(std::uint32_t processId) : processId_(processId) {}
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t size) const;
    std::uint32_t ReadWord(std::uint32_t address) const;
    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const;
    // The permissions of the mapping that holds the address, as /proc/PID/maps
    // shows them ("r-xp"); empty if none does.
    std::string Protection(std::uint32_t address) const;

private:
    std::uint32_t processId_;
};

struct GameSimSettings {
    GameVersion version = GameVersion::JkV100;
    std::string level = "canyon_oasis.jkl";
    std::int32_t sectors = 120;
    std::uint32_t seed = 1;
    std::vector<std::string> players;  // "SLOT=NAME"
};

// The simulator's cheat buttons, in the order of its row of buttons.
enum class Cheat { Flood, Disco, Gravity, HighAsciiName, ChangeLevel };

class GameSimProcess {
public:
    // Starts `wine PATH ...` and waits until its window is up and its memory
    // built. The path comes from the test's --gamesim argument.
    static GameSimProcess Start(const TestDisplay& display, const GameSimSettings& settings = {});
    static void SetPath(std::string path);

    // The caption and fixed addresses of the simulated version, from the
    // simulator's own table, not from Quellmark's profiles.
    const gamesim::SimulatedVersion& Version() const {
        return gamesim::SimulatedVersionOf(settings_.version);
    }
    std::uint32_t Id() const { return process_.Id(); }
    bool Running() { return process_.Running(); }
    xcb_window_t Window() const { return window_; }
    const ProcessBytes& Memory() const { return memory_; }

    std::uint32_t LevelRecordAddress() const;
    std::int32_t SectorCount() const;
    std::uint32_t SectorAddress(std::int32_t index) const;
    std::uint32_t PlayerRecordAddress() const;
    std::uint32_t NameSlotAddress(int slot) const;

    // Moves the window's client area to that point of the screen and waits
    // until it is there.
    void MoveTo(const TestDisplay& display, int x, int y) const;
    // Clicks the cheat's button with the mouse; the caller sees the effect
    // in the game's memory. Throws if another window covers the button.
    void Press(const TestDisplay& display, XInput& input, Cheat cheat) const;

    // Closes the window as a user would, waits for the process to end and
    // for the server to have destroyed its windows.
    void Quit(const TestDisplay& display);
    // Kills the process, as a crash ends it, and waits for its end only: the
    // server drops its windows a moment later.
    void Kill() { process_.Kill(); }

private:
    GameSimProcess(GameSimSettings settings, ChildProcess process, xcb_window_t window);

    GameSimSettings settings_;
    ChildProcess process_;
    xcb_window_t window_;
    ProcessBytes memory_;
};

}  // namespace quellmark::linuxtest
