/*
 * Lays out one small level with known contents in two different fakes. Each constructor hands
 * BuildLevel a function that stores bytes in its own fake, and all of the level goes through that
 * function. The layout leaves out the sector count, so SetSectorCount has to supply it before a
 * caller relies on it. Places reports the addresses of the timed fields, with two of their values
 * read at the time of the call.
 */
#include "native_targets.h"

#include <functional>
#include <string>

namespace quellmark::bench {
namespace {

constexpr char kLevelName[] = "canyon_oasis.jkl";
constexpr std::u16string_view kPlayerName = u"Rook";

using Poke = std::function<void(std::uint32_t address, const void* bytes, std::size_t size)>;

// Splits the value lowest byte first, whatever the host's byte order: 0x00A01000 goes out as 00 10
// A0 00.
void PokeLong(const Poke& poke, std::uint32_t address, std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    poke(address, bytes, sizeof bytes);
}

// The level pointer, the level record with its name, `capacity` sector records
// with distinct bytes in every field, and a player's name in slot 1.
void BuildLevel(const Poke& poke, std::int32_t capacity) {
    PokeLong(poke, kNativeProfile.levelPointerAddress, kNativeRecord);
    PokeLong(poke, kNativeRecord + kFirstSectorOffset, kNativeFirstSector);
    // The array starts zeroed and the copy drops the literal's own terminator, so zeros follow the
    // 16 characters. The name must not outgrow kLevelNameCount.
    unsigned char name[kLevelNameCount + 1] = {};
    std::copy(std::begin(kLevelName), std::end(kLevelName) - 1, name);
    poke(kNativeRecord + kLevelNameOffset, name, sizeof name);
    for (std::size_t i = 0; i < kPlayerName.size(); ++i) {
        const unsigned char unit[2] = {static_cast<unsigned char>(kPlayerName[i]),
                                       static_cast<unsigned char>(kPlayerName[i] >> 8)};
        // Each character takes two bytes, low byte first, so the 'k' at index 3 lands at offset 6.
        poke(kNativeProfile.nameTableAddress + 2 * static_cast<std::uint32_t>(i), unit, 2);
    }
    unsigned char record[kSectorRecordSize];
    for (std::int32_t sector = 0; sector < capacity; ++sector) {
        for (std::uint32_t b = 0; b < kSectorRecordSize; ++b) {
            // Sector 0 starts 1, 2, 3 and sector 1 starts 8, 9, 10. The cast keeps the low eight
            // bits, so 256 becomes 0.
            record[b] = static_cast<unsigned char>(sector * 7 + static_cast<std::int32_t>(b) + 1);
        }
        poke(kNativeFirstSector + kSectorRecordSize * static_cast<std::uint32_t>(sector), record,
             sizeof record);
    }
}

std::uint32_t SectorCountAddress() { return kNativeRecord + kSectorCountOffset; }

}  // namespace

FlatTarget::FlatTarget(std::int32_t capacity) : game_(kNativeProfile.windowTitle) {
    BuildLevel([this](std::uint32_t address, const void* bytes,
                      std::size_t size) { game_.Poke(address, bytes, size); },
               capacity);
}

void FlatTarget::SetSectorCount(std::int32_t count) {
    game_.PokeLong(SectorCountAddress(), count);
}

BenchPlaces FlatTarget::Places() const {
    return {kNativeFirstSector + kSectorPair0Offset,
            game_.PeekLong(kNativeFirstSector + kSectorPair0Offset),
            kNativeFirstSector + kSectorByteOffset,
            game_.PeekByte(kNativeFirstSector + kSectorByteOffset),
            kNativeProfile.nameTableAddress,
            kNativeRecord + kLevelNameOffset};
}

// The initialiser starts the process on platform_, so platform_ must stay declared ahead of
// processId_.
RecordingTarget::RecordingTarget(std::int32_t capacity)
    : processId_(platform_.StartProcess(std::string(kNativeProfile.windowTitle))) {
    testing::FakeProcess& process = Process();
    process.Map(kNativeProfile.levelPointerAddress, 4);
    process.Map(kNativeProfile.nameTableAddress, 64);
    // One region covers the 0x1000 bytes from the level record to the first sector, then capacity
    // + 1 sector records. With a capacity of 10 that is 11 records, one more than BuildLevel
    // fills.
    process.Map(kNativeRecord, kNativeFirstSector - kNativeRecord +
                                   kSectorRecordSize * static_cast<std::uint32_t>(capacity + 1));
    BuildLevel(
        [&process](std::uint32_t address, const void* bytes, std::size_t size) {
            const auto* begin = static_cast<const std::uint8_t*>(bytes);
            process.Poke(address, std::vector<std::uint8_t>(begin, begin + size));
        },
        capacity);
}

void RecordingTarget::SetSectorCount(std::int32_t count) {
    Process().PokeLong(SectorCountAddress(), count);
}

BenchPlaces RecordingTarget::Places() {
    const testing::FakeProcess& process = Process();
    return {kNativeFirstSector + kSectorPair0Offset,
            process.PeekLong(kNativeFirstSector + kSectorPair0Offset),
            kNativeFirstSector + kSectorByteOffset,
            process.Peek(kNativeFirstSector + kSectorByteOffset, 1)[0],
            kNativeProfile.nameTableAddress,
            kNativeRecord + kLevelNameOffset};
}

}  // namespace quellmark::bench
