// The guard of the level: while it is on, Quellmark looks at the running level
// a few times a second and puts back every value of the held snapshot that
// differs, so that a cheater's flood is undone before the player has seen it.
//
// It is no blind rewrite: a look writes nothing unless the running level is
// the snapshot's (the same name, the same number of sectors, and the level
// pointer unchanged between the look and the writes), and it writes only the
// six values per sector that the snapshot holds, and of those only the ones
// that differ, each with a transfer of its own, in sector order. One look at
// a level of n sectors reads
//   1 the level pointer, 1 the sector count, 1 the first sector's address,
//   21 the name (ReadGameAnsiText, a byte each), 1 the sector table as one
//   block of 152 (n - 1) + 49 bytes (from the first sector's value at 4 to
//   the last one's byte at 52),
// 25 transfers whatever n is; then, when something differs, 2 to check the
// level and 1 per value put back, with another check of 2 after every
// kLevelCheckInterval values.
//
// It stops by itself, and says why, when the running level is not the
// snapshot's, when the game cannot be reached or read, when the level
// changes under it, and when a value cannot be written. Its looks go to the
// game (the window and its process) that its first look since it was turned
// on found: another copy raised above it, or the game started anew in a
// blink, stops it too, with nothing written there. When it puts values back
// it says how many, at most once every kReportInterval.
//
// Its looks come from the user interface's timer, on the user-interface
// thread, one at a time between the user's own operations.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "game/game_access.h"
#include "ops/clock.h"
#include "ops/level_snapshot.h"
#include "ops/main_window_view.h"
#include "ops/operation_progress.h"

namespace quellmark {

class LevelGuard {
public:
    static constexpr std::chrono::milliseconds kLookInterval{100};
    static constexpr std::chrono::milliseconds kReportInterval{1000};

    // Guards whatever `held` holds at each look: a snapshot taken or loaded
    // while it is on is the one it keeps from then on. A put-back of more
    // than kLevelCheckInterval values runs as a span of `progress`.
    LevelGuard(GameAccess& game, MainWindowView& view, const HeldSnapshot& held,
               OperationProgress& progress, const Clock& clock);

    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

    // Says GuardNews::On; with no snapshot held it shows "No Snapshot Loaded
    // or Taken!" instead and stays off.
    void TurnOn();
    // Says GuardNews::Off.
    void TurnOff();
    bool IsOn() const { return on_; }

    // One look, while it is on; nothing otherwise.
    void Look();

private:
    // One look, held to the game found by the looks before.
    void LookOnce();
    // Off, with the error that says why: "stopped because " + `reason` +
    // ".". What was put back since the last report goes unsaid, as the stop
    // is what the player must hear.
    void Stop(const std::string& reason);
    // Says how many values were put back since the last report, once
    // kReportInterval has passed since it.
    void ReportPutBack();

    GameAccess& game_;
    MainWindowView& view_;
    const HeldSnapshot& held_;
    OperationProgress& progress_;
    const Clock& clock_;
    bool on_ = false;
    std::optional<GameInstance> guarded_;  // found by the looks since TurnOn
    std::uint64_t unreported_ = 0;
    std::optional<Clock::TimePoint> lastReport_;
};

}  // namespace quellmark
