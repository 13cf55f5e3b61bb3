#include "ops/level_snapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "operations_rig.h"

namespace quellmark {
namespace {

using namespace std::string_literals;
using testing::FakeLevel;
using testing::FakeView;
using testing::OperationsRig;
using Kind = testing::PlatformCall::Kind;

constexpr std::uint32_t kRecord = FakeLevel::kRecord;
const FakeView::Message kRestored{"Level Has Been Restored!", "SUCCESS"};
const std::string kCheckJk100 =
    "Check that a level is loaded and that the selected version (JK v1.00) is the one running.";

// The six fields of a sector record: offset and width.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kSectorFields = {
    {4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {52, 1}};

std::vector<std::uint32_t> Addresses(const std::vector<testing::PlatformCall>& calls) {
    std::vector<std::uint32_t> addresses;
    for (const auto& call : calls) addresses.push_back(call.address);
    return addresses;
}

std::vector<std::uint32_t> SectorFieldAddresses(std::size_t sectors) {
    std::vector<std::uint32_t> addresses;
    for (std::size_t i = 0; i < sectors; ++i) {
        for (const auto& [offset, width] : kSectorFields) {
            addresses.push_back(FakeLevel::Sector(i) + offset);
        }
    }
    return addresses;
}

TEST(TakeSnapshot, RecordsSixValuesPerSectorInOrderIn6nPlus24Transfers) {
    for (const GameVersion version :
         {GameVersion::JkV100, GameVersion::JkV101, GameVersion::Mots}) {
        SCOPED_TRACE(static_cast<int>(version));
        OperationsRig rig(version);
        rig.StartGame(3, "Canyon Oasis");
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();

        EXPECT_TRUE(rig.ops.snapshotPresent());
        EXPECT_TRUE(rig.view.messages.empty());
        const LevelSnapshot& snapshot = rig.ops.Snapshot();
        EXPECT_EQ(snapshot.SectorCount, (std::array<std::int16_t, 2>{3, 0}));
        EXPECT_EQ(snapshot.LevelName[0], "Canyon Oasis" + std::string(9, '\0'));
        EXPECT_EQ(snapshot.LevelName[1], "");
        ASSERT_EQ(snapshot.SectorBytes.size(), 4u);
        ASSERT_EQ(snapshot.SectorTriples.size(), 4u);
        ASSERT_EQ(snapshot.SectorPairs.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t s = FakeLevel::Sector(i);
            EXPECT_EQ(snapshot.SectorPairs[i],
                      (std::array<std::int32_t, 3>{rig.Game().PeekLong(s + 4),
                                                   rig.Game().PeekLong(s + 8), 0}));
            EXPECT_EQ(snapshot.SectorTriples[i],
                      (std::array<std::int32_t, 4>{rig.Game().PeekLong(s + 16),
                                                   rig.Game().PeekLong(s + 20),
                                                   rig.Game().PeekLong(s + 24), 0}));
            EXPECT_EQ(snapshot.SectorBytes[i], rig.Game().Peek(s + 52, 1)[0]);
        }
        EXPECT_EQ(snapshot.SectorBytes[3], 0);
        EXPECT_EQ(snapshot.SectorTriples[3], (std::array<std::int32_t, 4>{}));
        EXPECT_EQ(snapshot.SectorPairs[3], (std::array<std::int32_t, 3>{}));

        EXPECT_EQ(rig.view.label14, "Canyon Oasis");
        EXPECT_EQ(rig.view.label15, "Canyon Oasis");
        EXPECT_EQ(rig.view.labelWrites,
                  (std::vector<StatusLabel>{StatusLabel::Label15, StatusLabel::Label14}));

        std::vector<std::uint32_t> expected = {rig.game.ActiveProfile().levelPointerAddress,
                                               kRecord + 76, kRecord + 80};
        for (const std::uint32_t address : SectorFieldAddresses(3)) expected.push_back(address);
        for (std::uint32_t i = 0; i < 21; ++i) expected.push_back(kRecord + 4 + i);
        EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Read)), expected);
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 6u * 3u + 24u);
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
    }
}

