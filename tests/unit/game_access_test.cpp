/*
 * Exercises the layer that reads and writes a running game's memory, using a fake platform that
 * records its calls and holds fake processes. A single value travels through one cycle: find the
 * window by caption, get its process id, open the process, move the bytes, close the handle. The
 * tests plant bytes in a fake process, call the game object, then compare the result, the recorded
 * calls and the outcome counters. A transfer that fails yields zeros and is counted by its cause.
 * The scope tests change windows and processes between transfers to check which game is still
 * reached.
 */
#include "game/game_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fake_platform.h"

namespace quellmark {
namespace {

using testing::FakePlatform;
using testing::FakeProcess;
using Kind = testing::PlatformCall::Kind;

// Start of the one page that StartGame maps. With a size of 0x1000 its last byte is kBase + 0xFFF,
// so a four-byte value fits only up to kBase + 0xFFC.
constexpr std::uint32_t kBase = 0x00830000;

class GameAccessTest : public ::testing::Test {
protected:
    GameAccessTest() : game(platform) {}

    // Can be called repeatedly to run several processes at once, even under one caption; the
    // returned id tells them apart. Bytes of the page that a test has not poked read as zero.
    std::uint32_t StartGame(const std::string& caption = "Jedi Knight") {
        const std::uint32_t pid = platform.StartProcess(caption);
        platform.Process(pid).Map(kBase, 0x1000);
        return pid;
    }

