// A level in a fake game: the level pointer, the current level record and its
// sector records, at fixed places that no profile address touches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "game/game_profile.h"
#include "ops/level_snapshot.h"

namespace quellmark::testing {

class FakeLevel {
public:
    static constexpr std::uint32_t kRecord = 0x00700000;
    static constexpr std::uint32_t kFirstSector = 0x00710000;

    // Maps the profile's level pointer, the record and `roomForSectors`
    // records, and points the pointer at the record. The level starts with
    // `sectorCount` sectors and a 21-byte name.
    FakeLevel(FakeProcess& process, const GameProfile& profile, std::int32_t sectorCount,
              const std::string& name, std::uint32_t roomForSectors = 64)
        : process_(process) {
        process.Map(profile.levelPointerAddress, 4);
        process.Map(kRecord, 256);
        process.Map(kFirstSector, roomForSectors * kSectorRecordSize);
        process.PokeLong(profile.levelPointerAddress, static_cast<std::int32_t>(kRecord));
        process.PokeLong(kRecord + kFirstSectorOffset, static_cast<std::int32_t>(kFirstSector));
        SetSectorCount(sectorCount);
        SetName(name);
    }

    static std::uint32_t Sector(std::size_t i) {
        return kFirstSector + kSectorRecordSize * static_cast<std::uint32_t>(i);
    }

    void SetSectorCount(std::int32_t count) {
        process_.PokeLong(kRecord + kSectorCountOffset, count);
    }

    // The 21 bytes at offset 4, `name` padded with NULs.
    void SetName(const std::string& name) {
        std::vector<std::uint8_t> bytes(21, 0);
        for (std::size_t i = 0; i < name.size() && i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(name[i]);
        }
        process_.Poke(kRecord + kLevelNameOffset, bytes);
    }

    // Distinct bytes in every field of sectors [0, count), so a value in the
    // wrong place shows.
    void FillSectors(std::size_t count, std::uint8_t seed) {
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::uint8_t> record(kSectorRecordSize);
            for (std::size_t b = 0; b < record.size(); ++b) {
                record[b] = static_cast<std::uint8_t>(seed + 7 * i + b);
            }
            process_.Poke(Sector(i), record);
        }
    }

private:
    FakeProcess& process_;
};

}  // namespace quellmark::testing
