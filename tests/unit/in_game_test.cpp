// What the player does from inside the game, over a renderer that draws
// nothing and a fake game: the in-game keys taken at start and the ones
// another program holds, each key doing what its menu entry does without a
// message box, the outcome heard, written as a line and left in the status
// line's tool tip, the keys held back like any input, and the guard's timer,
// its check mark and its news.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "hooked_progress.h"
#include "ops/operations.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"

namespace quellmark {
namespace {

using testing::FakeForm;
using testing::FakeLevel;
using testing::FakeListing;
using testing::FakePlatform;
using testing::FakeRenderer;
using testing::HookedProgress;
using Kind = testing::PlatformCall::Kind;

constexpr int kTakeSnapshotKey = 8;
constexpr int kRestoreLevelKey = 9;
constexpr int kRestorePlayerKey = 10;
constexpr int kGuardKey = 11;
constexpr std::uint32_t kPlayerRecord = 0x00500000;
const std::vector<std::string> kStatusLine = {"Label12", "Label13", "Label14", "Label15"};

class RecordedSounds final : public OutcomeSounds {
public:
    void Play(OutcomeSound sound) override {
        played.push_back(sound);
        if (onPlay) onPlay();
    }
    std::vector<OutcomeSound> played;
    std::function<void()> onPlay;
};

class FakeClock final : public Clock {
public:
    TimePoint Now() const override { return now; }
    TimePoint now{};
};

class InGameTest : public ::testing::Test {
protected:
    void Start() {
        ASSERT_TRUE(session.Start(controller));
        renderer.log.clear();
    }
    FakeForm& Main() { return renderer.Form(FormId::Form1); }

    // The game of the active version with a level of `sectors` named
    // "oasis.jkl" and a player record.
    void StartGame(std::int32_t sectors = 20) {
        const GameProfile& profile = operations.ActiveProfile();
        pid = platform.StartProcess(std::string(profile.windowTitle));
        level.emplace(platform.Process(pid), profile, sectors, "oasis.jkl", 64);
        level->FillSectors(64, 0x31);
        platform.Process(pid).Map(profile.playerPointerAddress, 4);
        platform.Process(pid).Map(kPlayerRecord, 0x1000);
        platform.Process(pid).PokeLong(profile.playerPointerAddress,
                                       static_cast<std::int32_t>(kPlayerRecord));
    }
    // The cheater's flood: the flags byte of every sector.
    void Flood(std::size_t sectors) {
        for (std::size_t i = 0; i < sectors; ++i) {
            const std::uint32_t flags = FakeLevel::Sector(i) + 52;
            platform.Process(pid).Poke(flags, {static_cast<std::uint8_t>(
                                                  platform.Process(pid).Peek(flags, 1)[0] ^ 2)});
        }
    }
    std::vector<std::uint8_t> Sectors(std::size_t count) {
        return platform.Process(pid).Peek(FakeLevel::Sector(0),
                                          static_cast<std::uint32_t>(count * 152));
    }
    void ExpectHeard(OutcomeSound sound, const std::string& line) {
        ASSERT_FALSE(sounds.played.empty());
        EXPECT_EQ(sounds.played.back(), sound);
        ASSERT_FALSE(renderer.lines.empty());
        EXPECT_EQ(renderer.lines.back(), line);
        EXPECT_EQ(session.LastHeard(), line);
        for (const std::string& label : kStatusLine) {
            EXPECT_EQ(Main().toolTips[label], line) << label;
        }
    }

    FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    HookedProgress progress;
    FakeRenderer renderer;
    FakeListing listing;
    RecordedSounds sounds;
    FakeClock clock;
    FormSession session{renderer, listing, "C:\\games", sounds};
    Operations operations{game, session, files, progress, clock};
    UiController controller{operations, session};
    std::uint32_t pid = 0;
    std::optional<FakeLevel> level;
};

TEST_F(InGameTest, TheKeysAreTakenAtStartAndTheMenuShowsBothSwitches) {
    Start();
    EXPECT_EQ(renderer.taken, (std::set<int>{8, 9, 10, 11}));
    EXPECT_TRUE(renderer.messages.empty());
    EXPECT_TRUE(Main().menuChecks.at("mnuInGameKeys"));
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    EXPECT_TRUE(renderer.timers.empty());
}

// Said once, at start, in one message: which keys, and that their entries
// in the menu work all the same.
TEST_F(InGameTest, KeysThatAnotherProgramHoldsAreSaidOnceAndTheirEntriesStillWork) {
    renderer.heldByOthers = {9, 11};
    Start();
    EXPECT_EQ(renderer.taken, (std::set<int>{8, 10}));
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt,
              "Ctrl+Shift+F9 and Ctrl+Shift+F11 are taken by another program, so they do not "
              "work in the game; \"Restore Level\" and \"Guard the Level\" in the In Game menu "
              "still work.");
    EXPECT_EQ(renderer.messages[0].title, "ERROR");
    EXPECT_TRUE(Main().menuChecks.at("mnuInGameKeys"));

    renderer.PressKey(kRestoreLevelKey);  // another program's now
    EXPECT_EQ(renderer.messages.size(), 1u);
    EXPECT_TRUE(renderer.lines.empty());
    Main().Click("mnuRestoreLevel");
    ASSERT_EQ(renderer.messages.size(), 2u);
    EXPECT_EQ(renderer.messages[1].prompt, "No Snapshot Loaded or Taken!");