    // Must stay declared before game: members are initialised in declaration order, and the
    // constructor hands this object to game.
    FakePlatform platform;
    GameAccess game;
};

TEST(SelectGameVersion, StartsWithJkV100AndFollowsTheTwoJediKnightOptions) {
    FakePlatform platform;
    GameAccess game(platform);
    EXPECT_EQ(game.ActiveProfile().version, GameVersion::JkV100);
    EXPECT_EQ(game.ActiveProfile().windowTitle, "Jedi Knight");
    EXPECT_EQ(game.ActiveProfile().nameTableAddress, 0x008C4CA0u);

    // The cases run in order on one object, so a choice has to replace the one before it. With
    // both flags set, jk100 wins.
    struct Case {
        bool jk100;
        bool jk101;
        GameVersion expected;
    };
    // The MOTS option itself is never consulted: MOTS is what is left.
    for (const Case& c : {Case{true, false, GameVersion::JkV100},
                          Case{false, true, GameVersion::JkV101},
                          Case{false, false, GameVersion::Mots},
                          Case{true, true, GameVersion::JkV100},
                          Case{true, false, GameVersion::JkV100}}) {
        game.SelectGameVersion(c.jk100, c.jk101);
        EXPECT_EQ(game.ActiveProfile().version, c.expected) << c.jk100 << c.jk101;
    }
}

TEST(SelectGameVersion, JkV101KeepsTheCaptionAndChangesAllFourAddresses) {
    const GameProfile& a = kJkV100Profile;
    const GameProfile& b = kJkV101Profile;
    // The shared caption means the window search cannot tell 1.00 from 1.01. Only the selected
    // profile decides which addresses are used.
    EXPECT_EQ(a.windowTitle, b.windowTitle);
    EXPECT_NE(a.levelPointerAddress, b.levelPointerAddress);
    EXPECT_NE(a.playerPointerAddress, b.playerPointerAddress);
    EXPECT_NE(a.nameTableAddress, b.nameTableAddress);
    EXPECT_NE(a.noFadePatchAddress, b.noFadePatchAddress);
    EXPECT_EQ(kMotsProfile.windowTitle, "Mysteries of the Sith");
}

TEST_F(GameAccessTest, EveryValueIsOneCompleteCycleThatClosesItsHandle) {
    const std::uint32_t pid = StartGame();
    game.ReadGameLong(kBase + 8);

    const auto& calls = platform.Calls();
    // An ASSERT, because the lines below index calls[0] to calls[4] and must not run on a shorter
    // list.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, Kind::FindWindow);
    EXPECT_EQ(calls[0].caption, "Jedi Knight");
    EXPECT_EQ(calls[1].kind, Kind::ProcessIdOfWindow);
    EXPECT_EQ(calls[2].kind, Kind::OpenProcess);
    EXPECT_EQ(calls[2].value, pid);
    EXPECT_EQ(calls[3].kind, Kind::Read);
    EXPECT_EQ(calls[3].address, kBase + 8);
    EXPECT_EQ(calls[3].size, 4u);
    EXPECT_EQ(calls[4].kind, Kind::Close);
    // For a read and a close the recorded value is the handle, so this shows that the handle read
    // through is the one closed.
    EXPECT_EQ(calls[4].value, calls[3].value);
    EXPECT_EQ(platform.OpenHandleCount(), 0u);

    game.WriteGameByte(kBase, 1);
    game.ReadGameSingle(kBase);
    // The record was not cleared, so the first read counts too: three transfers, three complete
    // cycles, whatever their type or direction.
    EXPECT_EQ(platform.CountCalls(Kind::FindWindow), 3u);
    EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 3u);
    EXPECT_EQ(platform.CountCalls(Kind::Close), 3u);
    EXPECT_EQ(platform.OpenHandleCount(), 0u);
}

TEST_F(GameAccessTest, WritesLittleEndianBytesOfTheirExactWidth) {
    const std::uint32_t pid = StartGame();
    FakeProcess& process = platform.Process(pid);
    // The 0xEE filler exposes a write that is too wide: bytes 9 to 11 lie between the byte write
    // and the last long, and must keep it.
    process.Poke(kBase, std::vector<std::uint8_t>(16, 0xEE));

    game.WriteGameLong(kBase, 0x38);
    game.WriteGameSingle(kBase + 4, 1.5f);
    game.WriteGameByte(kBase + 8, 0x7F);
    game.WriteGameLong(kBase + 12, -2);

    // 1.5f has the bits 0x3FC00000 and so is stored as 00 00 C0 3F; -2 is 0xFFFFFFFE and is stored
    // as FE FF FF FF.
    EXPECT_EQ(process.Peek(kBase, 16),
              (std::vector<std::uint8_t>{0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F,  //
                                         0x7F, 0xEE, 0xEE, 0xEE, 0xFE, 0xFF, 0xFF, 0xFF}));
    for (const auto& write : platform.CallsOf(Kind::Write)) {
        EXPECT_EQ(write.size, write.address == kBase + 8 ? 1u : 4u);
    }
}

TEST_F(GameAccessTest, ReadsReturnTheGameBytesAsTheirKind) {
    const std::uint32_t pid = StartGame();
    FakeProcess& process = platform.Process(pid);
    // Bytes 0 to 3 hold the long -2, bytes 4 to 7 the float pattern 0x7FC00001, and byte 8 holds
    // 0xC8, which must come back as 200 and not as a negative number.
    process.Poke(kBase, {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0xC0, 0x7F, 0xC8});

    EXPECT_EQ(game.ReadGameLong(kBase), -2);
    EXPECT_EQ(game.ReadGameByte(kBase + 8), 0xC8);
    // A signalling-NaN pattern comes back with exactly its bits.
    const float nan = game.ReadGameSingle(kBase + 4);
    std::uint32_t bits;
    // A NaN is unequal even to itself, so the floats cannot be compared directly; copying out the
    // bits allows an exact check.
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, 0x7FC00001u);
}

