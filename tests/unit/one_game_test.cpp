// Every operation's transfers go to one game. When another window with the
// game's caption comes first partway through (a second copy raised above the
// first, or the game quit and started anew), the transfers from there on open
// nothing and move nothing, and the operations that report stop with an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "operations_rig.h"
#include "ops/no_fade_patch.h"
#include "ops/player_names.h"

namespace quellmark {
namespace {

using testing::FakeLevel;
using testing::FakeProcess;
using testing::FakeView;
using testing::OperationsRig;
using Kind = testing::PlatformCall::Kind;

constexpr std::int32_t kSectors = 1000;  // 6000 sector values
constexpr std::uint32_t kPlayer = 0x00600000;
constexpr std::uint8_t kSecondGameByte = 0x5A;

// How another game comes to be the one that the caption finds.
enum class Arrival { SecondCopyRaised, GameStartedAnew };

const char* ArrivalName(Arrival arrival) {
    return arrival == Arrival::SecondCopyRaised ? "a second copy raised above the first"
                                                : "the game quit and started anew";
}

// The rig's game, and another copy of it beside it once it arrives: the same
// level at the same places and everything an operation touches mapped, every
// byte that an operation writes kSecondGameByte, so that any write would show.
class TwoGames {
public:
    explicit TwoGames(OperationsRig& rig) : rig_(rig) {
        rig.StartGame(kSectors, "Canyon", kSectors);
        first_ = rig.pid;
        MapTheRest(rig.Game());
    }

    // Runs the arrival right after `calls` more calls of `kind`.
    void ArriveAfter(Kind kind, std::size_t calls, Arrival arrival) {
        rig_.platform.RunAfter(kind, calls, [this, arrival] { Arrive(arrival); });
    }

    std::uint32_t SecondPid() const { return second_; }
    // The second game's bytes are all as it started with them.
    void ExpectSecondUntouched() const {
        ASSERT_NE(second_, 0u) << "the second game never arrived";
        for (const auto& [address, size] : Mapped()) {
            EXPECT_EQ(rig_.platform.Process(second_).Peek(address, size),
                      std::vector<std::uint8_t>(size, kSecondGameByte))
                << std::hex << address;
        }
    }
    // Every process handle was opened for the first game.
    void ExpectOnlyTheFirstOpened() const {
        for (const auto& open : rig_.platform.CallsOf(Kind::OpenProcess)) {
            EXPECT_EQ(open.value, first_);
        }
    }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Mapped() const {
        const GameProfile& profile = rig_.game.ActiveProfile();
        return {{FakeLevel::kRecord + 212, 4},  // Restore Player's value in the level record
                {FakeLevel::kFirstSector, kSectors * kSectorRecordSize},
                {profile.nameTableAddress, kPlayerSlots * kPlayerSlotStride},
                {kPlayer, 1024},
                {profile.noFadePatchAddress, 24}};
    }

    void MapTheRest(FakeProcess& process) const {
        const GameProfile& profile = rig_.game.ActiveProfile();
        process.Map(profile.nameTableAddress, kPlayerSlots * kPlayerSlotStride);
        process.PokeUtf16(profile.nameTableAddress, u"Kyle");
        process.Map(profile.playerPointerAddress, 4);
        process.PokeLong(profile.playerPointerAddress, static_cast<std::int32_t>(kPlayer));
        process.Map(kPlayer, 1024);
        process.Map(profile.noFadePatchAddress, 24);
    }

    void Arrive(Arrival arrival) {
        if (arrival == Arrival::GameStartedAnew) rig_.platform.QuitProcess(first_);
        const GameProfile& profile = rig_.game.ActiveProfile();
        second_ = rig_.platform.StartProcess(std::string(profile.windowTitle));
        FakeProcess& process = rig_.platform.Process(second_);
        FakeLevel level(process, profile, kSectors, "Canyon", kSectors);
        MapTheRest(process);
        // The same level at the same places: only the process differs.
        for (const auto& [address, size] : Mapped()) {
            process.Poke(address, std::vector<std::uint8_t>(size, kSecondGameByte));
        }
        rig_.platform.RaiseWindow(second_);
    }