TEST(RestoreLevel, PutsBackExactlyTheSixFieldsOfEachSectorIn6nPlus25Transfers) {
    OperationsRig rig;
    rig.StartGame(4, "Canyon", 6);
    rig.ops.TakeSnapshot();
    const std::vector<std::uint8_t> clean =
        rig.Game().Peek(FakeLevel::Sector(0), 6 * kSectorRecordSize);
    // The cheater changes every byte of every record, also beyond the level's.
    rig.Game().Poke(FakeLevel::Sector(0), std::vector<std::uint8_t>(6 * kSectorRecordSize, 0xEE));
    rig.platform.ClearCalls();

    rig.ops.RestoreLevel();

    EXPECT_EQ(rig.view.messages, std::vector<FakeView::Message>{kRestored});
    EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 6u * 4u + 25u);
    const auto writes = rig.platform.CallsOf(Kind::Write);
    EXPECT_EQ(Addresses(writes), SectorFieldAddresses(4));
    for (const auto& write : writes) {
        EXPECT_EQ(write.size, (write.address - FakeLevel::kFirstSector) % 152 == 52 ? 1u : 4u);
    }

    std::set<std::size_t> fieldBytes;
    for (const auto& [offset, width] : kSectorFields) {
        for (std::uint32_t b = 0; b < width; ++b) fieldBytes.insert(offset + b);
    }
    ASSERT_EQ(fieldBytes.size(), 21u);
    const std::vector<std::uint8_t> now =
        rig.Game().Peek(FakeLevel::Sector(0), 6 * kSectorRecordSize);
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool restored = i < 4 * kSectorRecordSize && fieldBytes.count(i % kSectorRecordSize);
        EXPECT_EQ(now[i], restored ? clean[i] : 0xEE)
            << "byte " << i % 152 << " of sector " << i / 152;
    }
    EXPECT_EQ(rig.view.label15, "Canyon");
}

TEST(RestoreLevel, ComparesTheNamesUpToTheirFirstNulWithLetterCase) {
    struct Case {
        std::string snapshotName;
        std::string runningName;
        bool restores;
    };
    for (const Case& c : {Case{"Canyon", "canyon", false}, Case{"Canyon", "Canyon2", false},
                          Case{"Can\0yon"s, "Can\0zzz"s, true}, Case{"Canyon", "Canyon", true}}) {
        SCOPED_TRACE(c.runningName);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(2, c.snapshotName);
        rig.ops.TakeSnapshot();
        level.SetName(c.runningName);
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.label15, std::string(CaptionText(c.runningName)));
        ASSERT_EQ(rig.view.messages.size(), 1u);
        if (c.restores) {
            EXPECT_EQ(rig.view.messages[0], kRestored);
            EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 12u);
        } else {
            EXPECT_EQ(
                rig.view.messages[0],
                (FakeView::Message{"CANNOT RESTORE: Loaded snapshot incorrect for level running!",
                                   "ERROR"}));
            EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
        }
    }
}

TEST(RestoreLevel, WritesOnlyTheRunningLevelsSectorsWhenItHasFewer) {
    OperationsRig rig;
    FakeLevel& level = rig.StartGame(5, "Canyon", 5);
    rig.ops.TakeSnapshot();
    rig.Game().Poke(FakeLevel::Sector(0), std::vector<std::uint8_t>(5 * kSectorRecordSize, 0xEE));
    level.SetSectorCount(3);
    rig.platform.ClearCalls();

    rig.ops.RestoreLevel();

    EXPECT_EQ(rig.view.messages, std::vector<FakeView::Message>{kRestored});
    EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Write)), SectorFieldAddresses(3));
    EXPECT_EQ(rig.Game().Peek(FakeLevel::Sector(3), 2 * kSectorRecordSize),
              std::vector<std::uint8_t>(2 * kSectorRecordSize, 0xEE));
}