TEST_F(GameAccessTest, FailedTransfersReadZeroWriteNothingAndLeaveNoHandleOpen) {
    // No game at all.
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    EXPECT_EQ(game.ReadGameByte(kBase), 0);
    EXPECT_EQ(game.ReadGameSingle(kBase), 0.0f);
    // The text keeps its fixed length of 30 units even when not a single byte could be read.
    EXPECT_EQ(game.ReadGameText(kBase, 32), std::u16string(30, u'\0'));
    EXPECT_EQ(game.ReadGameAnsiText(kBase, 20), std::string(21, '\0'));
    game.WriteGameLong(kBase, 5);
    EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 0u);
    // Texts are counted per byte: three single values, 32 bytes of wide text, 21 bytes of ANSI
    // text (20 plus one) and one write.
    EXPECT_EQ(game.Counts().gameNotFound, 3u + 32u + 21u + 1u);
    EXPECT_EQ(game.Counts().reached, 0u);

    // A game whose memory is not mapped at the address.
    const std::uint32_t pid = StartGame();
    // Fills the last four bytes of the page. The read at 0xFFE then needs bytes 0xFFE to 0x1001,
    // two of them past the end, and must give 0 rather than the two that exist.
    platform.Process(pid).Poke(kBase + 0xFFC, {1, 2, 3, 4});
    EXPECT_EQ(game.ReadGameLong(kBase + 0xFFE), 0) << "straddles the end of the mapping";
    EXPECT_EQ(game.ReadGameLong(0x00100000), 0);
    EXPECT_EQ(game.Counts().failed, 2u);

    // A game whose process cannot be opened: its window is there, and the
    // system's reason is kept.
    platform.QuitProcess(pid);
    EXPECT_EQ(game.OpenFailure(), "");
    const std::uint32_t guarded = StartGame();
    platform.Process(guarded).PokeLong(kBase, 77);
    platform.DenyAccess(guarded, "Access is denied");
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    game.WriteGameLong(kBase, 5);
    EXPECT_EQ(platform.Process(guarded).PeekLong(kBase), 77);
    EXPECT_EQ(platform.OpenHandleCount(), 0u);
    EXPECT_EQ(game.Counts().processNotOpened, 2u);
    // Unchanged from above: a window that is found but whose process cannot be opened is counted
    // separately from a missing game.
    EXPECT_EQ(game.Counts().gameNotFound, 3u + 32u + 21u + 1u);
    // Nothing in this test reached a game: 57 transfers found none, 2 failed in an opened process
    // and 2 could not open it.
    EXPECT_EQ(game.Counts().Unreached(), game.Counts().Total());
    EXPECT_EQ(game.OpenFailure(), "Access is denied");
}

// ReadProcessMemory may copy part of a value and still fail: what it copied
// must not come back as the value.
TEST_F(GameAccessTest, AReadThatCopiedPartOfItsBytesAndFailedGivesZero) {
    const std::uint32_t pid = StartGame();
    FakeProcess& process = platform.Process(pid);
    process.Poke(kBase + 0xFFC, {0x11, 0x22, 0x33, 0x44});
    process.PokeUtf16(kBase + 0x100, u"Vela");
    process.Poke(kBase + 0x200, {'d', 'u', 'e', 'l'});
    // Covers all eight bytes of "Vela" in UTF-16. A read of a torn byte copies it and still
    // reports failure, so a caller that ignored the result would return the real text.
    process.TearReads(kBase + 0x100, 8);
    process.TearReads(kBase + 0x200, 4);

    // The fixture does what it says: part copied, failure reported.
    const ProcessHandle handle = platform.OpenGameProcess(pid);
    unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(platform.ReadMemory(handle, kBase + 0xFFE, buffer, 4));
    // Only 0x33 and 0x44 lie inside the page; the other two buffer bytes keep their filler, which
    // proves that the copy was partial.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4),
              (std::vector<std::uint8_t>{0x33, 0x44, 0xEE, 0xEE}));
    EXPECT_FALSE(platform.ReadMemory(handle, kBase + 0x100, buffer, 1));
    EXPECT_EQ(buffer[0], 'V');
    platform.CloseProcess(handle);

    // Values that run into the unmapped page after the mapping.
    EXPECT_EQ(game.ReadGameLong(kBase + 0xFFE), 0);
    // Starts at 1 so that the zero checked below can only come from the float that was read.
    std::uint32_t bits = 1;
    const float single = game.ReadGameSingle(kBase + 0xFFD);
    std::memcpy(&bits, &single, sizeof bits);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(game.ReadGameLong(kBase + 0x1FE), 0) << "its last two bytes are torn";
    EXPECT_EQ(game.ReadGameByte(kBase + 0x200), 0);
    // Four values failed: the long at 0xFFE, the single at 0xFFD, the long at 0x1FE and the byte
    // at 0x200.
    EXPECT_EQ(game.Counts().failed, 4u);
    EXPECT_EQ(game.Counts().reached, 0u);

    // Texts: every torn byte reads 0 and counts as failed, the others are read.
    EXPECT_EQ(game.ReadGameText(kBase + 0x100, 32), std::u16string(30, u'\0'));
    EXPECT_EQ(game.Counts().failed, 4u + 8u);
    EXPECT_EQ(game.Counts().reached, 32u - 8u);
    // Reads 21 bytes, 0x1FE to 0x212, of which the four at 0x200 to 0x203 are torn. That adds 4 to
    // failed and 17 to reached.
    EXPECT_EQ(game.ReadGameAnsiText(kBase + 0x1FE, 20), std::string(21, '\0'));
    EXPECT_EQ(game.Counts().failed, 4u + 8u + 4u);
    EXPECT_EQ(game.Counts().reached, 24u + 17u);
}

