// The game's memory as Quellmark sees it: the pointer variables, the name
// table and the code bytes at the chosen version's fixed addresses, and the
// level, sector and player records they lead to. Everything the window shows
// is read back from that memory, so a change made from outside shows at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_layout.h"
#include "game_versions.h"
#include "gamesim_options.h"

namespace quellmark::gamesim {

struct SectorValues {
    float ambientLight;
    float extraLight;
    float tint[3];
    std::uint8_t flags;
};

class SimulatedGame {
public:
    // Empty when this program's static game memory covers the fixed addresses
    // of every version, else what is missing. The loader places that memory,
    // so this can only be checked while running.
    static std::string CheckFixedAddresses();

    // Builds the memory and makes the code page executable and read-only.
    explicit SimulatedGame(const GameSimOptions& options);
    ~SimulatedGame();

    SimulatedGame(const SimulatedGame&) = delete;
    SimulatedGame& operator=(const SimulatedGame&) = delete;

    const SimulatedVersion& Version() const { return version_; }
    std::uint32_t Seed() const { return seed_; }

    std::uint32_t LevelRecordAddress() const;
    // False when the level pointer does not name a level record of this
    // program (someone wrote it from outside); then the level reads are empty.
    bool LevelKnown() const;
    std::string LevelName() const;
    std::int32_t SectorCount() const;
    std::uint32_t SectorTableAddress() const;
    float Gravity() const;
    // The sector's six fields, if the sector lies in a table of this program.
    std::optional<SectorValues> Sector(std::int32_t index) const;

    std::uint32_t PlayerRecordAddress() const;
    std::u16string PlayerName(int slot) const;  // up to its first NUL

    CodeBytes Code() const;
    const CodeBytes& OriginalCode() const;
    bool CodePageReadOnly() const;

    // What a cheater does to this copy of the game. Each also changes bytes
    // beside the fields Quellmark restores, which a restore must leave alone.
    // Each returns a line for the window's log of what was done.
    // Flood: the underwater bit of every sector, and the medium byte after it.
    std::string Flood();
    // Disco: tint and lights of every sector, and the colormap word between them.
    std::string Disco();
    // The level's gravity, and the floats on both sides of it.
    std::string HackGravity();
    // A name no keyboard types, in the first free slot (or slot 8).
    std::string JoinHighAsciiCheater();
    // A new level record, name and sector table, with another sector count.
    std::string ChangeLevel();

private:
    struct Level;
    Level* CurrentLevel() const;
    void BuildLevel(const std::string& name, std::int32_t sectorCount);
    void BuildPlayers(const GameSimOptions& options);
    void BuildCode();
    std::uint32_t NextRandom();
    float NextUnit();  // 0 to 1

    const SimulatedVersion& version_;
    std::uint32_t seed_;
    std::uint32_t random_;
    std::vector<std::unique_ptr<Level>> levels_;  // every level loaded, so old pointers stay valid
    std::vector<std::uint8_t> playerRecord_;
};

}  // namespace quellmark::gamesim
