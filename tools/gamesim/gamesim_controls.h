// The simulator window's class, control ids and button captions, for the
// end-to-end tests that read or press them from another process.
#pragma once

namespace quellmark::gamesim {

inline constexpr char kWindowClass[] = "QuellmarkGameSim";
inline constexpr int kShownSectors = 6;

enum ControlId : int {
    kLevelNameId = 100,
    kLevelRecordId,
    kSectorCountId,
    kSectorTableId,
    kGravityId,
    kPlayerRecordId,
    kSectorsGroupId,
    kPlayerNameId = 200,  // + slot - 1
    kSectorCellId = 300,  // + row * kSectorColumns + column
    kCodeGroupId = 400,
    kCodeBytesId,
    kCodeStateId,
    kFloodButtonId = 500,
    kDiscoButtonId,
    kGravityButtonId,
    kHighAsciiButtonId,
    kChangeLevelButtonId,
    kCheatLogId,  // list box: one line per cheat played
    kStatusId = 600,
};

// Sector number, ambient light, extra light, tint red, green, blue, flags.
inline constexpr int kSectorColumns = 7;

// The cheat buttons lie in one row, in the order of their ids, at these
// places of the window's client area in pixels.
inline constexpr int kCheatButtonLeft = 20;
inline constexpr int kCheatButtonPitch = 106;
inline constexpr int kCheatButtonTop = 384;
inline constexpr int kCheatButtonWidth = 100;
inline constexpr int kCheatButtonHeight = 24;

inline constexpr char kFloodCaption[] = "Flood";
inline constexpr char kDiscoCaption[] = "Disco";
inline constexpr char kGravityCaption[] = "Gravity";
inline constexpr char kHighAsciiCaption[] = "High-ASCII Name";
inline constexpr char kChangeLevelCaption[] = "Change Level";

}  // namespace quellmark::gamesim