TEST_F(GameAccessTest, ReadOnlyMemoryRefusesWritesWithoutChangingABit) {
    const std::uint32_t pid = StartGame();
    FakeProcess& process = platform.Process(pid);
    process.Poke(kBase, {0xAA});
    process.Protect(kBase, 1);
    // 0x55 is the bitwise complement of 0xAA, so any bit that got through would show in the byte
    // checked next.
    game.WriteGameByte(kBase, 0x55);
    EXPECT_EQ(process.Peek(kBase, 1)[0], 0xAA);
    EXPECT_EQ(game.Counts().failed, 1u);
}

TEST_F(GameAccessTest, CaptionMustMatchWholeIgnoringCaseFirstMatchWins) {
    // Near misses: text added after, text added before, one letter short, and no caption. Each
    // process holds 1, so a wrong match would return 1 instead of 0.
    for (const char* near : {"Jedi Knight Launcher", "My Jedi Knight", "Jedi Knigh", ""}) {
        platform.Process(StartGame(near)).PokeLong(kBase, 1);
    }
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 0u);

    platform.Process(StartGame("JEDI KNIGHT")).PokeLong(kBase, 2);
    // Both captions match, and the process started earlier comes first in the search, so the
    // result is 2 and not 3.
    platform.Process(StartGame("Jedi Knight")).PokeLong(kBase, 3);
    EXPECT_EQ(game.ReadGameLong(kBase), 2);
}

TEST_F(GameAccessTest, EachCallFindsTheGameAnewAfterARestartOrAVersionChange) {
    const std::uint32_t first = StartGame();
    platform.Process(first).PokeLong(kBase, 1);
    EXPECT_EQ(game.ReadGameLong(kBase), 1);

    platform.QuitProcess(first);
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    const std::uint32_t second = StartGame();
    platform.Process(second).PokeLong(kBase, 2);
    EXPECT_EQ(game.ReadGameLong(kBase), 2);

    // The second Jedi Knight is still running and holds 2, so reading 3 proves that the new
    // profile's caption is used for the very next search.
    platform.Process(StartGame("Mysteries of the Sith")).PokeLong(kBase, 3);
    game.SelectGameVersion(false, false);
    EXPECT_EQ(game.ReadGameLong(kBase), 3);
    EXPECT_EQ(platform.Calls().back().kind, Kind::Close);
    EXPECT_EQ(platform.CallsOf(Kind::FindWindow).back().caption, "Mysteries of the Sith");
}

TEST_F(GameAccessTest, ReadGameTextReadsEachByteAsItsOwnCycle) {
    const std::uint32_t pid = StartGame();
    FakeProcess& process = platform.Process(pid);
    process.PokeUtf16(kBase, u"AB");
    // Would land in unit 16 of the text if a 33rd byte were read.
    process.Poke(kBase + 32, {'X', 0});  // beyond the 32 bytes asked for

    std::u16string expected = u"AB";
    expected.resize(30, u'\0');
    EXPECT_EQ(game.ReadGameText(kBase, 32), expected);
    const auto reads = platform.CallsOf(Kind::Read);
    ASSERT_EQ(reads.size(), 32u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].address, kBase + i);
        EXPECT_EQ(reads[i].size, 1u);
    }
    EXPECT_EQ(platform.CountCalls(Kind::Close), 32u);
}

