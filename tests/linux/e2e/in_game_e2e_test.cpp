// From inside the game: the native Quellmark behind gamesim.exe, which has
// the keyboard, and the in-game keys pressed through XTest as a keyboard
// presses them, also with Caps Lock and Num Lock on and held until the
// server repeats them. Each key does what its button does, no message box
// opens, and the outcome is a line on Quellmark's standard error and a sound,
// whose name the test's player (QUELLMARK_SOUND_LOG) writes down. The guard
// against the simulator's Flood and Disco buttons, 50 times each, with the
// time until every value is back; a Change Level that stops it; a key that
// another X client holds.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "game_layout.h"
#include "game_sim_process.h"
#include "level_fields.h"
#include "quellmark_program.h"
#include "seen_places.h"
#include "test_display.h"
#include "wait_figures.h"
#include "x_input.h"

namespace quellmark::linuxtest {
namespace {

using gamesim::kSectorRecordSize;
using Clock = std::chrono::steady_clock;

constexpr Milliseconds kHeardTimeout{10000};
constexpr int kSimulatorX = 660;
constexpr int kSimulatorY = 300;
// What the X server calls the in-game keys' function keys.
constexpr std::uint32_t kF9Keysym = 0xFFC6;

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

std::string LevelNameOf(const GameSimProcess& sim) {
    std::string name;
    for (std::uint8_t byte :
         sim.Memory().Read(sim.LevelRecordAddress() + gamesim::kLevelNameOffset, 21)) {
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

using testfigures::Distribution;

// Ctrl+Shift+F9 grabbed on the root window by another client of the
// display, as a desktop's own shortcut would be, for as long as it lives.
class KeyHeldElsewhere {
public:
    KeyHeldElsewhere() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                                  static_cast<std::uint8_t>(count)),
            nullptr);
        if (!mapping) throw std::runtime_error("no keyboard mapping");
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t keycode = 0;
        for (int i = 0; i < count && keycode == 0; ++i) {
            if (keysyms[i * mapping->keysyms_per_keycode] == kF9Keysym) {
                keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i);
            }
        }
        std::free(mapping);
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root,
                                              XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, keycode,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error || keycode == 0) {
            std::free(error);
            throw std::runtime_error("the test could not grab Ctrl+Shift+F9");
        }
    }
    ~KeyHeldElsewhere() { xcb_disconnect(connection_); }
    KeyHeldElsewhere(const KeyHeldElsewhere&) = delete;
    KeyHeldElsewhere& operator=(const KeyHeldElsewhere&) = delete;

private:
    xcb_connection_t* connection_;
};

