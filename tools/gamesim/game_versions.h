// The three versions of the game as the simulator plays them: the whole caption
// of the game's window and the four fixed addresses of each. They are written
// out here on their own and not taken from Quellmark's profiles: a wrong
// address in a profile must find nothing in the simulated game, as it would
// find nothing in the real one. The end-to-end tests find their way through
// the simulator's memory by this table too.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_profile.h"  // GameVersion only, as the key

namespace quellmark::gamesim {

struct SimulatedVersion {
    GameVersion version;
    std::string_view argument;           // the simulator's --version value
    std::string_view windowTitle;        // the whole caption of the game's window
    std::uint32_t levelPointerAddress;   // holds the current level record's address
    std::uint32_t playerPointerAddress;  // holds the local player record's address
    std::uint32_t nameTableAddress;      // slot 1's name; the others follow 5044 bytes apart
    std::uint32_t noFadePatchAddress;    // the first of the 24 code bytes
};

inline constexpr SimulatedVersion kSimulatedVersions[] = {
    {GameVersion::JkV100, "jk100", "Jedi Knight", 0x008339C8, 0x008319A4, 0x008C4CA0, 0x004C8B67},
    {GameVersion::JkV101, "jk101", "Jedi Knight", 0x00833A10, 0x008319EC, 0x008C4BE0, 0x004C8D57},
    {GameVersion::Mots, "mots", "Mysteries of the Sith", 0x008D60C8, 0x008D40A8, 0x009A9FA0,
     0x00517387},
};

constexpr const SimulatedVersion& SimulatedVersionOf(GameVersion version) {
    for (const SimulatedVersion& simulated : kSimulatedVersions) {
        if (simulated.version == version) return simulated;
    }
    return kSimulatedVersions[0];
}

}  // namespace quellmark::gamesim