TEST_F(GameAccessTest, ReadGameTextClampsItsCountToTheBuffer) {
    const std::uint32_t pid = StartGame();
    // 70 bytes reach past the limit of 61, so the limit and not the data ends the longest reads.
    platform.Process(pid).Poke(kBase, std::vector<std::uint8_t>(70, 'z'));

    struct Case {
        std::int16_t byteCount;
        std::size_t reads;
    };
    // Zero and negative counts read nothing. Larger counts stop at 61, one byte more than the 60
    // that make up 30 units.
    for (const Case& c : {Case{0, 0}, Case{-5, 0}, Case{61, 61}, Case{100, 61},
                          Case{32767, 61}, Case{1, 1}}) {
        // Clears the recorded calls so that the read count below belongs to this case alone.
        platform.ClearCalls();
        const std::u16string text = game.ReadGameText(kBase, c.byteCount);
        EXPECT_EQ(text.size(), 30u);
        EXPECT_EQ(platform.CountCalls(Kind::Read), c.reads) << c.byteCount;
    }
    // One byte fills only the low half of the first unit.
    EXPECT_EQ(game.ReadGameText(kBase, 1)[0], u'z');
}

TEST_F(GameAccessTest, ReadGameAnsiTextReadsCountPlusOneAndKeepsNuls) {
    const std::uint32_t pid = StartGame();
    platform.Process(pid).Poke(kBase, {'0', '1', 0, '3', 0xE9});

    const std::string name = game.ReadGameAnsiText(kBase, 20);
    EXPECT_EQ(name.size(), 21u);
    // The explicit length 5 is needed because the literal contains a NUL. An octal escape takes at
    // most three digits, so \000 ends before the character 3.
    EXPECT_EQ(name.substr(0, 5), std::string("01\0003\xE9", 5));
    EXPECT_EQ(platform.CountCalls(Kind::Read), 21u);

    EXPECT_EQ(game.ReadGameAnsiText(kBase, 0), "0");
    // Count plus one is zero here, so nothing is read.
    EXPECT_EQ(game.ReadGameAnsiText(kBase, -1), "");
    // 32767 plus one no longer fits in 16 bits, so the sum has to be made in a wider type. Most of
    // these bytes lie beyond the page, yet the length stays the full 32768.
    EXPECT_EQ(game.ReadGameAnsiText(kBase, 32767).size(), 32768u);
}

TEST_F(GameAccessTest, AddressesWrapAt32Bits) {
    StartGame();
    // Four reads, at 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1. None of these addresses is mapped, but a
    // failed read is recorded all the same.
    game.ReadGameAnsiText(0xFFFFFFFEu, 3);
    const auto reads = platform.CallsOf(Kind::Read);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[2].address, 0u);
    EXPECT_EQ(reads[3].address, 1u);
}