TEST(RestoreLevel, RefusesARunningLevelWithMoreSectorsOrANegativeCount) {
    struct Case {
        std::int32_t runningCount;
        std::string message;
    };
    for (const Case& c :
         {Case{3,
               "CANNOT RESTORE: the running level has 3 sectors, the snapshot only 2. Nothing was "
               "written."},
          Case{70000,
               "CANNOT RESTORE: the running level has 70000 sectors, the snapshot only 2. "
               "Nothing was written."},
          Case{-1, "CANNOT RESTORE: the running level reports -1 sectors. " + kCheckJk100 +
                       " Nothing was written."}}) {
        SCOPED_TRACE(c.runningCount);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(2, "Canyon");
        rig.ops.TakeSnapshot();
        level.SetSectorCount(c.runningCount);
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "ERROR"}}));
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
    }
}

TEST(RestoreLevel, WithoutASnapshotReadsTheLevelThenRefusesFirst) {
    for (const bool gameRunning : {true, false}) {
        SCOPED_TRACE(gameRunning);
        OperationsRig rig;
        if (gameRunning) rig.StartGame(2, "Canyon");

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{{"No Snapshot Loaded or Taken!", "ERROR"}}));
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 3u);
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
        EXPECT_EQ(rig.view.label14, "None");
        EXPECT_EQ(rig.view.label15, "None");
    }
}

TEST(TakeSnapshot, RefusesASectorCountOutside16BitsWithoutReadingSectors) {
    for (const std::int32_t count : {-1, 32768, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(2, "First");
        rig.ops.TakeSnapshot();
        const LevelSnapshot before = rig.ops.Snapshot();
        level.SetSectorCount(count);
        level.SetName("Second");
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();

        EXPECT_EQ(rig.platform.CountCalls(Kind::Read), 3u);
        EXPECT_EQ(
            rig.view.messages,
            (std::vector<FakeView::Message>{
                {"Cannot take a snapshot: the running level's sector count (" +
                     std::to_string(count) +
                     ") cannot be recorded; a snapshot holds 0 to 32767 sectors. " + kCheckJk100,
                 "ERROR"}}));
        EXPECT_EQ(rig.ops.Snapshot(), before);
        EXPECT_TRUE(rig.ops.snapshotPresent());
        EXPECT_EQ(rig.view.label14, "First");
        EXPECT_EQ(rig.view.label15, "First");
    }

    // 32767 is recordable: the take goes on to the sectors (unmapped here, so
    // the first one fails and nothing is kept).
    OperationsRig rig;
    rig.StartGame(32767, "Huge", 0);
    rig.ops.TakeSnapshot();
    ASSERT_EQ(rig.view.messages.size(), 1u);
    EXPECT_EQ(rig.view.messages[0].prompt,
              "Cannot take a snapshot: not every value of the running level could be read, so "
              "nothing was recorded.");
    EXPECT_FALSE(rig.ops.snapshotPresent());
    EXPECT_LE(rig.platform.CountCalls(Kind::Read), 3u + 6u);
}

TEST(TakeSnapshot, KeepsThePreviousSnapshotWhenTheGameCannotBeReached) {
    enum class Fault { Quit, Denied, OtherVersionSelected, NoLevelLoaded };
    struct Case {
        Fault fault;
        std::string message;
    };
    const std::string notFound =
        "Cannot take a snapshot: the game was not found for the selected version (JK v1.00).";
    for (const Case& c :
         {Case{Fault::Quit, notFound}, Case{Fault::Denied, notFound},
          Case{Fault::OtherVersionSelected,
               "Cannot take a snapshot: the game was not found for the selected "
               "version (MOTS)."},
          Case{Fault::NoLevelLoaded,
               "Cannot take a snapshot: the running level could not be read. " + kCheckJk100}}) {
        SCOPED_TRACE(c.message);
        OperationsRig rig;
        rig.StartGame(2, "First");
        rig.ops.TakeSnapshot();
        const LevelSnapshot before = rig.ops.Snapshot();
        rig.view.labelWrites.clear();
        switch (c.fault) {
            case Fault::Quit: rig.platform.QuitProcess(rig.pid); break;
            case Fault::Denied: rig.platform.DenyAccess(rig.pid); break;
            case Fault::OtherVersionSelected: rig.ops.SelectGameVersion(false, false); break;
            case Fault::NoLevelLoaded:
                rig.Game().PokeLong(rig.game.ActiveProfile().levelPointerAddress, 0);
                break;
        }

        rig.ops.TakeSnapshot();

        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "ERROR"}}));
        EXPECT_EQ(rig.ops.Snapshot(), before);
        EXPECT_TRUE(rig.ops.snapshotPresent());
        EXPECT_TRUE(rig.view.labelWrites.empty());
    }

    OperationsRig rig;
    rig.ops.TakeSnapshot();
    EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{notFound, "ERROR"}}));
    EXPECT_FALSE(rig.ops.snapshotPresent());
    EXPECT_EQ(rig.view.label14, "None");
    EXPECT_EQ(rig.view.label15, "None");
}