    OperationsRig& rig_;
    std::uint32_t first_ = 0;
    std::uint32_t second_ = 0;
};

const std::string kRestoreStopped =
    "The game's window or process changed while the level was being restored: ";

TEST(OneGamePerOperation, ARestoreStopsAtTheOtherGameWritingNothingIntoIt) {
    struct Case {
        const char* what;
        Kind kind;
        std::size_t after;  // calls of `kind` since the restore began
        std::string prompt;
        std::size_t sectorsWritten;
    };
    const Case cases[] = {
        {"after 3000 writes", Kind::Write, 3000, kRestoreStopped +
                                                     "3000 of 6000 values were written; "
                                                     "restore again.",
         500},
        // The check after the last sector finds the other game.
        {"after the last write", Kind::Write, 6000, kRestoreStopped +
                                                        "6000 of 6000 values were written; "
                                                        "restore again.",
         1000},
        // 3 reads of the level and the level pointer again, then the name.
        {"while the running level's name is read", Kind::Read, 3 + 1 + 10,
         "Cannot restore the level: the game's window or process changed while the running "
         "level was being read.",
         0},
    };
    for (const Arrival arrival : {Arrival::SecondCopyRaised, Arrival::GameStartedAnew}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ArrivalName(arrival)) + " " + c.what);
            OperationsRig rig;
            TwoGames games(rig);
            rig.ops.TakeSnapshot();
            ASSERT_TRUE(rig.view.messages.empty());
            rig.Game().Poke(FakeLevel::Sector(0),
                            std::vector<std::uint8_t>(kSectors * kSectorRecordSize, 0xEE));
            games.ArriveAfter(c.kind, c.after, arrival);
            rig.platform.ClearCalls();

            rig.ops.RestoreLevel();

            EXPECT_EQ(rig.view.messages,
                      (std::vector<FakeView::Message>{{c.prompt, "ERROR"}}));
            const auto writes = rig.platform.CallsOf(Kind::Write);
            EXPECT_EQ(writes.size(), 6 * c.sectorsWritten);
            games.ExpectOnlyTheFirstOpened();
            games.ExpectSecondUntouched();
            // Nothing reaches the platform after the transfer that was refused.
            EXPECT_EQ(rig.platform.Calls().back().kind, Kind::ProcessIdOfWindow);
        }
    }
}

TEST(OneGamePerOperation, ATakeStopsAtTheOtherGameAndKeepsTheHeldSnapshot) {
    struct Case {
        const char* what;
        std::size_t afterReads;
        std::string reason;
    };
    const std::string stopped =
        "the game's window or process changed while the level was being read, so nothing was "
        "recorded; take it again.";
    const Case cases[] = {
        {"after the level's first read", 1,
         "the game's window or process changed while the running level was being read."},
        {"after 3000 of 6000 sector values", 3 + 2 + 3000, stopped},
        {"while the level's name is read", 3 + 6000 + 3 * 2 + 10, stopped},
        {"at the check after the name", 3 + 6000 + 3 * 2 + 21, stopped},
    };
    for (const Arrival arrival : {Arrival::SecondCopyRaised, Arrival::GameStartedAnew}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ArrivalName(arrival)) + " " + c.what);
            OperationsRig rig;
            TwoGames games(rig);
            rig.ops.TakeSnapshot();
            const LevelSnapshot held = rig.ops.Snapshot();
            rig.level->SetName("Nar Shaddaa");
            rig.view.labelWrites.clear();
            games.ArriveAfter(Kind::Read, c.afterReads, arrival);
            rig.platform.ClearCalls();

            rig.ops.TakeSnapshot();

            EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{
                                             {"Cannot take a snapshot: " + c.reason, "ERROR"}}));
            EXPECT_EQ(rig.ops.Snapshot(), held);
            EXPECT_TRUE(rig.view.labelWrites.empty());
            EXPECT_EQ(rig.platform.CountCalls(Kind::Read), c.afterReads);
            games.ExpectOnlyTheFirstOpened();
            games.ExpectSecondUntouched();
        }
    }
}

