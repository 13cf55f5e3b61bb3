// Saving the held level snapshot to a ".snp" file and loading it back, as the
// Save Snapshot and Load Snapshot dialogs ask.
#pragma once

#include <string>
#include <string_view>

#include "game/game_access.h"
#include "ops/level_snapshot.h"
#include "ops/main_window_view.h"
#include "ops/path_rules.h"
#include "ops/snapshot_files.h"

namespace quellmark {

// `directory`, the rules' separator ("\" on Windows, "/" on POSIX) and
// `fileName`, joined as they stand: a root already ends in the separator, and
// the path then holds two in a row ("C:\\oasis.snp", "//oasis.snp").
std::string SnapshotPath(const PathRules& rules, std::string_view directory,
                         std::string_view fileName);

// On success closes the calling dialog, then shows the path in capitals with
// " Saved Successfully". Every refusal leaves the dialog open and any existing
// file as it was.
void SaveSnapshotFile(MainWindowView& view, SnapshotFiles& files, const HeldSnapshot& held,
                      std::string_view directory, std::string_view fileName);

// All or nothing: the held snapshot, its flag and both labels change only when
// the whole file decoded. On success closes the calling dialog, shows the path
// in capitals with " Loaded Successfully", then sets Label14 to the loaded name
// and Label15 to the running level's name.
void LoadSnapshotFile(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
                      HeldSnapshot& held, std::string_view directory, std::string_view fileName);

}  // namespace quellmark
