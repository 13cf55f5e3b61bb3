// The renamer: show the names in the game's eight player slots and rename a
// slot's player to the slot's digit, so the host can kick a player whose name
// cannot be typed.
#pragma once

#include <cstdint>

#include "game/game_access.h"
#include "ops/main_window_view.h"

namespace quellmark {

inline constexpr int kPlayerSlots = 8;
inline constexpr std::uint32_t kPlayerSlotStride = 5044;
inline constexpr std::int16_t kPlayerNameBytes = 32;

// First byte of the name of `slot` (1..8), in 32-bit arithmetic.
std::uint32_t PlayerNameAddress(const GameProfile& profile, std::int16_t slot);

// Fills Text1..Text8, each right after its own read, slot 1 first. The names
// come from one game: once a byte's transfer finds another window or process,
// it and the rest read as 0 (OneGameScope).
void GetPlayerNames(GameAccess& game, MainWindowView& view);

// Writes the slot's digit as a Long over the name's first four bytes (digit,
// NUL unit), then refreshes all eight boxes from the same game. Out-of-range
// slots write '8'.
void RenamePlayer(GameAccess& game, MainWindowView& view, std::int16_t slot);

}  // namespace quellmark