class InGameE2e : public ::testing::Test {
protected:
    InGameE2e() {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    void StartBoth(const GameSimSettings& settings) {
        sim.emplace(GameSimProcess::Start(display, settings));
        sim->MoveTo(display, kSimulatorX, kSimulatorY);
        StartQuellmark();
        GameInFront();
    }
    void StartQuellmark() {
        app.emplace(QuellmarkProgram::Start(
            display, {.folder = folder_,
                      .environment = {"QUELLMARK_SOUND_LOG=" + SoundsPath()},
                      .logName = "in-game.log"}));
    }
    // The simulator takes the keyboard, as the game does when the player
    // goes back to it; again, if Quellmark's window took it back meanwhile
    // (as it does once its message box has gone).
    void GameInFront() { InFront(sim->Window()); }
    void InFront(xcb_window_t window) {
        const bool inFront = WaitUntil(
            [&] {
                display.Activate(window);
                if (display.FocusFollowsPointer()) {
                    const TestDisplay::Point origin = display.Origin(window);
                    input.MoveTo(origin.x + 2, origin.y + 2);
                }
                return WaitUntil([&] { return display.FocusIn(window); }, Milliseconds(200));
            },
            kHeardTimeout);
        ASSERT_TRUE(inFront) << "\"" << display.Caption(window) << "\" did not take the keyboard";
    }
    std::string SoundsPath() const { return folder_ + "/sounds.log"; }
    std::vector<std::string> Sounds() const { return FileLines(SoundsPath()); }
    std::vector<std::string> Lines() const { return app->Lines(); }
    bool MessageBoxShown() const {
        for (const char* title : {"ERROR", "SUCCESS", "Success"}) {
            if (app->Window(title) != 0) return true;
        }
        return false;
    }

    void ExpectHeard(int functionKey, const std::string& line, const std::string& sound,
                     Milliseconds held = Milliseconds(0)) {
        const std::size_t lines = Lines().size();
        const std::size_t sounds = Sounds().size();
        input.PressWithCtrlShift(functionKey, held);
        WaitForHeard(lines, sounds, line, sound);
        EXPECT_FALSE(MessageBoxShown());
        EXPECT_TRUE(display.FocusIn(sim->Window()));
    }
    void WaitForHeard(std::size_t lines, std::size_t sounds, const std::string& line,
                      const std::string& sound) const {
        const bool heard = WaitUntil(
            [&] { return Lines().size() > lines && Sounds().size() > sounds; }, kHeardTimeout);
        ASSERT_TRUE(heard) << "no line \"" << line << "\":" << Joined(Lines()) << Joined(Sounds());
        EXPECT_EQ(Lines().at(lines), line);
        EXPECT_EQ(Sounds().at(sounds), sound);
    }

    TestDisplay display;
    XInput input;
    std::optional<GameSimProcess> sim;
    std::optional<QuellmarkProgram> app;

private:
    std::string folder_ = Session::ScratchFile("folder-in-game");
};

// Each key with the simulator in front: what its button does, heard and
// written, with Caps Lock on, with Num Lock on, and held down long enough
// for the server to repeat it, which starts the operation once.
TEST_F(InGameE2e, EachKeyDoesWhatItsButtonDoesWithTheGameInFrontAndIsHeard) {
    StartBoth({.level = "canyon_oasis.jkl", .sectors = 40});
    ExpectHeard(8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    const Bytes clean = SectorRecords(*sim);

    sim->Press(display, input, Cheat::Flood);
    ASSERT_TRUE(WaitUntil([&] { return SectorRecords(*sim) != clean; }, kHeardTimeout));
    sim->Press(display, input, Cheat::Disco);
    Bytes tampered;
    ASSERT_TRUE(WaitUntil(
        [&] {
            tampered = SectorRecords(*sim);
            for (std::size_t at = 0; at < tampered.size(); at += kSectorRecordSize) {
                if (tampered[at + gamesim::kSectorColormapOffset] != 0) return true;
            }
            return false;
        },
        kHeardTimeout));
    // The sim took the keyboard again with the clicks.
    input.ToggleCapsLock();
    ExpectHeard(9, "SUCCESS: Level Has Been Restored!", "complete");
    input.ToggleCapsLock();
    EXPECT_EQ(SectorRecords(*sim), AfterRestore(clean, tampered));

    // "Restore Player": its first step puts 0.065 (0x3D851EB8) at offset
    // 44 of Jedi Knight's player record. Held a while, it runs once.
    const std::uint32_t player = sim->PlayerRecordAddress();
    sim->Memory().Write(player, Bytes(gamesim::kPlayerRecordSize, 0xEE));
    input.ToggleNumLock();
    ExpectHeard(10, "SUCCESS: Player Has Been Restored!", "complete", Milliseconds(1500));
    input.ToggleNumLock();
    EXPECT_EQ(sim->Memory().ReadWord(player + 44), 0x3D851EB8u);
    std::this_thread::sleep_for(Milliseconds(300));
    EXPECT_EQ(Lines().size(), 3u) << Joined(Lines());
    EXPECT_EQ(Sounds().size(), 3u) << Joined(Sounds());

    // The guard, on and off by its key; a flood changes the flags of the
    // sectors not under water already.
    ExpectHeard(11, "Guard: on for canyon_oasis.jkl", "complete");
    int dry = 0;
    for (std::size_t at = 0; at < clean.size(); at += kSectorRecordSize) {
        dry += (clean[at + gamesim::kSectorFlagsOffset] & gamesim::kSectorUnderwater) == 0;
    }
    const std::size_t lines = Lines().size();
    const std::size_t sounds = Sounds().size();
    sim->Memory().Write(sim->SectorAddress(0), clean);
    sim->Press(display, input, Cheat::Flood);
    WaitForHeard(lines, sounds,
                 "Guard: put back " + std::to_string(dry) + " values of canyon_oasis.jkl",
                 "complete");
    EXPECT_EQ(RestoredBytes(SectorRecords(*sim)), RestoredBytes(clean));
    ExpectHeard(11, "Guard: off", "complete");

    sim->Press(display, input, Cheat::ChangeLevel);
    ASSERT_TRUE(WaitUntil([&] { return LevelNameOf(*sim) != "canyon_oasis.jkl"; },
                          kHeardTimeout));
    ExpectHeard(9, "ERROR: CANNOT RESTORE: Loaded snapshot incorrect for level running!",
                "dialog-error");
}

// 50 floods and 50 discos with the guard on: every value the cheater changed
// that the snapshot holds comes back, measured from the click on the button
// to the first read of the simulator's memory that finds the cheat's mark on
// a byte the snapshot does not hold and every held value back; what it does
// not hold stays as the cheater left it.
TEST_F(InGameE2e, TheGuardPutsBackEveryFloodAndDiscoAndNothingTheSnapshotDoesNotHold) {
    const std::int32_t sectors = 120;
    StartBoth({.level = "canyon_oasis.jkl", .sectors = sectors});
    ExpectHeard(8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    ExpectHeard(11, "Guard: on for canyon_oasis.jkl", "complete");
    const Bytes clean = SectorRecords(*sim);
    const Bytes cleanHeld = RestoredBytes(clean);

    for (const Cheat cheat : {Cheat::Flood, Cheat::Disco}) {
        const char* name = cheat == Cheat::Flood ? "Flood" : "Disco";
        const std::uint32_t mark = cheat == Cheat::Flood ? gamesim::kSectorMediumOffset
                                                         : gamesim::kSectorColormapOffset;
        std::vector<double> latencies;
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(round));
            // Each cheat at another moment between two looks of the guard,
            // 0 to 99 ms after the one that put the last back.
            std::this_thread::sleep_for(std::chrono::milliseconds(round * 37 % 100));
            sim->Memory().Write(sim->SectorAddress(0), clean);
            const auto pressed = Clock::now();
            sim->Press(display, input, cheat);
            Bytes now;
            const bool back = WaitUntil(
                [&] {
                    now = SectorRecords(*sim);
                    bool marked = false;
                    for (std::size_t at = 0; at < now.size(); at += kSectorRecordSize) {
                        marked = marked || now[at + mark] != clean[at + mark];
                    }
                    return marked && RestoredBytes(now) == cleanHeld;
                },
                Milliseconds(5000), Milliseconds(1));
            ASSERT_TRUE(back) << "the guard did not put back a " << name;
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
            for (std::size_t i = 0; i < now.size(); ++i) {
                const std::size_t offset = i % kSectorRecordSize;
                if (Restored(offset)) continue;
                const bool cheated = cheat == Cheat::Flood ? offset == mark
                                                           : offset >= mark && offset < mark + 4;
                if (!cheated) {
                    ASSERT_EQ(now[i], clean[i]) << "byte " << i << " was written";
                }
            }
        }
        std::printf("[ guard    ] %s of %d sectors, back after: %s\n", name, sectors,
                    Distribution(latencies).c_str());
        RecordProperty(std::string(name) + "_latency", Distribution(latencies));
    }
    EXPECT_FALSE(MessageBoxShown());
}

// The host starts another level: the guard stops by itself, says why, and
// writes nothing into the new level, nor into the old one's memory.
TEST_F(InGameE2e, AChangeOfLevelStopsTheGuardAndNothingIsWrittenIntoTheNewLevel) {
    StartBoth({.level = "canyon_oasis.jkl", .sectors = 60});
    ExpectHeard(8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    ExpectHeard(11, "Guard: on for canyon_oasis.jkl", "complete");
    const std::uint32_t oldTable = sim->SectorAddress(0);
    const std::size_t lines = Lines().size();
    const std::size_t sounds = Sounds().size();
    sim->Press(display, input, Cheat::ChangeLevel);
    ASSERT_TRUE(WaitUntil([&] { return LevelNameOf(*sim) != "canyon_oasis.jkl"; },
                          kHeardTimeout));
    const Bytes built = SectorRecords(*sim);
    const std::string level = LevelNameOf(*sim);
    WaitForHeard(lines, sounds,
                 "Guard: stopped because the running level is " + level +
                     ", not the snapshot's canyon_oasis.jkl; nothing was written into it.",
                 "dialog-error");
    const Bytes oldBefore = sim->Memory().Read(oldTable, 60 * kSectorRecordSize);
    EXPECT_EQ(SectorRecords(*sim), built);

    sim->Press(display, input, Cheat::Flood);
    ASSERT_TRUE(WaitUntil([&] { return SectorRecords(*sim) != built; }, kHeardTimeout));
    const Bytes flooded = SectorRecords(*sim);
    std::this_thread::sleep_for(Milliseconds(600));
    EXPECT_EQ(SectorRecords(*sim), flooded);
    EXPECT_EQ(sim->Memory().Read(oldTable, 60 * kSectorRecordSize), oldBefore);
    EXPECT_EQ(Lines().size(), lines + 1) << Joined(Lines());
    ExpectHeard(11, "Guard: on for canyon_oasis.jkl", "complete");
}

// Another client holds Ctrl+Shift+F9: Quellmark says so once, at start, in
// a box (the player is at the desktop then) and its line, takes the other
// keys, and its menu entry still restores the level.
TEST_F(InGameE2e, AKeyThatAnotherClientHoldsIsSaidOnceAndItsMenuEntryStillWorks) {
    sim.emplace(GameSimProcess::Start(display, {.sectors = 20}));
    sim->MoveTo(display, kSimulatorX, kSimulatorY);
    std::optional<KeyHeldElsewhere> held;
    held.emplace();
    StartQuellmark();
    app->WaitForLines(1);
    EXPECT_EQ(Lines().at(0),
              "ERROR: Ctrl+Shift+F9 is taken by another program, so it does not work in the "
              "game; \"Restore Level\" in the In Game menu still works.");
    app->AnswerMessage(input, "ERROR");
    held.reset();
    // The box gives the keyboard back to the main window as it goes; only
    // then does the game take it.
    ASSERT_TRUE(WaitUntil([&] { return display.FocusIn(app->MainWindow()); }, kHeardTimeout))
        << "the main window did not take the keyboard back from its box";

    GameInFront();
    ExpectHeard(8, "SUCCESS: Snapshot Taken of canyon_oasis.jkl!", "complete");
    input.PressWithCtrlShift(9);  // nobody's now, and not Quellmark's
    std::this_thread::sleep_for(Milliseconds(300));
    EXPECT_EQ(Lines().size(), 2u) << Joined(Lines());

    InFront(app->MainWindow());
    input.PressWithAlt('i');
    std::this_thread::sleep_for(Milliseconds(200));
    input.Type("r");
    app->WaitForLines(3);
    EXPECT_EQ(Lines().at(2), "SUCCESS: Level Has Been Restored!");
    app->AnswerMessage(input, "SUCCESS");
}

}  // namespace
}  // namespace quellmark::linuxtest
