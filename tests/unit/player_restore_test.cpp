/*
 * Checks the restore of the player record: which values are written, where, in which order and
 * with how many transfers. The fixture fills a fake record with a known pattern, runs
 * RestorePlayer, and turns the recorded platform writes into offset and bit pairs for comparison
 * with a fixed list. Values are compared as bits, so that rounding and the sign of zero count. The
 * tests of MapPlayerSlot and ParseSingle cover the two conversions that the expected offsets and
 * floats agree with: slot number to version-specific slot, and decimal text to binary32.
 */
#include "ops/player_restore.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "operations_rig.h"

namespace quellmark {
namespace {

using testing::FakeLevel;
using testing::OperationsRig;
using Kind = testing::PlatformCall::Kind;

constexpr std::uint32_t kPlayer = 0x00600000;

struct Write {
    std::uint32_t offset;  // from the player record; kLevel marks the level record's +212
    std::uint32_t bits;
    bool operator==(const Write&) const = default;
};
// Cannot collide with a real offset, as the mapped player record is only 1024 bytes long.
constexpr std::uint32_t kLevel = 0xFFFFFFFF;

// The thirty writes in order, offsets and values as the game expects them,
// with slot 77 holding a float other than 0.
std::vector<Write> ExpectedWrites(bool mots) {
    // Offsets are slot numbers times 4, after the shift that MapPlayerSlot gives for Mots: slot 11
    // is at 44, or at 12 * 4 = 48 in Mots; slot 116 is at 464, or at 119 * 4 = 476.
    return {
        {mots ? 48u : 44u, 0x3D851EB8},
        {mots ? 52u : 48u, 0x3D851EB8},
        {mots ? 288u : 280u, 0x3E4CCCCD},
        {mots ? 328u : 320u, 0x3FC00000},
        {mots ? 336u : 328u, 0x40000000},
        {mots ? 340u : 332u, 0x43340000},
        {mots ? 368u : 360u, 0x00000000},
        {mots ? 372u : 364u, 0x00000000},
        {mots ? 376u : 368u, 0x3D178D50},
        {mots ? 380u : 372u, 0xC2A00000},
        {mots ? 384u : 376u, 0x42A00000},
        {mots ? 400u : 392u, 0x00000000},
        {mots ? 404u : 396u, 0x3D8F5C29},
        {mots ? 408u : 400u, 0x3D23D70A},
        {mots ? 412u : 404u, 0x3F4CCCCD},
        {mots ? 440u : 432u, 0x3F800000},
        {mots ? 444u : 436u, 0x3F35C28F},
        {mots ? 448u : 440u, 0x3F000000},
        {mots ? 528u : 516u, 0x43160000},
        {mots ? 536u : 524u, 0x3F000000},
        {mots ? 540u : 528u, 0x40400000},
        {mots ? 544u : 532u, 0x3E99999A},
        {mots ? 548u : 536u, mots ? 0x43430000u : 0x43480000u},  // 195 or 200
        {kLevel, 0x40800000},                                    // 4.0
        {mots ? 16u : 12u, 10},
        {mots ? 44u : 40u, 1},
        {0, 0x20200401},
        {mots ? 476u : 464u, 0x00004B4F},
        {mots ? 312u : 304u, 1},
        {mots ? 692u : 680u, mots ? 640u : 0u},
    };
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    // Copying the bytes gives the exact pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class PlayerRestoreTest : public ::testing::Test {
protected:
    // A game whose player record is all 0xAA bytes, so every written zero shows.
    void StartGame(OperationsRig& rig) {
        rig.StartGame(0, "Canyon");
        const GameProfile& profile = rig.game.ActiveProfile();
        rig.Game().Map(profile.playerPointerAddress, 4);
        // The record is reached through this pointer, so both the pointer and the record need
        // mapped memory.
        rig.Game().PokeLong(profile.playerPointerAddress, static_cast<std::int32_t>(kPlayer));
        rig.Game().Map(kPlayer, 1024);
        rig.Game().Poke(kPlayer, std::vector<std::uint8_t>(1024, 0xAA));
        // Drops the calls made by the setup, so that the counts cover the restore alone.
        rig.platform.ClearCalls();
    }

    std::vector<Write> WritesMade(const OperationsRig& rig) {
        std::vector<Write> made;
        for (const auto& call : rig.platform.CallsOf(Kind::Write)) {
            EXPECT_EQ(call.size, 4u);
            // Puts the little-endian bytes together. The top byte is widened to unsigned first,
            // because shifting it as an int could reach the sign bit.
            const std::uint32_t bits = static_cast<std::uint32_t>(call.bytes[0]) |
                                       call.bytes[1] << 8 | call.bytes[2] << 16 |
                                       static_cast<std::uint32_t>(call.bytes[3]) << 24;
            // The level write lands outside the player record, so it gets the marker. A write to
            // some other stray address would give an offset that matches no expected entry.
            made.push_back(
                {call.address == FakeLevel::kRecord + 212 ? kLevel : call.address - kPlayer, bits});
        }
        return made;
    }
};

TEST_F(PlayerRestoreTest, WritesTheThirtyStepsAtEachVersionsOffsetsIn62Transfers) {
    for (const GameVersion version :
         {GameVersion::JkV100, GameVersion::JkV101, GameVersion::Mots}) {
        SCOPED_TRACE(static_cast<int>(version));
        OperationsRig rig(version);
        StartGame(rig);

        rig.ops.RestorePlayer();

        // Vector equality checks order and count as well as the values, so an extra, missing or
        // swapped write fails.
        EXPECT_EQ(WritesMade(rig), ExpectedWrites(version == GameVersion::Mots));
        // One window lookup for each transfer: 30 writes and the 32 reads counted below.
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 62u);
        EXPECT_EQ(rig.Game().Peek(kPlayer + (version == GameVersion::Mots ? 476 : 464), 4),
                  (std::vector<std::uint8_t>{0x4F, 0x4B, 0x00, 0x00}));
        EXPECT_EQ(rig.Game().Peek(kPlayer + (version == GameVersion::Mots ? 48 : 44), 4),
                  (std::vector<std::uint8_t>{0xB8, 0x1E, 0x85, 0x3D}));
        EXPECT_EQ(rig.Game().PeekBits(FakeLevel::kRecord + 212), 0x40800000u);
        // Slot 77 is read right before its write, and never written.
        const auto reads = rig.platform.CallsOf(Kind::Read);
        ASSERT_EQ(reads.size(), 32u);
        // Fifth from the end leaves four reads after slot 77, as many as the writes still to come:
        // slot 0 and the three that follow it in ExpectedWrites.
        EXPECT_EQ(reads[reads.size() - 5].address,
                  kPlayer + (version == GameVersion::Mots ? 316 : 308));
        // The fill pattern is still there. Read as a float it is a tiny negative number and not 0,
        // which is why slot 0 is expected without bit 9.
        EXPECT_EQ(rig.Game().PeekBits(kPlayer + (version == GameVersion::Mots ? 316 : 308)),
                  0xAAAAAAAAu);
        EXPECT_TRUE(rig.view.messages.empty());
    }
}

TEST_F(PlayerRestoreTest, SlotZeroGetsBit9OnlyWhenSlot77HoldsZero) {
    struct Case {
        float slot77;
        std::uint32_t slot0;
    };
    for (const GameVersion version : {GameVersion::JkV100, GameVersion::Mots}) {
        // The test is on the float's value and not its bits: -0.0 has a sign bit set yet equals 0,
        // NaN equals nothing, and the smallest denormal is still not 0. Bit 9 is 0x200, which
        // turns 0x20200401 into 0x20200601.
        for (const Case& c :
             {Case{0.0f, 0x20200601}, Case{-0.0f, 0x20200601}, Case{1.0f, 0x20200401},
              Case{std::numeric_limits<float>::quiet_NaN(), 0x20200401},
              Case{std::numeric_limits<float>::denorm_min(), 0x20200401}}) {
            SCOPED_TRACE(c.slot77);
            OperationsRig rig(version);
            StartGame(rig);
            // Slot 77 is 77 * 4 = 308, and slot 79 in Mots, at 316.
            rig.Game().PokeSingle(kPlayer + (version == GameVersion::Mots ? 316 : 308), c.slot77);

            rig.ops.RestorePlayer();

            EXPECT_EQ(rig.Game().PeekBits(kPlayer), c.slot0);
        }
    }
}

TEST_F(PlayerRestoreTest, RunsAllStepsSilentlyWithoutTheGame) {
    OperationsRig rig;
    rig.ops.RestorePlayer();
    // The same count as with a game running, so a failed transfer ends neither the step nor the
    // ones after it.
    EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 62u);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_TRUE(rig.view.events.empty());
}

