// Message texts that more than one operation shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_profile.h"

namespace quellmark {

inline constexpr std::string_view kErrorTitle = "ERROR";
inline constexpr std::string_view kNoSnapshotMessage = "No Snapshot Loaded or Taken!";

// The caption of the version's option in the main window, as the user knows it.
constexpr std::string_view VersionCaption(GameVersion version) {
    switch (version) {
        case GameVersion::JkV100: return "JK v1.00";
        case GameVersion::JkV101: return "JK v1.01";
        case GameVersion::Mots: break;
    }
    return "MOTS";
}

inline std::string SelectedVersionText(const GameProfile& profile) {
    return "the selected version (" + std::string(VersionCaption(profile.version)) + ")";
}

// A count and its noun, singular for exactly one: "1 byte", "0 bytes", "2 bytes".
inline std::string Counted(std::int64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace quellmark
