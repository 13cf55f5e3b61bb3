/*
 * Writes a fixed series of values into the player's record and one into the level's, all held to
 * one game. Callers name slots by the Jedi Knight numbering; each access maps the slot for the
 * active version, reads the record's pointer and adds four bytes per slot. The value for slot 0 is
 * chosen by what slot 77 holds in the game.
 */
#include "ops/player_restore.h"

#include <charconv>
#include <system_error>

namespace quellmark {
namespace {

constexpr std::uint32_t kLevelSingleOffset = 212;

struct SingleStep {
    std::int16_t slot;
    std::string_view text;
};

// Steps 1 to 22; step 23 depends on the version.
constexpr SingleStep kSingleSteps[] = {
    {11, "0.065"}, {12, "0.065"}, {70, "0.2"},   {80, "1.5"},  {82, "2"},     {83, "180"},
    {90, "0"},     {91, "0"},     {92, "0.037"}, {93, "-80"},  {94, "80"},    {98, "0"},
    {99, "0.07"},  {100, "0.04"}, {101, "0.8"},  {108, "1"},   {109, "0.71"}, {110, "0.5"},
    {129, "150"},  {131, "0.5"},  {132, "3"},    {133, "0.3"},
};
constexpr std::int16_t kStep23Slot = 134;
constexpr float kStep24LevelValue = 4.0f;
constexpr std::int16_t kSlot77 = 77;
constexpr std::int32_t kSlot0WhenSlot77IsZero = 0x20200601;
constexpr std::int32_t kSlot0Otherwise = 0x20200401;
constexpr std::int32_t kStep28Value = 0x00004B4F;  // "OK\0\0" in memory

bool IsMots(const GameAccess& game) { return game.ActiveProfile().version == GameVersion::Mots; }

// The pointer is read anew on every call, so each value costs a read before its own transfer. Slot
// 11 on MOTS maps to 12 and lies 48 bytes into the record.
std::uint32_t PlayerSlotAddress(GameAccess& game, std::int16_t slot) {
    const std::int16_t mapped = MapPlayerSlot(game.ActiveProfile().version, slot);
    const auto record =
        static_cast<std::uint32_t>(game.ReadGameLong(game.ActiveProfile().playerPointerAddress));
    return record + 4u * static_cast<std::uint32_t>(mapped);
}

}  // namespace

// For MOTS the shift grows along the record: 22 becomes 23, 23 becomes 25, 115 becomes 117 and 116
// becomes 119. Slot 0 and negative slots stay as they are.
std::int16_t MapPlayerSlot(GameVersion version, std::int16_t slot) {
    if (version != GameVersion::Mots) return slot;
    if (slot > 0 && slot < 23) return static_cast<std::int16_t>(slot + 1);
    if (slot > 22 && slot < 116) return static_cast<std::int16_t>(slot + 2);
    if (slot > 115) return static_cast<std::int16_t>(slot + 3);
    return slot;
}

// Takes the whole text or nothing: an empty text, "0.5x" and "1e3" all give nullopt, the last
// because the fixed format stops at the "e". from_chars ignores the locale, so the decimal sign is
// a point on every system.
std::optional<float> ParseSingle(std::string_view text) {
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

void WritePlayerSingle(GameAccess& game, std::int16_t slot, std::string_view text) {
    const std::optional<float> value = ParseSingle(text);
    // Text that does not parse leaves the game untouched; not even the pointer is read.
    if (!value) return;
    game.WriteGameSingle(PlayerSlotAddress(game, slot), *value);
}

void WritePlayerLong(GameAccess& game, std::int16_t slot, std::int32_t value) {
    game.WriteGameLong(PlayerSlotAddress(game, slot), value);
}

float ReadPlayerSingle(GameAccess& game, std::int16_t slot) {
    return game.ReadGameSingle(PlayerSlotAddress(game, slot));
}

void WriteLevelSingle(GameAccess& game, float value) {
    const auto record =
        static_cast<std::uint32_t>(game.ReadGameLong(game.ActiveProfile().levelPointerAddress));
    game.WriteGameSingle(record + kLevelSingleOffset, value);
}

void RestorePlayer(GameAccess& game) {
    const OneGameScope oneGame(game);
    for (const SingleStep& step : kSingleSteps) WritePlayerSingle(game, step.slot, step.text);
    WritePlayerSingle(game, kStep23Slot, IsMots(game) ? "195" : "200");
    WriteLevelSingle(game, kStep24LevelValue);
    WritePlayerLong(game, 3, 10);
    WritePlayerLong(game, 10, 1);
    // None of the steps writes slot 77, so this is the game's own value. The comparison also takes
    // -0.0 as zero.
    const bool slot77IsZero = ReadPlayerSingle(game, kSlot77) == 0.0f;
    WritePlayerLong(game, 0, slot77IsZero ? kSlot0WhenSlot77IsZero : kSlot0Otherwise);
    WritePlayerLong(game, 116, kStep28Value);
    WritePlayerLong(game, 76, 1);
    WritePlayerLong(game, 170, IsMots(game) ? 640 : 0);
}

}  // namespace quellmark
