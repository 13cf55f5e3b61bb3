// Where the game keeps what Quellmark reads and writes, the same in all three
// versions: offsets inside the level, sector and player records and the name
// slots. Only the pointer variables, the name table and the code bytes sit at
// a version's fixed addresses; the records live wherever the game put them.
// The simulator builds its memory by these; the end-to-end tests find their
// way through it by them.
#pragma once

#include <array>
#include <cstdint>

namespace quellmark::gamesim {

// Level record, at the address held by the word at levelPointerAddress.
inline constexpr std::uint32_t kLevelRecordSize = 256;
inline constexpr std::uint32_t kLevelNameOffset = 4;  // 8-bit text, NUL-terminated
inline constexpr std::uint32_t kLevelNameCapacity = 32;
inline constexpr std::uint32_t kLevelSectorCountOffset = 76;
inline constexpr std::uint32_t kLevelSectorsOffset = 80;
inline constexpr std::uint32_t kLevelHorizonOffset = 208;  // float beside the gravity
inline constexpr std::uint32_t kLevelGravityOffset = 212;  // float, 4.0 in a clean level
inline constexpr std::uint32_t kLevelCeilingOffset = 216;  // float beside the gravity
inline constexpr float kNormalGravity = 4.0f;

// Sector records, one after another from the address at kLevelSectorsOffset.
inline constexpr std::uint32_t kSectorRecordSize = 152;
inline constexpr std::uint32_t kSectorIdOffset = 0;
inline constexpr std::uint32_t kSectorAmbientLightOffset = 4;  // float 0..1
inline constexpr std::uint32_t kSectorExtraLightOffset = 8;    // float 0..1
inline constexpr std::uint32_t kSectorColormapOffset = 12;     // word between light and tint
inline constexpr std::uint32_t kSectorTintOffsets[3] = {16, 20, 24};  // red, green, blue, 0..1
inline constexpr std::uint32_t kSectorVertexCountOffset = 28;  // word after the tint
inline constexpr std::uint32_t kSectorFlagsOffset = 52;
inline constexpr std::uint32_t kSectorMediumOffset = 53;  // byte after the flags
inline constexpr std::uint8_t kSectorUnderwater = 0x02;   // in the flags byte
inline constexpr std::int32_t kMaxSectorCount = 32767;

// Local player record, at the address held by the word at playerPointerAddress.
inline constexpr std::uint32_t kPlayerRecordSize = 720;

// Player slots: slot k's name is UTF-16LE at nameTableAddress + (k - 1) * stride.
inline constexpr int kPlayerSlots = 8;
inline constexpr std::uint32_t kNameSlotStride = 5044;
inline constexpr std::uint32_t kNameCapacityUnits = 32;  // including the NUL
inline constexpr std::uint32_t kSlotTeamOffset = 64;      // word after the name field

inline constexpr std::uint32_t NameSlotAddress(std::uint32_t nameTableAddress, int slot) {
    return nameTableAddress + static_cast<std::uint32_t>(slot - 1) * kNameSlotStride;
}

// The 24 code bytes at noFadePatchAddress, in a page that is executable and
// read-only. These are the game's own bytes before any patch.
inline constexpr std::uint32_t kCodeSize = 24;
using CodeBytes = std::array<std::uint8_t, kCodeSize>;
inline constexpr CodeBytes kJediKnightOriginalCode = {
    0x8B, 0x8E, 0x30, 0x01, 0x00, 0x00, 0x85, 0xC9, 0x74, 0x1A, 0x8B, 0x46,
    0x34, 0x50, 0x51, 0xE8, 0x34, 0xF2, 0xFF, 0xFF, 0x83, 0xC4, 0x08, 0x90};
inline constexpr CodeBytes kMotsOriginalCode = {
    0x8B, 0x8E, 0x38, 0x01, 0x00, 0x00, 0x85, 0xC9, 0x74, 0x1A, 0x8B, 0x46,
    0x3C, 0x50, 0x51, 0xE8, 0x54, 0xE1, 0xFF, 0xFF, 0x83, 0xC4, 0x08, 0x90};

}  // namespace quellmark::gamesim
