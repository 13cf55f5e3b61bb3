#include "ops/operations.h"

#include "ops/no_fade_patch.h"
#include "ops/player_names.h"
#include "ops/player_restore.h"
#include "ops/snapshot_file.h"

namespace quellmark {

Operations::Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files)
    : game_(game), view_(view), files_(files), progress_(noProgress_) {}

Operations::Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
                       OperationProgress& progress)
    : game_(game), view_(view), files_(files), progress_(progress) {}

void Operations::SelectGameVersion(GameVersion selected) {
    game_.SelectGameVersion(selected == GameVersion::JkV100, selected == GameVersion::JkV101);
}

const GameProfile& Operations::ActiveProfile() const { return game_.ActiveProfile(); }

void Operations::GetPlayerNames() { quellmark::GetPlayerNames(game_, view_); }

void Operations::RenamePlayer(std::int16_t slot) { quellmark::RenamePlayer(game_, view_, slot); }

void Operations::TakeSnapshot() { quellmark::TakeSnapshot(game_, view_, held_, progress_); }

void Operations::RestoreLevel() { quellmark::RestoreLevel(game_, view_, held_, progress_); }

void Operations::SaveSnapshotFile(std::string_view directory, std::string_view fileName) {
    quellmark::SaveSnapshotFile(view_, files_, held_, directory, fileName);
}

void Operations::LoadSnapshotFile(std::string_view directory, std::string_view fileName) {
    quellmark::LoadSnapshotFile(game_, view_, files_, held_, directory, fileName);
}

void Operations::RestorePlayer() { quellmark::RestorePlayer(game_); }

void Operations::ApplyNoFadePatch() { quellmark::ApplyNoFadePatch(game_); }

bool Operations::snapshotPresent() const { return held_.present; }

const LevelSnapshot& Operations::Snapshot() const { return held_.snapshot; }

}  // namespace quellmark
