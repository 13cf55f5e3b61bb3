// The operations the user starts from Quellmark's windows, over one game, one
// main window view and one file store, with the level snapshot held for the
// whole run. Everything runs on the user-interface thread, one at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_access.h"
#include "ops/clock.h"
#include "ops/level_guard.h"
#include "ops/level_snapshot.h"
#include "ops/main_window_view.h"
#include "ops/operation_progress.h"
#include "ops/snapshot_files.h"

namespace quellmark {

class Operations {
public:
    Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files);
    // The level snapshot's take and restore report their sectors to
    // `progress`, which keeps the windows alive during a long level.
    Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
               OperationProgress& progress);
    // The guard keeps its reports apart by `clock`.
    Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
               OperationProgress& progress, const Clock& clock);

    Operations(const Operations&) = delete;
    Operations& operator=(const Operations&) = delete;

    // The version of the selected option, handed on to the game access as
    // the states of the "JK v1.00" and "JK v1.01" options.
    void SelectGameVersion(GameVersion selected);
    const GameProfile& ActiveProfile() const;

    void GetPlayerNames();
    void RenamePlayer(std::int16_t slot);

    void TakeSnapshot();
    void RestoreLevel();
    // `directory` as the dialog's directory list reports it, `fileName` bare;
    // the file is directory + "\" + fileName. On success the calling dialog is
    // closed (through the view) before the message.
    void SaveSnapshotFile(std::string_view directory, std::string_view fileName);
    void LoadSnapshotFile(std::string_view directory, std::string_view fileName);

    void RestorePlayer();
    void ApplyNoFadePatch();

    // From inside the game no message box may open, and every outcome must
    // be heard: these say through the view how the operations went that
    // show no message when they succeed. A take that worked shows "Snapshot
    // Taken of NAME!"; a player restore shows "Player Has Been Restored!"
    // when every value reached the game, and why not otherwise.
    void TakeSnapshotAndSay();
    void RestorePlayerAndSay();

    // The guard of the level (level_guard.h), over the held snapshot.
    void TurnGuardOn();
    void TurnGuardOff();
    bool GuardOn() const;
    void GuardLook();

    bool snapshotPresent() const;
    const LevelSnapshot& Snapshot() const;

private:
    GameAccess& game_;
    MainWindowView& view_;
    SnapshotFiles& files_;
    NoProgress noProgress_;
    OperationProgress& progress_;
    SteadyClock steadyClock_;
    HeldSnapshot held_;
    LevelGuard guard_;
};

}  // namespace quellmark