TEST(TakeSnapshot, RecordsNothingWhenTheGameQuitsPartway) {
    constexpr std::size_t kSectors = 10;
    // Quits among the sector reads, and among the name reads.
    struct Case {
        std::size_t transfers;
        std::size_t cycles;  // reading stops after the sector that missed a value
    };
    for (const Case& c : {Case{20, 21}, Case{3 + 6 * kSectors + 5, 3 + 6 * kSectors + 21}}) {
        SCOPED_TRACE(c.transfers);
        OperationsRig rig;
        rig.StartGame(kSectors, "Canyon");
        rig.platform.QuitAfterTransfers(rig.pid, c.transfers);

        rig.ops.TakeSnapshot();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"Cannot take a snapshot: not every value of the running level could be "
                       "read, so nothing was recorded.",
                       "ERROR"}}));
        EXPECT_FALSE(rig.ops.snapshotPresent());
        EXPECT_TRUE(rig.view.labelWrites.empty());
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), c.cycles);
    }
}

TEST(RestoreLevel, WritesNothingWhenTheGameCannotBeReached) {
    enum class Fault { Quit, Denied, OtherVersionSelected, NoLevelLoaded, QuitWhileNameIsRead };
    struct Case {
        Fault fault;
        std::string message;
    };
    const std::string notFound =
        "Cannot restore the level: the game was not found for the selected version (JK v1.00).";
    for (const Case& c :
         {Case{Fault::Quit, notFound}, Case{Fault::Denied, notFound},
          Case{Fault::OtherVersionSelected,
               "Cannot restore the level: the game was not found for the selected version (MOTS)."},
          Case{Fault::NoLevelLoaded,
               "Cannot restore the level: the running level could not be read. " + kCheckJk100},
          Case{Fault::QuitWhileNameIsRead, notFound}}) {
        SCOPED_TRACE(c.message);
        OperationsRig rig;
        rig.StartGame(3, "Canyon");
        rig.ops.TakeSnapshot();
        rig.view.labelWrites.clear();
        switch (c.fault) {
            case Fault::Quit: rig.platform.QuitProcess(rig.pid); break;
            case Fault::Denied: rig.platform.DenyAccess(rig.pid); break;
            case Fault::OtherVersionSelected: rig.ops.SelectGameVersion(false, false); break;
            case Fault::NoLevelLoaded:
                rig.Game().PokeLong(rig.game.ActiveProfile().levelPointerAddress, 0);
                break;
            case Fault::QuitWhileNameIsRead: rig.platform.QuitAfterTransfers(rig.pid, 3 + 5); break;
        }
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "ERROR"}}));
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
        EXPECT_TRUE(rig.view.labelWrites.empty());
        EXPECT_EQ(rig.view.label15, "Canyon");
    }
}

