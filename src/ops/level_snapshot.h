// The level snapshot: six values of every sector of a level and the level's
// name, recorded from the game while the level is clean and written back when
// a cheater has tampered with it.
//
// Every value is a transfer cycle of its own, and the game keeps running
// meanwhile: the host may start another level, or the game restart, in the
// middle of a take or a restore. So both re-read the level pointer and the
// running level's sector count after every kLevelCheckInterval sectors and
// once at the end (one check where the two coincide: a take checks at its
// end after the name, which comes after the sectors), and stop at once when
// either differs from what they read at the start. With c = max(1, ceil(n /
// 256)) checks of two reads each, an undisturbed operation on a level of n
// sectors makes exactly
//   TakeSnapshot   6n + 24 + 2c transfers: 3 for the level, 6 per sector,
//                  21 for the name, then the checks;
//   RestoreLevel   6n + 25 + 2c transfers when it writes: 3 for the level,
//                  1 and 21 for the name, 6 per sector, then the checks;
// that is 26 and 27 for n = 0, 626 and 627 for n = 100, 6032 and 6033 for
// n = 1000, 196882 and 196883 for n = 32767. The checks cost less than 1 %
// of the transfers from 30 sectors on, and 0.13 % for the largest levels.
//
// A second window with the game's caption raised above the first, or the game
// started anew, would take the rest of an operation's transfers to another
// process: the values of one level written into another game, and a restore
// reported whole. So each operation holds its transfers to the window and
// process of its first (OneGameScope): the first transfer that finds another
// moves nothing, and the operation stops and says so, as when the level
// changes.
#pragma once

#include <array>
#include <cstddef>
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
// Sectors between two checks that the running level is still the one that an
// operation started on.
inline constexpr std::size_t kLevelCheckInterval = 256;

// Records the running level into `held` and shows its name in both labels.
// Shows an "ERROR" message, and keeps the held snapshot and the labels, when the
// game cannot be reached, the level's sector count cannot be recorded, not
// every value could be read, or the running level or the game's window or
// process changed while it was being read. The sector reads run as one span of
// `progress`.
void TakeSnapshot(GameAccess& game, MainWindowView& view, HeldSnapshot& held,
                  OperationProgress& progress);

// Writes the held snapshot back into the running level once the level's name
// matches the snapshot's, and reports the outcome. Writes nothing when the
// running level has more sectors than the snapshot, stops writing as soon as
// it sees that the running level or the game's window or process changed, and
// reports success only when every write reached the level it started on. The
// sector writes run as one span of `progress`.
void RestoreLevel(GameAccess& game, MainWindowView& view, const HeldSnapshot& held,
                  OperationProgress& progress);

// The running level's name, 21 characters as read from one game.
std::string ReadRunningLevelName(GameAccess& game);

}  // namespace quellmark