TEST(MapPlayerSlot, MotsMovesSlotsOneTwoOrThreeWordsOnJediKnightKeepsThem) {
    struct Case {
        std::int16_t slot;
        std::int16_t mots;
    };
    // The pairs sit on both sides of each jump: 22 moves by one and 23 by two, 115 by two and 116
    // by three. Slot 0 and negative slots stay where they are.
    for (const Case& c : {Case{1, 2}, Case{22, 23}, Case{23, 25}, Case{115, 117}, Case{116, 119},
                          Case{170, 173}, Case{0, 0}, Case{-1, -1}, Case{-300, -300}}) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(MapPlayerSlot(GameVersion::Mots, c.slot), c.mots);
        EXPECT_EQ(MapPlayerSlot(GameVersion::JkV100, c.slot), c.slot);
        EXPECT_EQ(MapPlayerSlot(GameVersion::JkV101, c.slot), c.slot);
    }
}

TEST(ParseSingle, GivesTheNearestBinary32AndRefusesAnythingElse) {
    struct Case {
        const char* text;
        std::uint32_t bits;
    };
    // Many of these texts are the decimal form of values in ExpectedWrites, such as 0.065 for
    // 0x3D851EB8. 16777217 is 2^24 + 1, between the floats 16777216 and 16777218, and goes to the
    // first.
    for (const Case& c :
         {Case{"0.065", 0x3D851EB8}, Case{"0.2", 0x3E4CCCCD}, Case{"1.5", 0x3FC00000},
          Case{"2", 0x40000000}, Case{"180", 0x43340000}, Case{"0", 0x00000000},
          Case{"0.037", 0x3D178D50}, Case{"-80", 0xC2A00000}, Case{"80", 0x42A00000},
          Case{"0.07", 0x3D8F5C29}, Case{"0.04", 0x3D23D70A}, Case{"0.8", 0x3F4CCCCD},
          Case{"1", 0x3F800000}, Case{"0.71", 0x3F35C28F}, Case{"0.5", 0x3F000000},
          Case{"150", 0x43160000}, Case{"3", 0x40400000}, Case{"0.3", 0x3E99999A},
          Case{"200", 0x43480000}, Case{"195", 0x43430000},
          // Halfway between two floats: the even one.
          Case{"16777217", 0x4B800000}, Case{"0.1", 0x3DCCCCCD}}) {
        SCOPED_TRACE(c.text);
        const std::optional<float> value = ParseSingle(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(Bits(*value), c.bits);
    }
    // Stricter than strtof, which would take the exponent, the plus sign and the leading space,
    // and would stop quietly at the comma or the x.
    for (const char* text : {"", "-", "abc", "0,5", "1e5", "+1", "0.5 ", " 0.5", "1.5x"}) {
        EXPECT_FALSE(ParseSingle(text).has_value()) << text;
    }
}

TEST(ParseSingle, IgnoresALocaleWithADecimalComma) {
    // Copied into a string, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    bool commaLocale = false;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German"}) {
        // Locale names differ between systems and setlocale gives null for one that is missing.
        // The decimal point is checked too, since the name alone does not prove a comma.
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
            commaLocale = true;
            break;
        }
    }
    const std::optional<float> value = ParseSingle("0.065");
    // Restored before the skip and the assertion, as either one leaves the function and would pass
    // the comma locale on to later tests.
    std::setlocale(LC_ALL, saved.c_str());
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(Bits(*value), 0x3D851EB8u);
}

}  // namespace
}  // namespace quellmark