// The operations that show no message still show none; their transfers from
// the other game's arrival on go nowhere, and those before it went to the first.
TEST(OneGamePerOperation, TheOperationsWithoutMessagesMoveNothingOnceAnotherGameComesFirst) {
    struct Case {
        const char* what;
        std::function<void(Operations&)> run;
        Kind kind;
        std::size_t after;       // calls of `kind` before the other game comes first
        std::size_t transfers;   // the operation's, undisturbed
    };
    const Case cases[] = {
        {"Get Player Names", [](Operations& ops) { ops.GetPlayerNames(); }, Kind::Read, 40,
         8 * 32},
        {"Rename!", [](Operations& ops) { ops.RenamePlayer(3); }, Kind::Write, 1, 1 + 8 * 32},
        {"Restore Player", [](Operations& ops) { ops.RestorePlayer(); }, Kind::Write, 10, 62},
        {"No Fade or Delete", [](Operations& ops) { ops.ApplyNoFadePatch(); }, Kind::Write, 12,
         24},
    };
    for (const Arrival arrival : {Arrival::SecondCopyRaised, Arrival::GameStartedAnew}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ArrivalName(arrival)) + " " + c.what);
            OperationsRig rig;
            TwoGames games(rig);
            games.ArriveAfter(c.kind, c.after, arrival);
            rig.platform.ClearCalls();

            c.run(rig.ops);

            EXPECT_TRUE(rig.view.messages.empty());
            EXPECT_EQ(rig.platform.CountCalls(c.kind), c.after);
            EXPECT_EQ(rig.game.Counts().otherGame, c.transfers - rig.game.Counts().reached);
            games.ExpectOnlyTheFirstOpened();
            games.ExpectSecondUntouched();
        }
    }

    // Get Player Names shows what it read of the first game before the other
    // came first: slot 1 whole, then nothing.
    OperationsRig rig;
    TwoGames games(rig);
    games.ArriveAfter(Kind::Read, 32, Arrival::SecondCopyRaised);
    rig.ops.GetPlayerNames();
    EXPECT_EQ(rig.view.nameBoxes[0], u"Kyle");
    for (std::size_t slot = 1; slot < kPlayerSlots; ++slot) {
        EXPECT_EQ(rig.view.nameBoxes[slot], u"") << slot + 1;
    }
}

TEST(OneGamePerOperation, ALoadReadsTheRunningLevelsNameFromOneGame) {
    OperationsRig rig;
    TwoGames games(rig);
    rig.ops.TakeSnapshot();
    rig.ops.SaveSnapshotFile("C:\\JK", "canyon.snp");
    // The level pointer and "Can", then the other game.
    games.ArriveAfter(Kind::Read, 1 + 3, Arrival::SecondCopyRaised);
    rig.platform.ClearCalls();

    rig.ops.LoadSnapshotFile("C:\\JK", "canyon.snp");

    EXPECT_EQ(rig.view.messages.back().prompt, "C:\\JK\\CANYON.SNP Loaded Successfully");
    EXPECT_EQ(rig.view.label15, "Can");
    EXPECT_EQ(rig.platform.CountCalls(Kind::Read), 4u);
    games.ExpectOnlyTheFirstOpened();
}

// What holds an operation to its game lives for that operation only: a game
// quit and started anew, or another copy raised, between two clicks is the
// game of the next.
TEST(OneGamePerOperation, TheNextOperationReachesTheGameThatRunsByThen) {
    for (const Arrival arrival : {Arrival::SecondCopyRaised, Arrival::GameStartedAnew}) {
        SCOPED_TRACE(ArrivalName(arrival));
        OperationsRig rig;
        TwoGames games(rig);
        rig.ops.TakeSnapshot();
        games.ArriveAfter(Kind::Read, 0, arrival);
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();
        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{{"Level Has Been Restored!", "SUCCESS"}}));
        for (const auto& open : rig.platform.CallsOf(Kind::OpenProcess)) {
            EXPECT_EQ(open.value, games.SecondPid());
        }
        EXPECT_EQ(rig.game.Counts().Unreached(), 0u);
        EXPECT_EQ(rig.ops.Snapshot().SectorBytes[0], kSecondGameByte);
    }
}

}  // namespace
}  // namespace quellmark