TEST(RestoreLevel, ReportsAnIncompleteRestoreAsAnError) {
    {
        SCOPED_TRACE("the game quits after 13 writes");
        OperationsRig rig;
        rig.StartGame(10, "Canyon");
        rig.ops.TakeSnapshot();
        rig.platform.QuitAfterTransfers(rig.pid, 3 + 1 + 21 + 13);
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The level restore is incomplete: only 13 of 60 values reached the game.",
                       "ERROR"}}));
        // Writing stops with the sector in which the game went.
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 3u + 1u + 21u + 18u);
    }
    {
        SCOPED_TRACE("the first page of sector records cannot be written");
        OperationsRig rig;
        rig.StartGame(30, "Canyon", 30);
        rig.ops.TakeSnapshot();
        const std::vector<std::uint8_t> clean =
            rig.Game().Peek(FakeLevel::Sector(29), kSectorRecordSize);
        rig.Game().Poke(FakeLevel::Sector(29), std::vector<std::uint8_t>(kSectorRecordSize, 0xEE));
        // Sectors 0 to 26 have their fields on the first page, 27 to 29 on the next.
        rig.Game().Protect(FakeLevel::kFirstSector, 1);

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The level restore is incomplete: only 18 of 180 values reached the game.",
                       "ERROR"}}));
        EXPECT_EQ(rig.Game().PeekLong(FakeLevel::Sector(29) + 24),
                  static_cast<std::int32_t>(clean[24] | clean[25] << 8 | clean[26] << 16 |
                                            static_cast<std::uint32_t>(clean[27]) << 24));
    }
}

// What the window learns of a take or restore, in order among its labels and
// messages; each step names the transfers made so far.
class ProgressRecorder final : public OperationProgress {
public:
    ProgressRecorder(FakeView& view, const GameAccess& game) : view_(view), game_(game) {}

    void Begin() override { view_.events.push_back("begin"); }
    void Advance() override {
        view_.events.push_back("advance " + std::to_string(game_.Counts().Total()));
    }
    void End() override { view_.events.push_back("end"); }

private:
    FakeView& view_;
    const GameAccess& game_;
};

TEST(LevelSnapshotProgress, TheSectorTransfersRunAsOneSpanThatEndsBeforeTheOutcomeShows) {
    enum class Run { Take, Restore };
    enum class Fault { None, GameQuits, OtherLevel };
    struct Case {
        const char* what;
        Run run;
        Fault fault;
        std::vector<std::string> events;
    };
    // A take of 3 sectors makes 3 transfers before its sectors, 6 per sector
    // and 21 for the name; a restore after it starts at 42 + 25.
    const Case cases[] = {
        {"a take", Run::Take, Fault::None,
         {"begin", "advance 9", "advance 15", "advance 21", "end", "Label15", "Label14"}},
        {"a take that the game quits in sector 1", Run::Take, Fault::GameQuits,
         {"begin", "advance 9", "advance 15", "end", "message"}},
        {"a restore", Run::Restore, Fault::None,
         {"Label15", "begin", "advance 73", "advance 79", "advance 85", "end", "message"}},
        {"a restore that the game quits in sector 1", Run::Restore, Fault::GameQuits,
         {"Label15", "begin", "advance 73", "advance 79", "end", "message"}},
        {"a restore refused for another level", Run::Restore, Fault::OtherLevel,
         {"Label15", "message"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FakePlatform platform;
        GameAccess game(platform);
        FakeView view;
        testing::FakeSnapshotFiles files;
        ProgressRecorder progress(view, game);
        Operations ops(game, view, files, progress);
        const std::uint32_t pid = platform.StartProcess("Jedi Knight");
        FakeLevel level(platform.Process(pid), game.ActiveProfile(), 3, "Canyon");
        if (c.run == Run::Restore) {
            ops.TakeSnapshot();
            view.events.clear();
        }
        if (c.fault == Fault::GameQuits) {
            const std::size_t before = c.run == Run::Take ? 3 : 25;
            platform.QuitAfterTransfers(pid, before + 6 + 1);
        }
        if (c.fault == Fault::OtherLevel) level.SetName("Other");

        if (c.run == Run::Take) {
            ops.TakeSnapshot();
        } else {
            ops.RestoreLevel();
        }

        EXPECT_EQ(view.events, c.events);
    }
}

}  // namespace
}  // namespace quellmark