// The guard's look: a whole block in one cycle, its bytes as the game holds
// them, and zeros for a block that could not be read whole.
TEST_F(GameAccessTest, ReadGameBlockMovesTheWholeBlockInOneCycle) {
    const std::uint32_t pid = StartGame();
    std::vector<std::uint8_t> stored(0x1000);
    // Since 13 is odd, any 256 neighbouring bytes all differ, and then the pattern repeats. A
    // block taken 0x100 bytes off would look the same, and only the recorded address checked below
    // would show it.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 13);
    platform.Process(pid).Poke(kBase, stored);

    // The vector's size sets how many bytes are asked for; the 0xEE filler shows whether they were
    // all replaced.
    std::vector<std::uint8_t> block(0x800, 0xEE);
    game.ReadGameBlock(kBase + 0x100, block);
    EXPECT_EQ(block, std::vector<std::uint8_t>(stored.begin() + 0x100, stored.begin() + 0x900));
    const auto& calls = platform.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].kind, Kind::Read);
    EXPECT_EQ(calls[3].address, kBase + 0x100);
    EXPECT_EQ(calls[3].size, 0x800u);
    EXPECT_EQ(platform.OpenHandleCount(), 0u);
    EXPECT_EQ(game.Counts().reached, 1u);

    // Past the end of the mapping, the bytes that were there do not count.
    platform.ClearCalls();
    block.assign(0x200, 0xEE);
    // The range ends at 0x1100, 0x100 bytes past the page. The first half could be read, but the
    // whole block must still come back as zeros.
    game.ReadGameBlock(kBase + 0xF00, block);
    EXPECT_EQ(block, std::vector<std::uint8_t>(0x200, 0));
    EXPECT_EQ(platform.CountCalls(Kind::Read), 1u);
    EXPECT_EQ(game.Counts().failed, 1u);

    // Nothing asked, nothing moved.
    platform.ClearCalls();
    game.ReadGameBlock(kBase, {});
    EXPECT_TRUE(platform.Calls().empty());
    // Clearing the platform's calls leaves the counters alone: one block reached and one failed,
    // while the empty request is not counted.
    EXPECT_EQ(game.Counts().Total(), 2u);
}

TEST_F(GameAccessTest, ReadGameBlockRefusesABlockThatRunsPastFourGigabytes) {
    StartGame();
    std::vector<std::uint8_t> block(8, 0xEE);
    game.ReadGameBlock(0xFFFFFFF8u, block);  // ends at the last byte: read
    EXPECT_EQ(platform.CountCalls(Kind::Read), 1u);
    block.assign(9, 0xEE);
    // Nine bytes from 0xFFFFFFF8 would need address 0x100000000. Unlike the text reads, a block
    // does not wrap round to 0.
    game.ReadGameBlock(0xFFFFFFF8u, block);
    EXPECT_EQ(block, std::vector<std::uint8_t>(9, 0));
    EXPECT_EQ(platform.CountCalls(Kind::Read), 1u);
    // The second block is refused before the window search, so no platform call is added, yet it
    // still counts as failed along with the first, which was unmapped.
    EXPECT_EQ(platform.CountCalls(Kind::FindWindow), 1u);
    EXPECT_EQ(game.Counts().failed, 2u);
}

// Inside a OneGameScope the transfers go to the window and process that the
// first of them found; outside one, each finds the game anew.
TEST_F(GameAccessTest, AScopeHoldsItsTransfersToTheGameItsFirstTransferFound) {
    enum class Other { SecondCopyRaised, WindowMadeAnew, GameStartedAnew };
    for (const Other other : {Other::SecondCopyRaised, Other::WindowMadeAnew,
                              Other::GameStartedAnew}) {
        SCOPED_TRACE(static_cast<int>(other));
        // These two hide the fixture's members of the same name, giving each case fresh processes
        // and counters.
        FakePlatform platform;
        GameAccess game(platform);
        auto start = [&](std::int32_t value) {
            const std::uint32_t pid = platform.StartProcess("Jedi Knight");
            platform.Process(pid).Map(kBase, 0x1000);
            platform.Process(pid).PokeLong(kBase, value);
            return pid;
        };
        const std::uint32_t first = start(1);
        // Stays 0 in the case that starts no second process; the checks below rely on that.
        std::uint32_t second = 0;
        {
            const OneGameScope scope(game);
            // This first transfer, not the construction of the scope, settles which game the scope
            // is held to.
            EXPECT_EQ(game.ReadGameLong(kBase), 1);
            switch (other) {
                case Other::SecondCopyRaised:
                    second = start(2);
                    platform.RaiseWindow(second);
                    break;
                // The process stays the same and only its window changes, yet the next read is
                // refused: a matching process id alone is not enough.
                case Other::WindowMadeAnew: platform.RemakeWindow(first); break;
                case Other::GameStartedAnew:
                    platform.QuitProcess(first);
                    second = start(2);
                    break;
            }
            platform.ClearCalls();
            EXPECT_EQ(game.ReadGameLong(kBase), 0);
            // Found, and not opened.
            EXPECT_EQ(platform.CountCalls(Kind::ProcessIdOfWindow), 1u);
            EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 0u);
            // The game is lost for the rest of the scope, even once the first
            // window is on top again.
            if (second != 0 && other == Other::SecondCopyRaised) platform.RaiseWindow(first);
            game.WriteGameLong(kBase, 7);
            EXPECT_EQ(game.ReadGameByte(kBase), 0);
            // Both calls come from the first refused read, which looked up the window and its
            // process id. The write and the byte read after it never touch the platform.
            EXPECT_EQ(platform.Calls().size(), 2u);
            EXPECT_EQ(game.Counts().otherGame, 3u);
            EXPECT_EQ(game.Counts().Unreached(), 3u);
        }
        for (const std::uint32_t pid : {first, second}) {
            // Leaves out a second process that was never started and a first one that has quit.
            // The others must still hold their planted 1 or 2, which shows that the 7 was written
            // nowhere.
            if (pid != 0 && (pid != first || other != Other::GameStartedAnew)) {
                EXPECT_EQ(platform.Process(pid).PeekLong(kBase), pid == first ? 1 : 2);
            }
        }
        // The scope has ended: the next transfer reaches whichever game comes first.
        EXPECT_EQ(game.ReadGameLong(kBase), other == Other::GameStartedAnew ? 2 : 1);
        EXPECT_EQ(platform.OpenHandleCount(), 0u);
    }
}

