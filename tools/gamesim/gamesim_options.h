// The simulator's command line: which game version, which level, how many
// sectors, which players, and the seed that fills the records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game_layout.h"
#include "game_versions.h"

namespace quellmark::gamesim {

struct GameSimOptions {
    GameVersion version = GameVersion::JkV100;
    std::string levelName = "canyon_oasis.jkl";
    std::int32_t sectorCount = 120;
    std::uint32_t seed = 1;
    std::array<std::u16string, kPlayerSlots> playerNames = {u"Rook", u"Vela", u"Torvin", u"Shae"};
};

struct ParsedOptions {
    GameSimOptions options;
    std::string error;  // empty when the command line was understood
};

// `arguments` without the program name.
ParsedOptions ParseOptions(const std::vector<std::u16string>& arguments);

extern const char kUsage[];

}  // namespace quellmark::gamesim
