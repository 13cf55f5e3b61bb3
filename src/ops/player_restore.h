// Player restore: a fixed set of values written into the local player's record
// and one into the level record, to undo a cheater's tampering with the
// player's character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/game_access.h"

namespace quellmark {

// Record slots are numbered as in the Jedi Knight layout; MOTS inserted words
// after slots 0, 22 and 115, so its slots lie 1, 2 or 3 words further on.
std::int16_t MapPlayerSlot(GameVersion version, std::int16_t slot);

// The nearest binary32 to a decimal text with a point as separator, an
// optional leading minus and no exponent; the user's locale plays no part.
// Empty when the text is not such a number.
std::optional<float> ParseSingle(std::string_view text);

// Each accessor reads the record's address from the game anew, then moves the
// value at 4 x the mapped slot. A text that is no number writes nothing.
void WritePlayerSingle(GameAccess& game, std::int16_t slot, std::string_view text);
void WritePlayerLong(GameAccess& game, std::int16_t slot, std::int32_t value);
float ReadPlayerSingle(GameAccess& game, std::int16_t slot);
// The float at offset 212 of the current level record, in every version.
void WriteLevelSingle(GameAccess& game, float value);

// The thirty steps, always all of them, in order; 62 transfers, no message.
// All go to one game: once a transfer finds another window or process, it and
// the rest move nothing (OneGameScope).
void RestorePlayer(GameAccess& game);

}  // namespace quellmark
