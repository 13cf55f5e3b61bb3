// From inside the game: quellmark.exe behind the game simulator, which has
// the foreground, and the in-game keys pressed as a keyboard presses them
// (SendInput goes to the foreground window; Wine hands a registered key to
// Quellmark). Each key does what its button does, no message box opens, and
// the outcome is a line on Quellmark's standard error and a sound, whose
// name a player of the test's (QUELLMARK_SOUND_LOG) writes down. The guard
// against the simulator's Flood and Disco, 50 times each, with the time
// until every value is back; a Change Level that stops it; a key another
// program holds. Expected values come from the descriptions of the
// operations, the simulator's layout and the words, never from
// Quellmark's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_sim.h"
#include "wait_figures.h"
#include "quellmark_app.h"
#include "scratch_directory.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark {
namespace {

using driver::Cheat;
using driver::GameSim;
using driver::Window;
using e2e::QuellmarkApp;
using namespace gamesim;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr driver::Milliseconds kHeardTimeout{10000};
// The offsets of the six values of a sector record that a snapshot holds,
// and their widths.
constexpr struct {
    std::uint32_t offset;
    std::uint32_t width;
} kHeldFields[] = {{4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {52, 1}};

bool IsHeld(std::uint32_t offset) {
    for (const auto& field : kHeldFields) {
        if (offset >= field.offset && offset < field.offset + field.width) return true;
    }
    return false;
}

std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// The sector table of the running level as one block: every record whole.
Bytes SectorTable(const GameSim& sim) {
    return sim.Memory().Read(sim.SectorAddress(0),
                             static_cast<std::uint32_t>(sim.SectorCount()) * kSectorRecordSize);
}

// The bytes of the six held values of every sector, in sector order.
Bytes HeldValues(const Bytes& table) {
    Bytes values;
    for (std::size_t at = 0; at + kSectorRecordSize <= table.size(); at += kSectorRecordSize) {
        for (const auto& field : kHeldFields) {
            const auto from = table.begin() + static_cast<std::ptrdiff_t>(at + field.offset);
            values.insert(values.end(), from, from + field.width);
        }
    }
    return values;
}

std::string LevelNameOf(const GameSim& sim) {
    std::string name;
    for (std::uint8_t byte : sim.Memory().Read(sim.LevelRecordAddress() + kLevelNameOffset, 21)) {
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

std::size_t MessageBoxes(std::uint32_t processId) {
    std::size_t boxes = 0;
    for (const Window& window : driver::TopLevelWindows(processId)) {
        boxes += window.ClassName() == "#32770";
    }
    return boxes;
}

// A key's press and release with Ctrl and Shift held, as the keyboard
// sends them to the window in front.
void PressWithCtrlShift(WORD key) {
    INPUT inputs[6] = {};
    const WORD order[] = {VK_CONTROL, VK_SHIFT, key};
    for (int i = 0; i < 3; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = order[i];
        inputs[5 - i].type = INPUT_KEYBOARD;
        inputs[5 - i].ki.wVk = order[i];
        inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    if (SendInput(6, inputs, sizeof(INPUT)) != 6) {
        throw driver::DriverError("SendInput did not take the keys");
    }
}

using testfigures::Distribution;

class InGameE2e : public ::testing::Test {
protected:
    // The simulator, Quellmark started beside it with its lines and sounds
    // written to files, then the simulator brought to the front.
    void StartBoth(const driver::GameSimSettings& settings = {}) {
        sim.emplace(GameSim::Start(settings));
        app.emplace(QuellmarkApp::Start(
            scratch.Listed(), {.environment = {"QUELLMARK_SOUND_LOG=" + SoundsPath()},
                               .outputFile = LinesPath()}));
        GameInFront();
    }
    void GameInFront() const {
        const HWND game = sim->MainWindow().Handle();
        driver::WaitUntil(
            [&] {
                if (GetForegroundWindow() != game) SetForegroundWindow(game);
                return GetForegroundWindow() == game;
            },
            "the simulator in front");
    }
    std::string SoundsPath() const { return (scratch.Path() / "sounds.log").string(); }
    std::string LinesPath() const { return (scratch.Path() / "stderr.log").string(); }
    std::vector<std::string> Lines() const { return FileLines(LinesPath()); }
    std::vector<std::string> Sounds() const { return FileLines(SoundsPath()); }

    // Presses the key with the game in front and waits for the line and the
    // sound of its outcome; Quellmark shows no box and the game stays in front.
    void ExpectHeard(WORD key, const std::string& line, const std::string& sound) {
        const std::size_t lines = Lines().size();
        const std::size_t sounds = Sounds().size();
        PressWithCtrlShift(key);
        WaitForHeard(lines, sounds, line, sound);
        EXPECT_EQ(MessageBoxes(app->Process().Id()), 0u);
        EXPECT_EQ(GetForegroundWindow(), sim->MainWindow().Handle());
    }
    // Waits for one more line and one more sound after `lines` and `sounds`.
    void WaitForHeard(std::size_t lines, std::size_t sounds, const std::string& line,
                      const std::string& sound) const {
        driver::WaitUntil([&] { return Lines().size() > lines && Sounds().size() > sounds; },
                          "the line \"" + line + "\" and its sound", kHeardTimeout,
                          [&] { return Joined(Lines()) + Joined(Sounds()); });
        EXPECT_EQ(Lines().at(lines), line);
        EXPECT_EQ(Sounds().at(sounds), sound);
    }

    e2e::ScratchDirectory scratch{"in-game"};
    std::optional<GameSim> sim;
    std::optional<QuellmarkApp> app;
};

TEST_F(InGameE2e, EachKeyDoesWhatItsButtonDoesWithTheGameInFrontAndIsHeard) {
    StartBoth({.level = "canyon_oasis.jkl", .sectors = 40});
    ExpectHeard(VK_F8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    EXPECT_EQ(app->Control("Label14").Text(), "canyon_oasis.jkl");
    const Bytes clean = SectorTable(*sim);

    sim->Play(Cheat::Flood);
    sim->Play(Cheat::Disco);
    const Bytes tampered = SectorTable(*sim);
    ASSERT_NE(HeldValues(tampered), HeldValues(clean));
    ExpectHeard(VK_F9, "SUCCESS: Level Has Been Restored!", "complete");
    const Bytes restored = SectorTable(*sim);
    EXPECT_EQ(HeldValues(restored), HeldValues(clean));
    for (std::size_t i = 0; i < restored.size(); ++i) {
        if (!IsHeld(static_cast<std::uint32_t>(i % kSectorRecordSize))) {
            ASSERT_EQ(restored[i], tampered[i]) << "byte " << i;
        }
    }

    // "Restore Player" writes the local player's record: its first step puts
    // 0.065 (0x3D851EB8) at offset 44 of Jedi Knight's record.
    const std::uint32_t player = sim->PlayerRecordAddress();
    sim->Memory().Write(player, Bytes(kPlayerRecordSize, 0xEE));
    ExpectHeard(VK_F10, "SUCCESS: Player Has Been Restored!", "complete");
    EXPECT_EQ(sim->Memory().ReadWord(player + 44), 0x3D851EB8u);

    // The guard, on and off by its key. A flood changes the flags of the
    // sectors that are not under water already.
    ExpectHeard(VK_F11, "Guard: on for canyon_oasis.jkl", "complete");
    int dry = 0;
    for (std::size_t at = 0; at < clean.size(); at += kSectorRecordSize) {
        dry += (clean[at + kSectorFlagsOffset] & kSectorUnderwater) == 0;
    }
    const std::size_t lines = Lines().size();
    const std::size_t sounds = Sounds().size();
    sim->Play(Cheat::Flood);
    WaitForHeard(lines, sounds,
                 "Guard: put back " + std::to_string(dry) + " values of canyon_oasis.jkl",
                 "complete");
    EXPECT_EQ(HeldValues(SectorTable(*sim)), HeldValues(clean));
    ExpectHeard(VK_F11, "Guard: off", "complete");

    // What would have been an error box is heard as an error.
    sim->Play(Cheat::ChangeLevel);
    ExpectHeard(VK_F9, "ERROR: CANNOT RESTORE: Loaded snapshot incorrect for level running!",
                "dialog-error");
    EXPECT_EQ(MessageBoxes(app->Process().Id()), 0u);
}

// 50 floods and 50 discos with the guard on: every value the cheater changed
// that the snapshot holds comes back, measured from the press of the button
// to the first read of the simulator's memory that finds them all back; what
// the snapshot does not hold stays as the cheater left it.
TEST_F(InGameE2e, TheGuardPutsBackEveryFloodAndDiscoAndNothingTheSnapshotDoesNotHold) {
    const std::int32_t sectors = 120;
    StartBoth({.level = "canyon_oasis.jkl", .sectors = sectors});
    ExpectHeard(VK_F8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    ExpectHeard(VK_F11, "Guard: on for canyon_oasis.jkl", "complete");
    const Bytes clean = SectorTable(*sim);
    const Bytes cleanHeld = HeldValues(clean);

    for (const Cheat cheat : {Cheat::Flood, Cheat::Disco}) {
        const char* name = cheat == Cheat::Flood ? "Flood" : "Disco";
        std::vector<double> latencies;
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(round));
            // Each cheat at another moment between two looks of the guard,
            // 0 to 99 ms after the one that put the last back.
            std::this_thread::sleep_for(std::chrono::milliseconds(round * 37 % 100));
            // The bytes the snapshot does not hold back as they were, so that
            // the cheat's own mark on them shows that it was played.
            sim->Memory().Write(sim->SectorAddress(0), clean);
            const auto pressed = Clock::now();
            sim->Play(cheat);
            Bytes now;
            driver::WaitUntil(
                [&] { return HeldValues(now = SectorTable(*sim)) == cleanHeld; },
                std::string("the guard to put back a ") + name, driver::Milliseconds(5000));
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
            bool marked = false;
            for (std::int32_t s = 0; s < sectors; ++s) {
                const std::size_t at = static_cast<std::size_t>(s) * kSectorRecordSize;
                marked = marked || (cheat == Cheat::Flood ? now[at + kSectorMediumOffset] == 1 &&
                                                                clean[at + kSectorMediumOffset] == 0
                                                          : now[at + kSectorColormapOffset] != 0);
            }
            ASSERT_TRUE(marked) << "the cheat left no mark";
            for (std::size_t i = 0; i < now.size(); ++i) {
                const auto offset = static_cast<std::uint32_t>(i % kSectorRecordSize);
                if (IsHeld(offset)) continue;
                const bool cheated = cheat == Cheat::Flood ? offset == kSectorMediumOffset
                                                           : offset >= kSectorColormapOffset &&
                                                                 offset < kSectorColormapOffset + 4;
                if (!cheated) {
                    ASSERT_EQ(now[i], clean[i]) << "byte " << i << " was written";
                }
            }
        }
        std::printf("[ guard    ] %s of %d sectors, back after: %s\n", name, sectors,
                    Distribution(latencies).c_str());
        RecordProperty(std::string(name) + "_latency", Distribution(latencies));
    }
    EXPECT_EQ(MessageBoxes(app->Process().Id()), 0u);
}

// The host starts another level: the guard stops by itself, says why, and
// writes nothing into the new level, nor into the old one's memory.
TEST_F(InGameE2e, AChangeOfLevelStopsTheGuardAndNothingIsWrittenIntoTheNewLevel) {
    StartBoth({.level = "canyon_oasis.jkl", .sectors = 60});
    ExpectHeard(VK_F8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    ExpectHeard(VK_F11, "Guard: on for canyon_oasis.jkl", "complete");
    const std::uint32_t oldTable = sim->SectorAddress(0);
    const std::size_t lines = Lines().size();
    const std::size_t sounds = Sounds().size();
    sim->Play(Cheat::ChangeLevel);
    const Bytes built = SectorTable(*sim);
    const std::string level = LevelNameOf(*sim);
    ASSERT_NE(level, "canyon_oasis.jkl");
    WaitForHeard(lines, sounds,
                 "Guard: stopped because the running level is " + level +
                     ", not the snapshot's canyon_oasis.jkl; nothing was written into it.",
                 "dialog-error");
    const Bytes oldBefore = sim->Memory().Read(oldTable, 60 * kSectorRecordSize);
    EXPECT_EQ(SectorTable(*sim), built);

    // Stopped: a flood of the new level stays, and the old table too.
    sim->Play(Cheat::Flood);
    const Bytes flooded = SectorTable(*sim);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(SectorTable(*sim), flooded);
    EXPECT_EQ(sim->Memory().Read(oldTable, 60 * kSectorRecordSize), oldBefore);
    EXPECT_EQ(Lines().size(), lines + 1) << Joined(Lines());
    // Off: its key turns it on again, and it stops again at once.
    ExpectHeard(VK_F11, "Guard: on for canyon_oasis.jkl", "complete");
}

// Another program holds Ctrl+Shift+F9: Quellmark says so once, at start, in
// a box (the player is at the desktop then), takes the other keys, and its
// menu entry still restores the level.
TEST_F(InGameE2e, AKeyThatAnotherProgramHoldsIsSaidOnceAndItsMenuEntryStillWorks) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, VK_F9));
    sim.emplace(GameSim::Start({.sectors = 20}));
    app.emplace(QuellmarkApp::Start(
        scratch.Listed(),
        {.environment = {"QUELLMARK_SOUND_LOG=" + SoundsPath()}, .outputFile = LinesPath()}));
    const driver::MessageBoxWindow box = driver::WaitForMessageBox(app->Process().Id());
    EXPECT_EQ(box.Title(), "ERROR");
    EXPECT_EQ(box.Text(),
              "Ctrl+Shift+F9 is taken by another program, so it does not work in the game; "
              "\"Restore Level\" in the In Game menu still works.");
    box.PressOk();
    UnregisterHotKey(nullptr, 1);

    GameInFront();
    ExpectHeard(VK_F8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    sim->Play(Cheat::Flood);
    const int id = MenuIdOf(MainForm(), "mnuRestoreLevel");
    ASSERT_GE(id, 0);
    app->MainWindow().PostCommand(id);
    const driver::MessageBoxWindow restored = driver::WaitForMessageBox(app->Process().Id());
    EXPECT_EQ(restored.Text(), "Level Has Been Restored!");
    restored.PressOk();
    EXPECT_EQ(MessageBoxes(app->Process().Id()), 0u);
}

}  // namespace
}  // namespace quellmark
