/*
 * Builds a copy of the game's data in this process and plays cheats on it. The pointer variables,
 * name table and code bytes go to fixed addresses inside one static block, while level, sector and
 * player records live on the heap and are reached through the pointers. CheckFixedAddresses must
 * succeed before an object is constructed, because the constructor writes to those addresses
 * directly. Readers follow the pointers stored in memory, as an outside program would, and check
 * them against the levels this object owns. Cheats use the same byte-wise load and store helpers,
 * and the contents come from a seeded generator, so equal options and equal steps give equal
 * values.
 */
#include "simulated_game.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace quellmark::gamesim {
namespace {

// The game's fixed addresses lie between 0x004C8000 and 0x009B3000 in every
// version. VirtualAlloc cannot reserve there under Wine, but zero-initialised
// static data goes into the image's .bss, which the loader maps right after
// the code, from about 0x0040D000 on; 8 MiB of it cover every version.
constexpr std::size_t kFixedMemorySize = 0x00800000;
// Left without an initial value on purpose: a nonzero one would move the block out of .bss and put
// all 8 MiB into the executable. The code reaches it through plain numeric addresses, so its size
// and its place in the image both matter.
unsigned char fixedMemory[kFixedMemorySize];

constexpr std::uint32_t kPageSize = 0x1000;

// Keeps the low 32 bits only. The records store addresses in 32-bit words, so the program has to
// run as a 32-bit process for them to lead back to the same memory.
std::uint32_t AddressOf(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The game memory is read through volatile bytes: another process changes it
// behind this program's back, and every read must see the bytes as they are.
volatile std::uint8_t* At(std::uint32_t address) {
    return reinterpret_cast<volatile std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

std::uint8_t LoadByte(std::uint32_t address) { return *At(address); }
void StoreByte(std::uint32_t address, std::uint8_t value) { *At(address) = value; }

// Puts the word together from its lowest byte up, so address needs no alignment. The bytes 00 00
// 80 40 give 0x40800000, which LoadFloat turns into 4.0.
std::uint32_t LoadWord(std::uint32_t address) {
    volatile std::uint8_t* bytes = At(address);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void StoreWord(std::uint32_t address, std::uint32_t value) {
    volatile std::uint8_t* bytes = At(address);
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

float LoadFloat(std::uint32_t address) {
    const std::uint32_t bits = LoadWord(address);
    float value;
    // Copies the bit pattern; a cast would convert the number, and reading through a float pointer
    // would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void StoreFloat(std::uint32_t address, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreWord(address, bits);
}

bool Covers(std::uint32_t address, std::uint32_t size) {
    const std::uint32_t begin = AddressOf(fixedMemory);
    // The order of the tests keeps the unsigned arithmetic from wrapping: the address is known to
    // be at or above begin before the first subtraction, and size is known to fit before the
    // second. Adding address and size instead could overflow.
    return address >= begin && size <= kFixedMemorySize && address - begin <= kFixedMemorySize - size;
}

std::uint32_t PageStart(std::uint32_t address) { return address & ~(kPageSize - 1); }

// The whole pages under the code bytes, which get their own protection.
std::uint32_t CodePagesSize(std::uint32_t address) {
    // For 0x004C8B67 the last byte is at 0x004C8B7E on the same page, giving 0x1000. Code starting
    // at offset 0xFF0 of a page would reach into the next one and give 0x2000.
    return PageStart(address + kCodeSize - 1) + kPageSize - PageStart(address);
}

// ChangeLevel walks through this list in a circle. The first entry is also the default level name
// in GameSimOptions.
const char* const kLevelNames[] = {"canyon_oasis.jkl", "ice_station.jkl", "smuggler_den.jkl",
                                   "fuel_depot.jkl", "sky_temple.jkl"};

}  // namespace

// One level's memory. The addresses of both buffers are stored in game memory, so neither may be
// resized once BuildLevel has taken them. Levels are held by pointer, and a growing levels_
// therefore does not move them.
struct SimulatedGame::Level {
    // The size is given in parentheses because braces would make a vector holding that number as
    // its one element.
    std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kLevelRecordSize);
    std::vector<std::uint8_t> sectors;
};

// Tests all versions, not just the chosen one, and returns an empty string if every range lies
// inside fixedMemory. Otherwise it returns a heading with the block's real position and one line
// per range outside it.
std::string SimulatedGame::CheckFixedAddresses() {
    std::string missing;
    for (const SimulatedVersion& version : kSimulatedVersions) {
        struct Range {
            const char* what;
            std::uint32_t address;
            std::uint32_t size;
        };
        const Range ranges[] = {
            {"level pointer", version.levelPointerAddress, 4},
            {"player pointer", version.playerPointerAddress, 4},
            {"name table", version.nameTableAddress, kPlayerSlots * kNameSlotStride},
            {"code page", PageStart(version.noFadePatchAddress),
             CodePagesSize(version.noFadePatchAddress)},
        };
        for (const Range& range : ranges) {
            if (!Covers(range.address, range.size)) {
                char line[160];
                std::snprintf(line, sizeof line, "%s at 0x%08X (%u bytes) of %s\n", range.what,
                              static_cast<unsigned>(range.address),
                              static_cast<unsigned>(range.size),
                              std::string(version.windowTitle).c_str());
                missing += line;
            }
        }
    }
    if (!missing.empty()) {
        char head[160];
        std::snprintf(head, sizeof head,
                      "The game memory lies at 0x%08X to 0x%08X and misses:\n",
                      static_cast<unsigned>(AddressOf(fixedMemory)),
                      static_cast<unsigned>(AddressOf(fixedMemory) + kFixedMemorySize));
        missing = head + missing;
    }
    return missing;
}

// The order of the build steps decides which random numbers go where, so swapping them changes
// what a given seed produces. Only one object per version can be built in a process, as BuildCode
// leaves its pages read-only and a second run would write into them.
SimulatedGame::SimulatedGame(const GameSimOptions& options)
    : version_(SimulatedVersionOf(options.version)), seed_(options.seed), random_(options.seed) {
    BuildLevel(options.levelName, options.sectorCount);
    BuildPlayers(options);
    BuildCode();
}

// Defined here, where Level is complete, because destroying the owned levels needs the full type.
SimulatedGame::~SimulatedGame() = default;

// Adds a constant to random_ and scrambles a copy, so the stored state itself remains a simple
// running sum.
std::uint32_t SimulatedGame::NextRandom() {
    // splitmix32: every seed, 0 included, gives a well-mixed sequence.
    std::uint32_t z = (random_ += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

// The remainder runs from 0 to 256, so both 0.0 and 1.0 can occur; 64 gives 0.25.
float SimulatedGame::NextUnit() {
    // Multiples of 1/256 keep the values short in the window.
    return static_cast<float>(NextRandom() % 257) / 256.0f;
}

// Creates a level with its sectors and makes it the running one. Earlier levels stay in levels_,
// so another process still holding an old address keeps reading valid memory. sectorCount must not
// be negative.
void SimulatedGame::BuildLevel(const std::string& name, std::int32_t sectorCount) {
    auto level = std::make_unique<Level>();
    // Fields not set below keep these seeded random bytes, so reading at a wrong offset gives
    // noise and not a harmless zero.
    for (std::uint8_t& byte : level->record) byte = static_cast<std::uint8_t>(NextRandom());
    // Never an empty table, so the sector pointer is a real address also for 0 sectors.
    level->sectors.resize(std::max<std::size_t>(1, static_cast<std::size_t>(sectorCount)) *
                          kSectorRecordSize);
    for (std::uint8_t& byte : level->sectors) byte = static_cast<std::uint8_t>(NextRandom());

    const std::uint32_t record = AddressOf(level->record.data());
    // Taken only after the resize, which may move the buffer.
    const std::uint32_t sectors = AddressOf(level->sectors.data());
    // The first word numbers the levels in order of creation, beginning with 1.
    StoreWord(record, static_cast<std::uint32_t>(levels_.size() + 1));
    // Writes all 32 bytes, so everything after the name is zero. A name must have at most 31
    // characters to keep its NUL.
    for (std::uint32_t i = 0; i < kLevelNameCapacity; ++i) {
        StoreByte(record + kLevelNameOffset + i,
                  i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    }
    StoreWord(record + kLevelSectorCountOffset, static_cast<std::uint32_t>(sectorCount));
    StoreWord(record + kLevelSectorsOffset, sectors);
    StoreFloat(record + kLevelHorizonOffset, 0.75f);
    StoreFloat(record + kLevelGravityOffset, kNormalGravity);
    StoreFloat(record + kLevelCeilingOffset, 1.0f);

    for (std::int32_t i = 0; i < sectorCount; ++i) {
        const std::uint32_t s = sectors + static_cast<std::uint32_t>(i) * kSectorRecordSize;
        StoreWord(s + kSectorIdOffset, static_cast<std::uint32_t>(i));
        // Ambient light falls between 0.25 and 1.0, so no sector starts out dark.
        StoreFloat(s + kSectorAmbientLightOffset, 0.25f + 0.75f * NextUnit());
        // About one sector in four gets extra light, at most 0.5. The second number is drawn only
        // for those, so the condition also affects what later fields receive.
        StoreFloat(s + kSectorExtraLightOffset, NextRandom() % 4 == 0 ? 0.5f * NextUnit() : 0.0f);
        StoreWord(s + kSectorColormapOffset, 0);
        // Drawn once per sector, so all three channels are tinted together or not at all. About
        // one sector in five is, with at most 0.25 per channel.
        const bool tinted = NextRandom() % 5 == 0;
        for (const std::uint32_t offset : kSectorTintOffsets) {
            StoreFloat(s + offset, tinted ? 0.25f * NextUnit() : 0.0f);
        }
        // Gives 3 to 12.
        StoreWord(s + kSectorVertexCountOffset, 3 + NextRandom() % 10);
        const bool water = NextRandom() % 16 == 0;
        std::uint8_t flags = 0x01;
        if (NextRandom() % 3 == 0) flags |= 0x04;
        if (NextRandom() % 4 == 0) flags |= 0x40;
        if (water) flags |= kSectorUnderwater;
        // A water sector with both optional bits gets 0x01 | 0x04 | 0x40 | 0x02 = 0x47. The byte
        // after the flags repeats the water state, and Flood sets the two together as well.
        StoreByte(s + kSectorFlagsOffset, flags);
        StoreByte(s + kSectorMediumOffset, water ? 1 : 0);
    }
    levels_.push_back(std::move(level));
    // The pointer is written last, so a process that follows it finds a finished record and never
    // one still being filled.
    StoreWord(version_.levelPointerAddress, record);
}

void SimulatedGame::BuildPlayers(const GameSimOptions& options) {
    playerRecord_.resize(kPlayerRecordSize);
    // Fills the 720 bytes with 180 floats from 0 to 100.
    for (std::size_t i = 0; i < kPlayerRecordSize; i += 4) {
        StoreFloat(AddressOf(&playerRecord_[i]), 100.0f * NextUnit());
    }
    StoreWord(version_.playerPointerAddress, AddressOf(playerRecord_.data()));

    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
        const std::uint32_t base = NameSlotAddress(version_.nameTableAddress, slot);
        const std::u16string& name = options.playerNames[static_cast<std::size_t>(slot - 1)];
        // All 32 units are written, low byte first, with zeros after the name. They take 64 bytes,
        // exactly up to the team word.
        for (std::uint32_t unit = 0; unit < kNameCapacityUnits; ++unit) {
            const char16_t code = unit < name.size() ? name[unit] : u'\0';
            StoreByte(base + 2 * unit, static_cast<std::uint8_t>(code));
            StoreByte(base + 2 * unit + 1, static_cast<std::uint8_t>(code >> 8));
        }
        StoreWord(base + kSlotTeamOffset, static_cast<std::uint32_t>(slot));
        // Random bytes from offset 68 to the end of the slot, so a reader using a wrong stride
        // meets noise instead of an empty name.
        for (std::uint32_t i = kSlotTeamOffset + 4; i < kNameSlotStride; ++i) {
            StoreByte(base + i, static_cast<std::uint8_t>(NextRandom()));
        }
    }
}

// Both Jedi Knight versions share one set of bytes; only their addresses differ.
const CodeBytes& SimulatedGame::OriginalCode() const {
    return version_.version == GameVersion::Mots ? kMotsOriginalCode : kJediKnightOriginalCode;
}

void SimulatedGame::BuildCode() {
    // The function around the 24 bytes: a prologue before, an epilogue and
    // int3 padding after, as a compiler lays out code.
    const std::uint32_t page = PageStart(version_.noFadePatchAddress);
    const std::uint32_t size = CodePagesSize(version_.noFadePatchAddress);
    // Covers the whole pages first; the three pieces written next replace part of this filling.
    for (std::uint32_t i = 0; i < size; ++i) StoreByte(page + i, 0xCC);
    const std::uint8_t prologue[] = {0x55, 0x8B, 0xEC, 0x56, 0x8B, 0x75, 0x08};
    const std::uint8_t epilogue[] = {0x5E, 0x5D, 0xC3};
    const std::uint32_t start = version_.noFadePatchAddress;
    for (std::uint32_t i = 0; i < std::size(prologue); ++i) {
        // The prologue ends right before the 24 bytes: for 0x004C8B67 its seven bytes begin at
        // 0x004C8B60.
        StoreByte(start - static_cast<std::uint32_t>(std::size(prologue)) + i, prologue[i]);
    }
    for (std::uint32_t i = 0; i < kCodeSize; ++i) StoreByte(start + i, OriginalCode()[i]);
    for (std::uint32_t i = 0; i < std::size(epilogue); ++i) {
        StoreByte(start + kCodeSize + i, epilogue[i]);
    }
    DWORD previous = 0;
    // Has to be the last step, since any later store to these pages would fault. VirtualProtect
    // fails without a place for the old protection, even though previous is not used afterwards.
    VirtualProtect(reinterpret_cast<void*>(static_cast<std::uintptr_t>(page)), size,
                   PAGE_EXECUTE_READ, &previous);
}

// Asks the system each time, because another process can change the protection. Only exactly
// PAGE_EXECUTE_READ counts; a page left writable after a patch gives false, as does a failed
// query.
bool SimulatedGame::CodePageReadOnly() const {
    MEMORY_BASIC_INFORMATION info{};
    const void* code = reinterpret_cast<const void*>(
        static_cast<std::uintptr_t>(version_.noFadePatchAddress));
    return VirtualQuery(code, &info, sizeof info) == sizeof info &&
           info.Protect == PAGE_EXECUTE_READ;
}

// Compares the pointer word with the addresses of the owned records and never follows an unknown
// one. If something outside has replaced the pointer, the result is null and the other readers
// fall back to empty or zero values.
SimulatedGame::Level* SimulatedGame::CurrentLevel() const {
    const std::uint32_t record = LoadWord(version_.levelPointerAddress);
    for (const auto& level : levels_) {
        if (AddressOf(level->record.data()) == record) return level.get();
    }
    return nullptr;
}

// Returns the raw word, which may lead nowhere; check LevelKnown before reading through it.
std::uint32_t SimulatedGame::LevelRecordAddress() const {
    return LoadWord(version_.levelPointerAddress);
}

bool SimulatedGame::LevelKnown() const { return CurrentLevel() != nullptr; }

std::string SimulatedGame::LevelName() const {
    std::string name;
    if (!LevelKnown()) return name;
    const std::uint32_t record = LevelRecordAddress();
    // Stops at the NUL, or after 32 bytes if an outside write has removed it.
    for (std::uint32_t i = 0; i < kLevelNameCapacity; ++i) {
        const std::uint8_t byte = LoadByte(record + kLevelNameOffset + i);
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

// The word is read as signed, so 0xFFFFFFFF becomes -1. Callers have to expect negative and far
// too large counts.
std::int32_t SimulatedGame::SectorCount() const {
    return LevelKnown() ? static_cast<std::int32_t>(
                              LoadWord(LevelRecordAddress() + kLevelSectorCountOffset))
                        : 0;
}

std::uint32_t SimulatedGame::SectorTableAddress() const {
    return LevelKnown() ? LoadWord(LevelRecordAddress() + kLevelSectorsOffset) : 0;
}

float SimulatedGame::Gravity() const {
    return LevelKnown() ? LoadFloat(LevelRecordAddress() + kLevelGravityOffset) : 0.0f;
}

// Returns the values only if the index is below the stored count and the whole record lies in a
// table this object owns. The cheats also use it as their test before writing to a sector.
std::optional<SectorValues> SimulatedGame::Sector(std::int32_t index) const {
    if (index < 0 || index >= SectorCount()) return std::nullopt;
    const std::uint32_t s = SectorTableAddress() + static_cast<std::uint32_t>(index) * kSectorRecordSize;
    // Only sectors inside a table of this program: the count and the table
    // pointer may have been overwritten from outside.
    const bool inside = std::any_of(levels_.begin(), levels_.end(), [s](const auto& level) {
        const std::uint32_t begin = AddressOf(level->sectors.data());
        // With 120 sectors the table has 18240 bytes: sector 119 starts at 18088 and ends exactly
        // at the limit, while a sector 120 would be refused. A table pointer leading to an earlier
        // level's table passes too.
        return s >= begin && s - begin + kSectorRecordSize <= level->sectors.size();
    });
    if (!inside) return std::nullopt;
    SectorValues values{};
    values.ambientLight = LoadFloat(s + kSectorAmbientLightOffset);
    values.extraLight = LoadFloat(s + kSectorExtraLightOffset);
    for (int c = 0; c < 3; ++c) values.tint[c] = LoadFloat(s + kSectorTintOffsets[c]);
    values.flags = LoadByte(s + kSectorFlagsOffset);
    return values;
}

std::uint32_t SimulatedGame::PlayerRecordAddress() const {
    return LoadWord(version_.playerPointerAddress);
}

// slot must be 1 to 8. Reading ends at the first zero unit or after 32 units, and the units are
// returned as they are, without a check for valid UTF-16.
std::u16string SimulatedGame::PlayerName(int slot) const {
    std::u16string name;
    const std::uint32_t base = NameSlotAddress(version_.nameTableAddress, slot);
    for (std::uint32_t unit = 0; unit < kNameCapacityUnits; ++unit) {
        const auto code = static_cast<char16_t>(LoadByte(base + 2 * unit) |
                                                LoadByte(base + 2 * unit + 1) << 8);
        if (code == 0) break;
        name.push_back(code);
    }
    return name;
}

CodeBytes SimulatedGame::Code() const {
    CodeBytes code{};
    for (std::uint32_t i = 0; i < kCodeSize; ++i) {
        code[i] = LoadByte(version_.noFadePatchAddress + i);
    }
    return code;
}

// Sets the underwater bit and the byte after the flags in each sector it can reach, and stops at
// the first one that Sector refuses.
std::string SimulatedGame::Flood() {
    const std::int32_t count = SectorCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (!Sector(i)) break;
        const std::uint32_t s = SectorTableAddress() + static_cast<std::uint32_t>(i) * kSectorRecordSize;
        // The other flag bits survive: 0x45 becomes 0x47. Playing it twice changes nothing more.
        StoreByte(s + kSectorFlagsOffset, LoadByte(s + kSectorFlagsOffset) | kSectorUnderwater);
        StoreByte(s + kSectorMediumOffset, 1);
    }
    return "Flood: " + std::to_string(count) + " sectors under water";
}

// Replaces tint, both lights and the colormap word of each reachable sector. It draws new random
// numbers each time, so repeated presses give different colours.
std::string SimulatedGame::Disco() {
    const std::int32_t count = SectorCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (!Sector(i)) break;
        const std::uint32_t s = SectorTableAddress() + static_cast<std::uint32_t>(i) * kSectorRecordSize;
        // Full-strength colours that flash from sector to sector.
        const std::uint32_t colour = 1 + NextRandom() % 7;
        // colour is 1 to 7, one bit per channel, so at least one channel is lit: 5 is binary 101
        // and gives red and blue at full strength.
        for (int c = 0; c < 3; ++c) {
            StoreFloat(s + kSectorTintOffsets[c], (colour >> c & 1) != 0 ? 1.0f : 0.0f);
        }
        StoreFloat(s + kSectorAmbientLightOffset, NextUnit());
        StoreFloat(s + kSectorExtraLightOffset, NextUnit());
        StoreWord(s + kSectorColormapOffset, colour);
    }
    return "Disco: " + std::to_string(count) + " sectors in flashing colours";
}

std::string SimulatedGame::HackGravity() {
    if (!LevelKnown()) return "Gravity: no level record to change";
    const std::uint32_t record = LevelRecordAddress();
    // The floats beside the gravity change too, from 0.75 and 1.0 as BuildLevel set them, so
    // restoring the gravity alone does not bring back the old state.
    StoreFloat(record + kLevelHorizonOffset, 2.5f);
    StoreFloat(record + kLevelGravityOffset, 0.25f);
    StoreFloat(record + kLevelCeilingOffset, 8.0f);
    return "Gravity: 0.25 instead of 4";
}

std::string SimulatedGame::JoinHighAsciiCheater() {
    // The search starts at slot 2, leaving slot 1 alone. With the four default players the cheater
    // lands in slot 5; if no slot is free, the player in slot 8 is overwritten.
    int slot = kPlayerSlots;
    for (int candidate = 2; candidate <= kPlayerSlots; ++candidate) {
        if (PlayerName(candidate).empty()) {
            slot = candidate;
            break;
        }
    }
    // Eighteen Latin-1 letters above 0x7F: longer than the 16 units Quellmark
    // shows, and none of them on a keyboard's keys.
    const std::u16string name = u"\u00DE\u00F8\u00D0\u00E6\u00A7\u00DF\u00FE\u00C6\u00B1"
                                u"\u00F0\u00D8\u00E5\u00BF\u00FF\u00D7\u00C5\u00A4\u00F7";
    const std::uint32_t base = NameSlotAddress(version_.nameTableAddress, slot);
    // Writes the full field, so nothing of a longer earlier name remains after the 18 letters.
    for (std::uint32_t unit = 0; unit < kNameCapacityUnits; ++unit) {
        const char16_t code = unit < name.size() ? name[unit] : u'\0';
        StoreByte(base + 2 * unit, static_cast<std::uint8_t>(code));
        StoreByte(base + 2 * unit + 1, static_cast<std::uint8_t>(code >> 8));
    }
    // Differs from the team words BuildPlayers writes, which equal the slot numbers 1 to 8.
    StoreWord(base + kSlotTeamOffset, 0xFF);
    return "High-ASCII name: a cheater in slot " + std::to_string(slot);
}

// Starts a fresh level with normal gravity and new sectors, at a new address because the old
// record is kept. Players and code bytes are untouched, so a patch or a cheater's name outlasts
// the change.
std::string SimulatedGame::ChangeLevel() {
    // Name and count must be read before BuildLevel, which redirects the level pointer to the new
    // record.
    const std::string current = LevelName();
    // The level after the running one in the list; the first if it is none of them.
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(kLevelNames); ++i) {
        // The remainder leads from the last name, index 4, back to index 0.
        if (current == kLevelNames[i]) next = (i + 1) % std::size(kLevelNames);
    }
    const std::int32_t count = SectorCount();
    // Makes sure the count differs from level to level: 120, 60, 84, 42, 66, 33, 57 and so on. If
    // the pointer leads to no known level, the count reads 0 and the new level gets 24 sectors.
    const std::int32_t nextCount = count > 64 ? count / 2 : count + 24;
    BuildLevel(kLevelNames[next], nextCount);
    return std::string("Change level: ") + kLevelNames[next] + ", " + std::to_string(nextCount) +
           " sectors";
}

}  // namespace quellmark::gamesim