TEST_F(GameAccessTest, AScopeInsideAnotherJoinsIt) {
    const std::uint32_t first = StartGame();
    platform.Process(first).PokeLong(kBase, 1);
    const OneGameScope outer(game);
    {
        const OneGameScope inner(game);
        // The first transfer happens in the inner scope, but the game it finds stays fixed for the
        // outer one after the inner scope ends.
        EXPECT_EQ(game.ReadGameLong(kBase), 1);
    }
    const std::uint32_t second = StartGame();
    platform.Process(second).PokeLong(kBase, 2);
    platform.RaiseWindow(second);
    {
        // Joining means no new search is allowed here, although the second game's window is now in
        // front.
        const OneGameScope inner(game);
        EXPECT_EQ(game.ReadGameLong(kBase), 0);
    }
    // The end of an inner scope does not release the hold either; only the end of the outer one
    // would.
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    EXPECT_EQ(game.Counts().otherGame, 2u);
}

TEST_F(GameAccessTest, AScopeWhoseFirstTransferFoundNoGameReachesNoneThatComesLater) {
    {
        const OneGameScope scope(game);
        EXPECT_EQ(game.ReadGameLong(kBase), 0);
        platform.Process(StartGame()).PokeLong(kBase, 1);
        // Finding no game is also a result the scope holds to. The late arrival therefore counts
        // as another game, not as a game not found.
        EXPECT_EQ(game.ReadGameLong(kBase), 0);
        EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 0u);
        EXPECT_EQ(game.Counts().gameNotFound, 1u);
        EXPECT_EQ(game.Counts().otherGame, 1u);
    }
    EXPECT_EQ(game.ReadGameLong(kBase), 1);
}

TEST_F(GameAccessTest, AGameGoneWithinAScopeIsGoneNotAnother) {
    const std::uint32_t first = StartGame();
    const OneGameScope scope(game);
    // This read succeeds: the page is mapped and unpoked, so the 0 is the stored value. It fixes
    // the scope to the first game.
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    platform.QuitProcess(first);
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    EXPECT_EQ(game.Counts().gameNotFound, 1u);
    // Still held to the first game: a game started now is another.
    StartGame();
    EXPECT_EQ(game.ReadGameLong(kBase), 0);
    EXPECT_EQ(game.Counts().otherGame, 1u);
    // Only the very first read opened a process; neither the missing game nor the new one led to
    // an open.
    EXPECT_EQ(platform.CountCalls(Kind::OpenProcess), 1u);
}

}  // namespace
}  // namespace quellmark
