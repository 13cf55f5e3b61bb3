// The three supported game versions and the constants that locate the game's
// data in each of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace quellmark {

enum class GameVersion { JkV100, JkV101, Mots };

struct GameProfile {
    GameVersion version;
    std::string_view windowTitle;  // the whole caption of the game's top-level window
    std::uint32_t levelPointerAddress;
    std::uint32_t playerPointerAddress;
    std::uint32_t nameTableAddress;  // name of slot 1; the others follow 5044 bytes apart
    std::uint32_t noFadePatchAddress;
};

inline constexpr GameProfile kJkV100Profile{
    GameVersion::JkV100, "Jedi Knight", 0x008339C8, 0x008319A4, 0x008C4CA0, 0x004C8B67};
inline constexpr GameProfile kJkV101Profile{
    GameVersion::JkV101, "Jedi Knight", 0x00833A10, 0x008319EC, 0x008C4BE0, 0x004C8D57};
inline constexpr GameProfile kMotsProfile{
    GameVersion::Mots, "Mysteries of the Sith", 0x008D60C8, 0x008D40A8, 0x009A9FA0, 0x00517387};

constexpr const GameProfile& ProfileFor(GameVersion version) {
    switch (version) {
        case GameVersion::JkV100: return kJkV100Profile;
        case GameVersion::JkV101: return kJkV101Profile;
        case GameVersion::Mots: break;
    }
    return kMotsProfile;
}

}  // namespace quellmark
