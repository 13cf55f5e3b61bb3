// The no-fade-or-delete patch: 24 bytes of the game's code replaced so that a
// cheater can neither fade the local player out nor freeze the player without
// a heads-up display. It lasts until the game's process ends.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_access.h"

namespace quellmark {

using NoFadePatch = std::array<std::uint8_t, 24>;

// x86 code for both Jedi Knight versions; the MOTS sequence differs only in
// the structure offsets at bytes 2, 8, 12 and 15.
inline constexpr NoFadePatch kJkNoFadePatchBytes = {
    0x8B, 0x8E, 0x30, 0x01, 0x00, 0x00, 0x80, 0xA6, 0x32, 0x01, 0x00, 0x00,
    0x1F, 0x8B, 0x46, 0x34, 0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};
inline constexpr NoFadePatch kMotsNoFadePatchBytes = {
    0x8B, 0x8E, 0x38, 0x01, 0x00, 0x00, 0x80, 0xA6, 0x3A, 0x01, 0x00, 0x00,
    0x3F, 0x8B, 0x46, 0x3C, 0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};

// The active version's sequence at its noFadePatchAddress, one byte per
// transfer in ascending order; nothing is read first and nothing is reported.
// All 24 go to one game: once a byte's transfer finds another window or
// process, it and the rest are written nowhere (OneGameScope).
void ApplyNoFadePatch(GameAccess& game);

}  // namespace quellmark