    FakeRenderer one;
    one.heldByOthers = {10};
    FormSession alone{one, listing, "C:\\games", sounds};
    Operations quiet{game, alone, files, progress, clock};
    UiController wiring{quiet, alone};
    ASSERT_TRUE(alone.Start(wiring));
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_EQ(one.messages[0].prompt,
              "Ctrl+Shift+F10 is taken by another program, so it does not work in the game; "
              "\"Restore Player\" in the In Game menu still works.");
}

// Each key does what its button does, and what would have been a message
// box is heard and written instead; the operations that show nothing when
// they work say so.
TEST_F(InGameTest, EachKeyDoesWhatItsButtonDoesAndItsOutcomeIsHeardNotShown) {
    Start();
    StartGame();
    renderer.PressKey(kTakeSnapshotKey);
    EXPECT_TRUE(operations.snapshotPresent());
    EXPECT_EQ(Main().texts["Label14"], "oasis.jkl");
    ExpectHeard(OutcomeSound::Success, "SUCCESS: Snapshot Taken of <oasis.jkl>!");

    const std::vector<std::uint8_t> clean = Sectors(20);
    Flood(20);
    renderer.PressKey(kRestoreLevelKey);
    EXPECT_EQ(Sectors(20), clean);
    ExpectHeard(OutcomeSound::Success, "SUCCESS: Level Has Been Restored!");

    platform.ClearCalls();
    renderer.PressKey(kRestorePlayerKey);
    EXPECT_EQ(platform.CountCalls(Kind::Write), 30u);  // the thirty steps
    ExpectHeard(OutcomeSound::Success, "SUCCESS: Player Has Been Restored!");

    // Failures are heard as errors.
    level->SetName("sky_temple.jkl");
    renderer.PressKey(kRestoreLevelKey);
    ExpectHeard(OutcomeSound::Error,
                "ERROR: CANNOT RESTORE: Loaded snapshot incorrect for level running!");
    platform.QuitProcess(pid);
    renderer.PressKey(kRestorePlayerKey);
    ExpectHeard(OutcomeSound::Error,
                "ERROR: Cannot restore the player: the game was not found for the selected "
                "version (JK v1.00); 0 of 62 transfers reached the game.");
    renderer.PressKey(kTakeSnapshotKey);
    ExpectHeard(OutcomeSound::Error,
                "ERROR: Cannot take a snapshot: the game was not found for the selected version "
                "(JK v1.00).");

    EXPECT_TRUE(renderer.messages.empty());
    EXPECT_EQ(sounds.played.size(), renderer.lines.size());
}

// The same key turns the guard on and off, heard; the menu entry does too,
// its check mark the only sign. What the guard does by itself is heard
// whichever way it was turned on.
TEST_F(InGameTest, TheGuardsKeyAndEntryTurnItOnAndOffAndItsTimerLooks) {
    Start();
    StartGame();
    renderer.PressKey(kGuardKey);
    ExpectHeard(OutcomeSound::Error, "ERROR: No Snapshot Loaded or Taken!");
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    EXPECT_TRUE(renderer.timers.empty());

    renderer.PressKey(kTakeSnapshotKey);
    renderer.PressKey(kGuardKey);
    ExpectHeard(OutcomeSound::Success, "Guard: on for <oasis.jkl>");
    EXPECT_TRUE(Main().menuChecks.at("mnuGuard"));
    ASSERT_EQ(renderer.timers.size(), 1u);
    EXPECT_EQ(renderer.timers[0]->interval, std::chrono::milliseconds(100));

    const std::vector<std::uint8_t> clean = Sectors(20);
    Flood(20);
    renderer.Tick();
    EXPECT_EQ(Sectors(20), clean);
    ExpectHeard(OutcomeSound::Success, "Guard: put back 20 values of <oasis.jkl>");
    const std::size_t heard = renderer.lines.size();
    renderer.Tick();
    EXPECT_EQ(renderer.lines.size(), heard);

    renderer.PressKey(kGuardKey);
    ExpectHeard(OutcomeSound::Success, "Guard: off");
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    EXPECT_TRUE(renderer.timers.empty());

    // From the menu: no sound, no line, the check mark and the timer.
    Main().Click("mnuGuard");
    EXPECT_TRUE(Main().menuChecks.at("mnuGuard"));
    EXPECT_EQ(renderer.timers.size(), 1u);
    EXPECT_EQ(renderer.lines.size(), heard + 1);
    Main().Click("mnuGuard");
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    EXPECT_TRUE(renderer.timers.empty());
    EXPECT_EQ(renderer.lines.size(), heard + 1);
    EXPECT_TRUE(renderer.messages.empty());
}

TEST_F(InGameTest, TheGuardStopsByItselfHeardAndUncheckedWhenTheLevelChanges) {
    Start();
    StartGame();
    Main().Click("Command9");
    Main().Click("mnuGuard");
    level->SetName("sky_temple.jkl");
    Flood(20);
    platform.ClearCalls();
    renderer.Tick();
    EXPECT_EQ(platform.CountCalls(Kind::Write), 0u);
    ExpectHeard(OutcomeSound::Error,
                "Guard: stopped because the running level is <sky_temple.jkl>, not the "
                "snapshot's <oasis.jkl>; nothing was written into it.");
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    EXPECT_TRUE(renderer.timers.empty());
    EXPECT_TRUE(renderer.messages.empty());
}

// A look waits while an operation or a message box holds the windows, and
// the user's own operations run while the guard is on.
TEST_F(InGameTest, TheGuardWaitsWhileAMessageBoxOrAnOperationHoldsTheWindows) {
    Start();
    StartGame();
    Main().Click("Command9");
    Main().Click("mnuGuard");
    std::size_t writesMeanwhile = 0;
    const auto tamperAndTick = [&] {
        Flood(20);
        const std::size_t before = platform.CountCalls(Kind::Write);
        renderer.Tick();
        writesMeanwhile += platform.CountCalls(Kind::Write) - before;
        Flood(20);  // as it was, for the operation's own writes
    };
    renderer.whileMessage = tamperAndTick;
    Main().Click("Command10");  // "Restore Level", and its message box
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt, "Level Has Been Restored!");
    renderer.whileMessage = nullptr;
    progress.onSector = tamperAndTick;
    Main().Click("Command9");
    progress.onSector = nullptr;
    EXPECT_EQ(writesMeanwhile, 0u);
    EXPECT_TRUE(renderer.lines.empty());

    const std::vector<std::uint8_t> clean = Sectors(20);
    Flood(20);
    renderer.Tick();
    EXPECT_EQ(Sectors(20), clean);
    EXPECT_TRUE(Main().menuChecks.at("mnuGuard"));
}

