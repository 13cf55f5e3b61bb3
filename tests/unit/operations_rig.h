// The operations over a fake game, a recording view and files in memory.
#pragma once

#include <optional>
#include <string>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_snapshot_files.h"
#include "fake_view.h"
#include "game/game_access.h"
#include "ops/operations.h"

namespace quellmark::testing {

class OperationsRig {
public:
    explicit OperationsRig(GameVersion version = GameVersion::JkV100)
        : game(platform), ops(game, view, files) {
        ops.SelectGameVersion(version);
    }

    // Starts the game of the active profile, running a level of `sectorCount`
    // sectors; every byte of the `room` sector records holds a distinct value.
    FakeLevel& StartGame(std::int32_t sectorCount, const std::string& name,
                         std::uint32_t room = 64) {
        pid = platform.StartProcess(std::string(game.ActiveProfile().windowTitle));
        level.emplace(platform.Process(pid), game.ActiveProfile(), sectorCount, name, room);
        level->FillSectors(room, 0x11);
        return *level;
    }
    FakeProcess& Game() { return platform.Process(pid); }

    FakePlatform platform;
    GameAccess game;
    FakeView view;
    FakeSnapshotFiles files;
    Operations ops;
    std::uint32_t pid = 0;
    std::optional<FakeLevel> level;
};

}  // namespace quellmark::testing
