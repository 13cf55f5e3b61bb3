/*
 * Checks how player names are read from the game's name table into the view's boxes, and how a
 * rename overwrites one entry. Tests poke UTF-16 text into a fake process, run the operation, then
 * compare the boxes and the recorded reads and writes. StartGame takes the caption and table
 * address from the active profile, so a test that selects another version must do so first.
 */
#include "ops/player_names.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "fake_view.h"

namespace quellmark {
namespace {

using testing::FakePlatform;
using testing::FakeProcess;
using testing::FakeView;
using Kind = testing::PlatformCall::Kind;

class PlayerNamesTest : public ::testing::Test {
protected:
    PlayerNamesTest() : game(platform) {}

    // A game of the active profile's caption with its name table mapped.
    FakeProcess& StartGame() {
        const GameProfile& profile = game.ActiveProfile();
        const std::uint32_t pid = platform.StartProcess(std::string(profile.windowTitle));
        FakeProcess& process = platform.Process(pid);
        process.Map(profile.nameTableAddress, 8 * kPlayerSlotStride);
        return process;
    }

    std::uint32_t NameAt(int slot) {
        return PlayerNameAddress(game.ActiveProfile(), static_cast<std::int16_t>(slot));
    }

    FakePlatform platform;
    GameAccess game;
    FakeView view;
};

TEST_F(PlayerNamesTest, SlotsLie5044BytesApart) {
    // Multiples of 5044 (0x13B4): slot 8 lies 7 * 5044 = 35308 = 0x89EC bytes behind slot 1.
    const std::uint32_t offsets[] = {0, 0x13B4, 0x2768, 0x3B1C, 0x4ED0, 0x6284, 0x7638, 0x89EC};
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_EQ(NameAt(slot), 0x008C4CA0u + offsets[slot - 1]) << slot;
    }
}

TEST_F(PlayerNamesTest, ShowsEachNameUpToItsFirstNulAndAtMost16Units) {
    FakeProcess& process = StartGame();
    process.PokeUtf16(NameAt(1), u"Host\0");
    process.PokeUtf16(NameAt(2), u"ABCDEFGHIJKLMNOPQRSTU");  // 21 units, no NUL
    // The explicit length keeps the units behind the NUL, which a plain literal would lose.
    process.PokeUtf16(NameAt(3), std::u16string(u"ab\0cd", 5));
    process.PokeUtf16(NameAt(4), std::u16string(u"\0zz", 3));
    process.PokeUtf16(NameAt(5), u"\u00C7\u2122\uFFFD");  // high ASCII shown as UTF-16

    GetPlayerNames(game, view);

    EXPECT_EQ(view.nameBoxes[0], u"Host");
    EXPECT_EQ(view.nameBoxes[1], u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(view.nameBoxes[2], u"ab");
    EXPECT_EQ(view.nameBoxes[3], u"");
    EXPECT_EQ(view.nameBoxes[4], u"\u00C7\u2122\uFFFD");
    EXPECT_EQ(view.nameBoxes[7], u"");
    EXPECT_EQ(view.nameBoxWrites, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(platform.CountCalls(Kind::Read), 8u * 32u);
    // The last read is at byte 31 of slot 8, so the 32 reads per slot span the 16 units a box can
    // show.
    EXPECT_EQ(platform.CallsOf(Kind::Read).back().address, NameAt(8) + 31);
}

TEST_F(PlayerNamesTest, GameNotRunningEmptiesAllEightBoxes) {
    GetPlayerNames(game, view);
    for (const auto& box : view.nameBoxes) EXPECT_EQ(box, u"");

    // Text left in a box shows that the refresh after a rename clears it even when no game
    // answers.
    view.nameBoxes[3] = u"typed";
    RenamePlayer(game, view, 4);
    for (const auto& box : view.nameBoxes) EXPECT_EQ(box, u"");
    EXPECT_EQ(platform.CountCalls(Kind::Write), 0u);
}

TEST_F(PlayerNamesTest, RenameWritesTheDigitOverTheFirstFourBytesOnly) {
    FakeProcess& process = StartGame();
    // The first two units fill exactly the four bytes that the rename overwrites, so "Lo" must
    // survive at offset 4.
    process.PokeUtf16(NameAt(8), u"\u00FF\u00FELongCheaterName");

    RenamePlayer(game, view, 8);

    const auto writes = platform.CallsOf(Kind::Write);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 0x008C4CA0u + 35308u);
    // Little-endian UTF-16: the digit 8 (0x38) and a NUL unit that ends the name.
    EXPECT_EQ(writes[0].bytes, (std::vector<std::uint8_t>{0x38, 0, 0, 0}));
    EXPECT_EQ(view.nameBoxes[7], u"8");
    // The rest of the old name stays in the game behind the NUL unit.
    EXPECT_EQ(process.Peek(NameAt(8) + 4, 4), (std::vector<std::uint8_t>{'L', 0, 'o', 0}));
    // The rename ends with a full refresh.
    EXPECT_EQ(platform.CountCalls(Kind::Read), 8u * 32u);
}

TEST_F(PlayerNamesTest, EachSlotGetsItsOwnDigitAndRenamingTwiceChangesNothingMore) {
    FakeProcess& process = StartGame();
    for (int slot = 2; slot <= 8; ++slot) {
        RenamePlayer(game, view, static_cast<std::int16_t>(slot));
        const std::u16string digit(1, static_cast<char16_t>(u'0' + slot));
        EXPECT_EQ(view.nameBoxes[slot - 1], digit) << "an empty slot is renamed all the same";
    }
    // Slot 5 already holds its digit here, so a second rename must write the same bytes again.
    const auto before = process.Peek(NameAt(1), 8 * kPlayerSlotStride);
    RenamePlayer(game, view, 5);
    EXPECT_EQ(process.Peek(NameAt(1), 8 * kPlayerSlotStride), before);
    EXPECT_EQ(view.nameBoxes[0], u"") << "slot 1 untouched";
}

TEST_F(PlayerNamesTest, RenameFollowsTheActiveVersionsNameTable) {
    // Selected before StartGame, which maps the table of whichever profile is active.
    game.SelectGameVersion(false, true);
    FakeProcess& process = StartGame();
    process.PokeUtf16(NameAt(3), u"xyz");
    RenamePlayer(game, view, 3);
    // Slot 3 lies 2 * 5044 = 10088 bytes into this version's table.
    EXPECT_EQ(platform.CallsOf(Kind::Write).at(0).address, 0x008C4BE0u + 10088u);
    EXPECT_EQ(view.nameBoxes[2], u"3");
}

}  // namespace
}  // namespace quellmark
