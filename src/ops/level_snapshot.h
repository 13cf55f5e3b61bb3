// The level snapshot: six values of every sector of a level and the level's
// name, recorded from the game while the level is clean and written back when
// a cheater has tampered with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_access.h"
#include "ops/main_window_view.h"
#include "ops/operation_progress.h"

namespace quellmark {

// Every array holds one spare entry per dimension beyond what it uses: n + 1
// sector entries, 4 values per triple, 3 per pair, 2 counts and 2 names. The
// spare entries are zero after a take, but a loaded file may hold anything in
// them, and a save writes them back as they were loaded.
struct LevelSnapshot {
    std::array<std::int16_t, 2> SectorCount{};               // entry 0: n
    std::array<std::string, 2> LevelName;                    // entry 0: 21 characters, NULs kept
    std::vector<std::uint8_t> SectorBytes;                   // n + 1 entries
    std::vector<std::array<std::int32_t, 4>> SectorTriples;  // n + 1 entries
    std::vector<std::array<std::int32_t, 3>> SectorPairs;    // n + 1 entries

    bool operator==(const LevelSnapshot&) const = default;
};

// The snapshot held for the whole run. `present` is false until the first take
// or load and never goes back; until then the arrays are not looked at.
struct HeldSnapshot {
    LevelSnapshot snapshot;
    bool present = false;
};

// Where the game keeps a level. The current level record's address is the word
// at the profile's levelPointerAddress; its sector records follow each other.
inline constexpr std::uint32_t kLevelNameOffset = 4;
inline constexpr std::int16_t kLevelNameCount = 20;  // ReadGameAnsiText reads 21 characters
inline constexpr std::uint32_t kSectorCountOffset = 76;
inline constexpr std::uint32_t kFirstSectorOffset = 80;
inline constexpr std::uint32_t kSectorRecordSize = 152;
inline constexpr std::uint32_t kSectorPair0Offset = 4;
inline constexpr std::uint32_t kSectorPair1Offset = 8;
inline constexpr std::uint32_t kSectorTriple0Offset = 16;
inline constexpr std::uint32_t kSectorTriple1Offset = 20;
inline constexpr std::uint32_t kSectorTriple2Offset = 24;
inline constexpr std::uint32_t kSectorByteOffset = 52;
inline constexpr std::int32_t kMaxSectorCount = 32767;  // SectorCount is 16-bit

// Records the running level into `held` and shows its name in both labels.
// Shows an "ERROR" message, and keeps the held snapshot and the labels, when the
// game cannot be reached, the level's sector count cannot be recorded, or not
// every value could be read. The sector reads run as one span of `progress`.
void TakeSnapshot(GameAccess& game, MainWindowView& view, HeldSnapshot& held,
                  OperationProgress& progress);

// Writes the held snapshot back into the running level once the level's name
// matches the snapshot's, and reports the outcome. Writes nothing when the
// running level has more sectors than the snapshot, and reports success only
// when every write reached the game. The sector writes run as one span of
// `progress`.
void RestoreLevel(GameAccess& game, MainWindowView& view, const HeldSnapshot& held,
                  OperationProgress& progress);

// The running level's name, 21 characters as read from the game.
std::string ReadRunningLevelName(GameAccess& game);

}  // namespace quellmark