// A key is input like any other: dropped while an operation or a message
// box holds the windows, with the presses queued meanwhile; a box that waits
// is heard of, as it holds every later key until the player comes back.
TEST_F(InGameTest, AKeyWhileAnOperationOrAMessageBoxHoldsTheWindowsStartsNothing) {
    Start();
    StartGame();
    renderer.whileMessage = [&] { renderer.PressKey(kTakeSnapshotKey); };
    Main().Click("Command10");  // "No Snapshot Loaded or Taken!"
    renderer.whileMessage = nullptr;
    EXPECT_FALSE(operations.snapshotPresent());
    ExpectHeard(OutcomeSound::Error,
                "ERROR: \"Take a Snapshot\" was not started: a message box of Quellmark's waits "
                "to be closed.");

    const int drops = renderer.drops;
    int restoresMeanwhile = 0;
    progress.onSector = [&] {
        const std::size_t before = renderer.lines.size();
        renderer.PressKey(kRestoreLevelKey);
        restoresMeanwhile += static_cast<int>(renderer.lines.size() - before);
    };
    Main().Click("Command9");
    progress.onSector = nullptr;
    EXPECT_EQ(restoresMeanwhile, 0);
    EXPECT_GT(renderer.drops, drops);  // what came in meanwhile goes
    EXPECT_TRUE(operations.snapshotPresent());
}

// What came in while an operation ran goes before its outcome shows, so
// that a key the player presses on hearing it, or on seeing its box, counts;
// a look of the guard drops nothing.
TEST_F(InGameTest, KeysQueuedDuringAnOperationGoBeforeItsOutcomeShowsAndNoneAfter) {
    Start();
    StartGame();
    int dropsWhenHeard = -1;
    sounds.onPlay = [&] { dropsWhenHeard = renderer.drops; };
    int drops = renderer.drops;
    renderer.PressKey(kTakeSnapshotKey);
    EXPECT_EQ(dropsWhenHeard, drops + 1);
    EXPECT_EQ(renderer.drops, drops + 1);

    int dropsWhenShown = -1;
    renderer.whileMessage = [&] { dropsWhenShown = renderer.drops; };
    drops = renderer.drops;
    Main().Click("Command10");  // "Level Has Been Restored!"
    EXPECT_EQ(dropsWhenShown, drops + 1);
    EXPECT_EQ(renderer.drops, drops + 1);
    renderer.whileMessage = nullptr;

    Main().Click("mnuGuard");
    Flood(20);
    drops = renderer.drops;
    renderer.Tick();
    EXPECT_EQ(renderer.lines.back(), "Guard: put back 20 values of <oasis.jkl>");
    EXPECT_EQ(renderer.drops, drops);
}

// Keys Work in Game: off leaves the keys to the program in front, on takes
// them again and says again which another program holds.
TEST_F(InGameTest, KeysWorkInGameLeavesTheKeysAndTakesThemBack) {
    Start();
    StartGame();
    Main().Click("mnuInGameKeys");
    EXPECT_TRUE(renderer.taken.empty());
    EXPECT_FALSE(Main().menuChecks.at("mnuInGameKeys"));
    renderer.PressKey(kTakeSnapshotKey);
    EXPECT_FALSE(operations.snapshotPresent());

    renderer.heldByOthers = {8};
    Main().Click("mnuInGameKeys");
    EXPECT_EQ(renderer.taken, (std::set<int>{9, 10, 11}));
    EXPECT_TRUE(Main().menuChecks.at("mnuInGameKeys"));
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt,
              "Ctrl+Shift+F8 is taken by another program, so it does not work in the game; "
              "\"Take a Snapshot\" in the In Game menu still works.");
}

// A toolkit that toggles a check mark on its own when the entry is chosen is
// put right: the guard stays off without a snapshot.
TEST_F(InGameTest, AChosenSwitchShowsItsStateWhateverTheToolkitToggled) {
    Start();
    Main().menuChecks["mnuGuard"] = true;  // as FLTK does on a pick
    Main().Click("mnuGuard");
    EXPECT_FALSE(Main().menuChecks.at("mnuGuard"));
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt, "No Snapshot Loaded or Taken!");
}

// The snapshot dialogs keep the main window from the user's clicks, not the
// game from the player's keys: a key works while one is open.
TEST_F(InGameTest, AKeyWorksWhileASnapshotDialogIsOpen) {
    Start();
    StartGame();
    Main().Click("Command13");
    ASSERT_TRUE(renderer.IsOpen(FormId::Form4));
    renderer.PressKey(kTakeSnapshotKey);
    EXPECT_TRUE(operations.snapshotPresent());
    ExpectHeard(OutcomeSound::Success, "SUCCESS: Snapshot Taken of <oasis.jkl>!");
}

}  // namespace
}  // namespace quellmark
