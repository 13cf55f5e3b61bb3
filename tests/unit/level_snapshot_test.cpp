/*
 * Checks how a level's sector values are copied out of a running game and written back into it,
 * using a fake process whose memory the tests can read, change, protect or take away. A typical
 * test starts a level, takes a snapshot, disturbs the game or the level, runs an operation and
 * compares messages, labels, memory and logged addresses. Much rests on exact counts: n sectors
 * cost 6n + 26 transfers for a take and 6n + 27 for a restore, plus 2 for each further check in
 * levels of more than 256 sectors. Many faults are placed by counting transfers, so changing the
 * number or order of transfers moves the point where they strike.
 */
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

// Address of the fake's level record. The tests use three places in it: the name's 21 bytes from
// +4, the sector count at +76 and the address of the first sector record at +80.
constexpr std::uint32_t kRecord = FakeLevel::kRecord;
const FakeView::Message kRestored{"Level Has Been Restored!", "SUCCESS"};
// Tail shared by the messages about a level that cannot be read or reports an impossible sector
// count. It names JK v1.00, so it fits the cases that run on a rig built without a version.
const std::string kCheckJk100 =
    "Check that a level is loaded and that the selected version (JK v1.00) is the one running.";

// The six fields of a sector record: offset and width.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kSectorFields = {
    {4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {52, 1}};

// Keeps the order of the calls and any repeats, so comparing two lists checks the sequence of
// transfers and not just which addresses were touched.
std::vector<std::uint32_t> Addresses(const std::vector<testing::PlatformCall>& calls) {
    std::vector<std::uint32_t> addresses;
    for (const auto& call : calls) addresses.push_back(call.address);
    return addresses;
}

// The six fields of sectors [from, to), in the order of a take or restore.
std::vector<std::uint32_t> SectorFieldAddresses(std::size_t from, std::size_t to) {
    // The bound to is excluded, so neighbouring ranges such as [0, 256) and [256, 512) join
    // without a repeat, and equal bounds give an empty list. For [1, 2) the result is Sector(1)
    // plus 4, 8, 16, 20, 24 and 52.
    std::vector<std::uint32_t> addresses;
    for (std::size_t i = from; i < to; ++i) {
        for (const auto& [offset, width] : kSectorFields) {
            addresses.push_back(FakeLevel::Sector(i) + offset);
        }
    }
    return addresses;
}

std::vector<std::uint32_t> SectorFieldAddresses(std::size_t sectors) {
    return SectorFieldAddresses(0, sectors);
}

// With 3 sectors, 3 reads find the level, 18 fetch sector values, 21 fetch the name and 2 check
// the level: 44 in all. The level pointer's address is taken from the active profile, so one way
// of building the expected list serves all three versions.
TEST(TakeSnapshot, RecordsSixValuesPerSectorInOrderThenChecksTheLevelIn6nPlus26Transfers) {
    for (const GameVersion version :
         {GameVersion::JkV100, GameVersion::JkV101, GameVersion::Mots}) {
        SCOPED_TRACE(static_cast<int>(version));
        OperationsRig rig(version);
        rig.StartGame(3, "Canyon Oasis");
        // Drops whatever starting the game logged, so that the counts below cover the take alone.
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();

        EXPECT_TRUE(rig.ops.snapshotPresent());
        EXPECT_TRUE(rig.view.messages.empty());
        const LevelSnapshot& snapshot = rig.ops.Snapshot();
        EXPECT_EQ(snapshot.SectorCount, (std::array<std::int16_t, 2>{3, 0}));
        // The name is kept with all its 21 bytes, here 12 characters and 9 NULs. The labels
        // checked further down show it without the NULs.
        EXPECT_EQ(snapshot.LevelName[0], "Canyon Oasis" + std::string(9, '\0'));
        EXPECT_EQ(snapshot.LevelName[1], "");
        // Each array has one row more than there are sectors, 4 for 3. These are assertions that
        // stop the test, because the code below indexes rows up to 3 and must not run past a
        // shorter array.
        ASSERT_EQ(snapshot.SectorBytes.size(), 4u);
        ASSERT_EQ(snapshot.SectorTriples.size(), 4u);
        ASSERT_EQ(snapshot.SectorPairs.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t s = FakeLevel::Sector(i);
            // A row here is 3 wide and a row of SectorTriples 4 wide, but just 2 and 3 of those
            // values come from the game. The last column stays zero.
            EXPECT_EQ(snapshot.SectorPairs[i],
                      (std::array<std::int32_t, 3>{rig.Game().PeekLong(s + 4),
                                                   rig.Game().PeekLong(s + 8), 0}));
            EXPECT_EQ(snapshot.SectorTriples[i],
                      (std::array<std::int32_t, 4>{rig.Game().PeekLong(s + 16),
                                                   rig.Game().PeekLong(s + 20),
                                                   rig.Game().PeekLong(s + 24), 0}));
            EXPECT_EQ(snapshot.SectorBytes[i], rig.Game().Peek(s + 52, 1)[0]);
        }
        // The extra row after the last sector is not filled from the game and must be zero in all
        // three arrays.
        EXPECT_EQ(snapshot.SectorBytes[3], 0);
        EXPECT_EQ(snapshot.SectorTriples[3], (std::array<std::int32_t, 4>{}));
        EXPECT_EQ(snapshot.SectorPairs[3], (std::array<std::int32_t, 3>{}));

        EXPECT_EQ(rig.view.label14, "Canyon Oasis");
        EXPECT_EQ(rig.view.label15, "Canyon Oasis");
        // The order counts as well: the label for the running level is written before the label
        // for the snapshot.
        EXPECT_EQ(rig.view.labelWrites,
                  (std::vector<StatusLabel>{StatusLabel::Label15, StatusLabel::Label14}));

        std::vector<std::uint32_t> expected = {rig.game.ActiveProfile().levelPointerAddress,
                                               kRecord + 76, kRecord + 80};
        for (const std::uint32_t address : SectorFieldAddresses(3)) expected.push_back(address);
        for (std::uint32_t i = 0; i < 21; ++i) expected.push_back(kRecord + 4 + i);
        // The level still runs: its pointer and its sector count once more.
        expected.push_back(rig.game.ActiveProfile().levelPointerAddress);
        expected.push_back(kRecord + 76);
        EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Read)), expected);
        // Every transfer looks for the game's window again, so the number of window searches
        // equals the number of transfers tried: 18 + 24 + 2 = 44.
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 6u * 3u + 24u + 2u);
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
    }
}

// A restore needs one read more than a take, because it reads the level pointer again before the
// name. For 4 sectors that is 3 + 1 + 21 reads, 24 writes and 2 reads for the closing check, 51 in
// all.
TEST(RestoreLevel, PutsBackExactlyTheSixFieldsOfEachSectorIn6nPlus27Transfers) {
    OperationsRig rig;
    // The level has 4 sectors but memory for 6, so a restore that ran past the level's count would
    // land in mapped bytes and show up in the comparison at the end.
    rig.StartGame(4, "Canyon", 6);
    rig.ops.TakeSnapshot();
    const std::vector<std::uint8_t> clean =
        rig.Game().Peek(FakeLevel::Sector(0), 6 * kSectorRecordSize);
    // The cheater changes every byte of every record, also beyond the level's.
    rig.Game().Poke(FakeLevel::Sector(0), std::vector<std::uint8_t>(6 * kSectorRecordSize, 0xEE));
    rig.platform.ClearCalls();

    rig.ops.RestoreLevel();

    EXPECT_EQ(rig.view.messages, std::vector<FakeView::Message>{kRestored});
    EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 6u * 4u + 25u + 2u);
    const auto writes = rig.platform.CallsOf(Kind::Write);
    EXPECT_EQ(Addresses(writes), SectorFieldAddresses(4));
    for (const auto& write : writes) {
        // The distance from the first record modulo the record size gives the offset within a
        // record. The field at offset 52 is a single byte and the other five are 4 bytes wide; a
        // wider write at 52 would overwrite bytes the snapshot does not hold.
        EXPECT_EQ(write.size, (write.address - FakeLevel::kFirstSector) % 152 == 52 ? 1u : 4u);
    }

    // Collects the offsets a restore may touch in a record: 4 to 11, 16 to 27 and 52, which makes
    // 21 of 152 bytes.
    std::set<std::size_t> fieldBytes;
    for (const auto& [offset, width] : kSectorFields) {
        for (std::uint32_t b = 0; b < width; ++b) fieldBytes.insert(offset + b);
    }
    ASSERT_EQ(fieldBytes.size(), 21u);
    const std::vector<std::uint8_t> now =
        rig.Game().Peek(FakeLevel::Sector(0), 6 * kSectorRecordSize);
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Both conditions are needed. Byte 4 lies in a field of sector 0 and must be back; byte
        // 612 is also at offset 4 of its record, but that is sector 4, past the limit of 4 * 152 =
        // 608, and must still be 0xEE.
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
    // The s suffix gives the literals their full length, including what follows the embedded NUL.
    // Without it both strings would end at the NUL, and the third case would no longer show that
    // the bytes behind it are ignored.
    for (const Case& c : {Case{"Canyon", "canyon", false}, Case{"Canyon", "Canyon2", false},
                          Case{"Can\0yon"s, "Can\0zzz"s, true}, Case{"Canyon", "Canyon", true}}) {
        SCOPED_TRACE(c.runningName);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(2, c.snapshotName);
        rig.ops.TakeSnapshot();
        level.SetName(c.runningName);
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        // Label15 gets the running level's name before the names are compared, so it is up to date
        // even when the restore is refused.
        EXPECT_EQ(rig.view.label15, std::string(CaptionText(c.runningName)));
        ASSERT_EQ(rig.view.messages.size(), 1u);
        if (c.restores) {
            EXPECT_EQ(rig.view.messages[0], kRestored);
            // Two sectors of six values each.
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
    // Lowers the count but leaves all five records in memory. A restore that went by the
    // snapshot's count would overwrite sectors 3 and 4, which the last expectation requires to
    // stay at 0xEE.
    level.SetSectorCount(3);
    rig.platform.ClearCalls();

    rig.ops.RestoreLevel();

    EXPECT_EQ(rig.view.messages, std::vector<FakeView::Message>{kRestored});
    EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Write)), SectorFieldAddresses(3));
    EXPECT_EQ(rig.Game().Peek(FakeLevel::Sector(3), 2 * kSectorRecordSize),
              std::vector<std::uint8_t>(2 * kSectorRecordSize, 0xEE));
}

// A snapshot with too few sectors is refused as a whole; the sectors it does hold are not written
// either. The running count is handled at its full 32 bits: cut to 16 bits, 70000 would be
// reported as 4464. A negative count needs a refusal of its own, since -1 is not more than 2 and
// would pass a plain comparison of the counts.
TEST(RestoreLevel, RefusesARunningLevelWithMoreSectorsOrANegativeCount) {
    struct Case {
        std::int32_t snapshotCount;
        std::int32_t runningCount;
        std::string message;
    };
    for (const Case& c :
         {Case{2, 3,
               "CANNOT RESTORE: the running level has 3 sectors, the snapshot only 2. Nothing was "
               "written."},
          Case{2, 70000,
               "CANNOT RESTORE: the running level has 70000 sectors, the snapshot only 2. "
               "Nothing was written."},
          Case{0, 1,
               "CANNOT RESTORE: the running level has 1 sector, the snapshot only 0. Nothing was "
               "written."},
          Case{2, -1, "CANNOT RESTORE: the running level reports -1 sectors. " + kCheckJk100 +
                          " Nothing was written."}}) {
        SCOPED_TRACE(c.runningCount);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(c.snapshotCount, "Canyon");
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
        // The three reads that find the level are tried before the missing snapshot is reported,
        // and without a game each of them still searches for the window. The message is the same
        // in both runs, so a missing snapshot takes precedence over a missing game.
        EXPECT_EQ(rig.platform.CountCalls(Kind::FindWindow), 3u);
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
        EXPECT_EQ(rig.view.label14, "None");
        EXPECT_EQ(rig.view.label15, "None");
    }
}

TEST(TakeSnapshot, RefusesASectorCountOutside16BitsWithoutReadingSectors) {
    // The recordable counts run from 0 to 32767. The cases are the nearest value on either side of
    // that range and the two ends of the 32-bit type, in which the game keeps the count.
    for (const std::int32_t count : {-1, 32768, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(2, "First");
        rig.ops.TakeSnapshot();
        const LevelSnapshot before = rig.ops.Snapshot();
        level.SetSectorCount(count);
        // The new name would appear in Label15 if the refused take went as far as the name. Both
        // labels must still say First.
        level.SetName("Second");
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();

        // The level pointer, the sector count and the address of the sector table. The count is
        // judged once these are read and before the first sector value.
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
    // The sector that fails may be tried up to its sixth value, but a second one must not be
    // started; otherwise a count of 32767 would cost nearly 200000 useless reads.
    EXPECT_LE(rig.platform.CountCalls(Kind::Read), 3u + 6u);
}

TEST(TakeSnapshot, KeepsThePreviousSnapshotWhenTheGameCannotBeReached) {
    enum class Fault { Quit, Denied, DeniedWithoutReason, OtherVersionSelected, NoLevelLoaded };
    struct Case {
        Fault fault;
        std::string message;
    };
    const std::string notFound =
        "Cannot take a snapshot: the game was not found for the selected version (JK v1.00).";
    const std::string notOpened =
        "Cannot take a snapshot: the game's window was found for the selected version (JK v1.00), "
        "but its process could not be opened";
    for (const Case& c :
         {Case{Fault::Quit, notFound}, Case{Fault::Denied, notOpened + " (Access is denied)."},
          Case{Fault::DeniedWithoutReason, notOpened + "."},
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
        // Cleared before the fault is set up, so that a label written by the change of version or
        // by the failed take is caught at the end.
        rig.view.labelWrites.clear();
        switch (c.fault) {
            case Fault::Quit: rig.platform.QuitProcess(rig.pid); break;
            case Fault::Denied: rig.platform.DenyAccess(rig.pid); break;
            case Fault::DeniedWithoutReason: rig.platform.DenyAccess(rig.pid, ""); break;
            case Fault::OtherVersionSelected: rig.ops.SelectGameVersion(GameVersion::Mots); break;
            case Fault::NoLevelLoaded:
                // With a level pointer of zero the game can still be found and opened, so the
                // message has to speak of the level and not of the game.
                rig.Game().PokeLong(rig.game.ActiveProfile().levelPointerAddress, 0);
                break;
        }

        rig.ops.TakeSnapshot();

        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "ERROR"}}));
        EXPECT_EQ(rig.ops.Snapshot(), before);
        EXPECT_TRUE(rig.ops.snapshotPresent());
        EXPECT_TRUE(rig.view.labelWrites.empty());
    }

    // The same failure with nothing held before: no snapshot may come into being, and both labels
    // keep their initial text.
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
    // In the first case 20 transfers are 3 reads of the level and 17 sector values, so the sixth
    // value of sector 2 is missed and the take stops after 3 + 18 = 21 tries. In the second the
    // game goes after 5 name bytes, yet all 21 are tried: 3 + 60 + 21 = 84. No check of the level
    // follows in either case, or the count would be higher.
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
        // Counts window searches and not reads, because a transfer that no longer finds the game
        // still makes its search.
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
         {Case{Fault::Quit, notFound},
          Case{Fault::Denied,
               "Cannot restore the level: the game's window was found for the selected version "
               "(JK v1.00), but its process could not be opened (Access is denied)."},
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
            case Fault::OtherVersionSelected: rig.ops.SelectGameVersion(GameVersion::Mots); break;
            case Fault::NoLevelLoaded:
                rig.Game().PokeLong(rig.game.ActiveProfile().levelPointerAddress, 0);
                break;
            // After the 3 reads that find the level come the second read of the level pointer and
            // then the name, so 3 + 5 transfers end after 4 of the 21 name bytes.
            case Fault::QuitWhileNameIsRead: rig.platform.QuitAfterTransfers(rig.pid, 3 + 5); break;
        }
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "ERROR"}}));
        EXPECT_EQ(rig.platform.CountCalls(Kind::Write), 0u);
        EXPECT_TRUE(rig.view.labelWrites.empty());
        // The text dates from the take. When the name cannot be read in full, the label is left
        // alone and does not show a part of it.
        EXPECT_EQ(rig.view.label15, "Canyon");
    }
}

TEST(RestoreLevel, ReportsAnIncompleteRestoreAsAnError) {
    {
        SCOPED_TRACE("the game quits after 13 writes");
        OperationsRig rig;
        rig.StartGame(10, "Canyon");
        rig.ops.TakeSnapshot();
        // The reads before the first write come to 3 + 1 + 21. The 13 writes that follow are
        // sectors 0 and 1 and one value of sector 2; the other five of that sector are still
        // tried, which makes the 18 in the count below.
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
        SCOPED_TRACE("the game quits at the check after sector 256");
        OperationsRig rig;
        rig.StartGame(300, "Canyon", 300);
        rig.ops.TakeSnapshot();
        // 256 sectors take 1536 writes, so the next transfer is the first read of the check. A
        // check that cannot reach the game must give the message about an incomplete restore and
        // not the one about a changed level.
        rig.platform.QuitAfterTransfers(rig.pid, 3 + 1 + 21 + 6 * 256);
        rig.ops.RestoreLevel();
        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The level restore is incomplete: only 1536 of 1800 values reached the "
                       "game.",
                       "ERROR"}}));
    }
    {
        SCOPED_TRACE("the game quits right after the last write");
        OperationsRig rig;
        rig.StartGame(10, "Canyon");
        rig.ops.TakeSnapshot();
        // All 60 writes succeed and just the closing check fails. The count alone would look like
        // a success, so this case has a message of its own that leaves the outcome open.
        rig.platform.QuitAfterTransfers(rig.pid, 3 + 1 + 21 + 60);
        rig.ops.RestoreLevel();
        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The level may not have been restored: all 60 values were written, but "
                       "then the game could not be reached to check that its level had not "
                       "changed.",
                       "ERROR"}}));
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

        // A refused write does not end the restore as a vanished game does: it goes on to the
        // sectors behind the protected page. Sector 27 starts at 27 * 152 = 4104, past the 4096
        // bytes of the page, so sectors 27 to 29 give the 18 values that arrive.
        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The level restore is incomplete: only 18 of 180 values reached the game.",
                       "ERROR"}}));
        // Puts the four saved bytes together with the lowest first, as the game's memory holds
        // them. The top byte is made unsigned before the shift so that it is not moved into the
        // sign bit of an int.
        EXPECT_EQ(rig.Game().PeekLong(FakeLevel::Sector(29) + 24),
                  static_cast<std::int32_t>(clean[24] | clean[25] << 8 | clean[26] << 16 |
                                            static_cast<std::uint32_t>(clean[27]) << 24));
    }
}

// What the window learns of a take or restore, in order among its labels and
// messages; each step names the transfers made so far.
class ProgressRecorder final : public OperationProgress {
public:
    // Keeps references to both arguments, so the view and the game access must outlive the
    // recorder. Sharing the view's event list is what puts progress steps, labels and messages
    // into one order.
    ProgressRecorder(FakeView& view, const GameAccess& game) : view_(view), game_(game) {}

    void Begin() override { view_.events.push_back("begin"); }
    void Advance(std::size_t done, std::size_t total) override {
        // For example, the first sector of a three-sector take gives advance 9 1/3: 3 reads of the
        // level and 6 values make 9 transfers.
        view_.events.push_back("advance " + std::to_string(game_.Counts().Total()) + " " +
                               std::to_string(done) + "/" + std::to_string(total));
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
    // A take of 3 sectors makes 3 transfers before its sectors, 6 per sector,
    // 21 for the name and 2 to check the level; a restore after it starts at
    // 44 + 25.
    const Case cases[] = {
        {"a take", Run::Take, Fault::None,
         {"begin", "advance 9 1/3", "advance 15 2/3", "advance 21 3/3", "end", "Label15",
          "Label14"}},
        {"a take that the game quits in sector 1", Run::Take, Fault::GameQuits,
         {"begin", "advance 9 1/3", "advance 15 2/3", "end", "message"}},
        {"a restore", Run::Restore, Fault::None,
         {"Label15", "begin", "advance 75 1/3", "advance 81 2/3", "advance 87 3/3", "end",
          "message"}},
        {"a restore that the game quits in sector 1", Run::Restore, Fault::GameQuits,
         {"Label15", "begin", "advance 75 1/3", "advance 81 2/3", "end", "message"}},
        {"a restore refused for another level", Run::Restore, Fault::OtherLevel,
         {"Label15", "message"}},
    };
    // After a quit in sector 1 the steps still reach 2/3 with the full transfer count, because the
    // remaining values of that sector are tried and counted although they fail. End must come in
    // that case too, before the message. A restore refused by name transfers no sectors and so
    // shows neither begin nor end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FakePlatform platform;
        GameAccess game(platform);
        FakeView view;
        testing::FakeSnapshotFiles files;
        ProgressRecorder progress(view, game);
        // The parts are assembled by hand here because the recorder has to be handed to the
        // operations as their progress receiver. It is declared after the view and the game access
        // it refers to, and so is destroyed before them.
        Operations ops(game, view, files, progress);
        const std::uint32_t pid = platform.StartProcess("Jedi Knight");
        FakeLevel level(platform.Process(pid), game.ActiveProfile(), 3, "Canyon");
        if (c.run == Run::Restore) {
            ops.TakeSnapshot();
            // Removes the events of the preparing take. The transfer counter is not reset, which
            // is why the restore's steps begin at 75 and not at 31.
            view.events.clear();
        }
        if (c.fault == Fault::GameQuits) {
            // The transfers before the first sector value: 3 for a take, 3 + 1 + 21 for a restore.
            // Adding 6 + 1 lets sector 0 finish and one value of sector 1 through before the game
            // goes.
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

// A check that the level an operation started on still runs: the level
// pointer, then the sector count of the record it names.
std::vector<std::uint32_t> CheckReads(const GameProfile& profile) {
    return {profile.levelPointerAddress, kRecord + 76};
}

// The name is fetched at 21 consecutive addresses, +4 to +24 of the record, whatever the length of
// its text.
std::vector<std::uint32_t> NameReads() {
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < 21; ++i) addresses.push_back(kRecord + 4 + i);
    return addresses;
}

template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& more) {
    // The two arguments must be different vectors, since a vector may not insert a range of its
    // own elements.
    to.insert(to.end(), more.begin(), more.end());
}

// With 257 sectors there is one check after sector 256 and one at the end, so the take makes 1542
// + 24 + 4 = 1570 transfers and the restore 1571. With exactly 256 the two coincide and are made
// once, and a level without sectors still gets its closing check.
TEST(LevelSnapshotChecks, UndisturbedTheyAddTwoReadsAfterEvery256SectorsAndAtTheEnd) {
    struct Case {
        std::int32_t sectors;
        std::uint64_t checks;  // one where the interval's and the end's coincide
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{255, 1}, Case{256, 1}, Case{257, 2},
                          Case{512, 2}, Case{513, 3}, Case{1000, 4}}) {
        SCOPED_TRACE(c.sectors);
        OperationsRig rig;
        rig.StartGame(c.sectors, "Canyon", static_cast<std::uint32_t>(c.sectors));
        const auto n = static_cast<std::uint64_t>(c.sectors);

        rig.ops.TakeSnapshot();
        EXPECT_TRUE(rig.view.messages.empty());
        EXPECT_EQ(rig.game.Counts().Total(), 6 * n + 24 + 2 * c.checks);
        const std::uint64_t afterTake = rig.game.Counts().Total();

        rig.ops.RestoreLevel();
        EXPECT_EQ(rig.view.messages, std::vector<FakeView::Message>{kRestored});
        EXPECT_EQ(rig.game.Counts().Total() - afterTake, 6 * n + 25 + 2 * c.checks);
        // Sums up the take and the restore: in an undisturbed run no transfer may miss the game.
        EXPECT_EQ(rig.game.Counts().Unreached(), 0u);
    }

    // Where they fall among the sectors: a take checks at its end after the
    // name, which it reads through the record found at the start.
    constexpr std::size_t kSectors = 513;
    OperationsRig rig;
    // 513 is the smallest count with two checks on the way and a separate one at the end, so the
    // lists below contain each kind of boundary.
    rig.StartGame(kSectors, "Canyon", kSectors);
    const GameProfile& profile = rig.game.ActiveProfile();
    const std::vector<std::uint32_t> start = {profile.levelPointerAddress, kRecord + 76,
                                              kRecord + 80};
    rig.platform.ClearCalls();
    rig.ops.TakeSnapshot();
    std::vector<std::uint32_t> take = start;
    Append(take, SectorFieldAddresses(0, 256));
    Append(take, CheckReads(profile));
    Append(take, SectorFieldAddresses(256, 512));
    Append(take, CheckReads(profile));
    Append(take, SectorFieldAddresses(512, 513));
    Append(take, NameReads());
    Append(take, CheckReads(profile));
    EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Read)), take);

    rig.platform.ClearCalls();
    rig.ops.RestoreLevel();
    using Transfer = std::pair<Kind, std::uint32_t>;
    // Tags each address with its kind, because a restore mixes reads and writes and their order
    // relative to each other is what is being checked.
    auto reads = [](const std::vector<std::uint32_t>& addresses) {
        std::vector<Transfer> transfers;
        for (const std::uint32_t address : addresses) transfers.emplace_back(Kind::Read, address);
        return transfers;
    };
    auto writes = [](std::size_t from, std::size_t to) {
        std::vector<Transfer> transfers;
        for (const std::uint32_t address : SectorFieldAddresses(from, to)) {
            transfers.emplace_back(Kind::Write, address);
        }
        return transfers;
    };
    std::vector<Transfer> restore = reads(start);
    // Unlike a take, a restore reads the level pointer again before it reads the name.
    Append(restore, reads({profile.levelPointerAddress}));
    Append(restore, reads(NameReads()));
    Append(restore, writes(0, 256));
    Append(restore, reads(CheckReads(profile)));
    Append(restore, writes(256, 512));
    Append(restore, reads(CheckReads(profile)));
    Append(restore, writes(512, 513));
    Append(restore, reads(CheckReads(profile)));
    std::vector<Transfer> made;
    // The log also holds calls that move no data, such as the window searches. They are left out
    // here so that just the transfers are compared.
    for (const auto& call : rig.platform.Calls()) {
        if (call.kind == Kind::Read || call.kind == Kind::Write) {
            made.emplace_back(call.kind, call.address);
        }
    }
    EXPECT_EQ(made, restore);
}

// Where the host's next level lies when it starts: a level record and sector
// records of its own, which the level pointer then names.
constexpr std::uint32_t kNextRecord = 0x00780000;
constexpr std::uint32_t kNextFirstSector = 0x00790000;

// The host starts the same level again: same name, same sector count, so that
// only the level pointer tells the new level from the old one.
void StartLevelAgain(testing::FakeProcess& game, const GameProfile& profile,
                     std::int32_t sectorCount, const std::string& name) {
    game.Map(kNextRecord, 256);
    game.Map(kNextFirstSector, static_cast<std::uint32_t>(sectorCount) * kSectorRecordSize);
    game.PokeLong(kNextRecord + 76, sectorCount);
    game.PokeLong(kNextRecord + 80, static_cast<std::int32_t>(kNextFirstSector));
    // Fills all 21 bytes of the name field, with NULs after the text. The name must therefore be
    // no longer than 21 characters.
    std::vector<std::uint8_t> bytes(21, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    game.Poke(kNextRecord + 4, bytes);
    // Done last, so the new record is complete before the pointer names it. The old record keeps
    // its count and name, and anything still reading through the old address sees nothing unusual.
    game.PokeLong(profile.levelPointerAddress, static_cast<std::int32_t>(kNextRecord));
}

// The two changes match the two reads of a check: the first alters the level pointer and the
// second the sector count behind an unchanged pointer.
enum class LevelChange { StartedAgain, SectorCountChanged };

TEST(RestoreLevel, StopsWithinOneIntervalOfAChangedLevelAndSaysHowManyValuesWereWritten) {
    constexpr std::int32_t kSectors = 1000;  // 6000 values
    struct Case {
        const char* what;
        LevelChange change;
        std::size_t afterWrites;
        std::size_t written;  // up to the check that sees the change
    };
    const Case cases[] = {
        // The check after sector 512 sees it.
        {"the level started again after 3000 writes", LevelChange::StartedAgain, 3000, 3072},
        {"the sector count changed after 3000 writes", LevelChange::SectorCountChanged, 3000,
         3072},
        // The check at the end sees it.
        {"the sector count changed after the last write", LevelChange::SectorCountChanged, 6000,
         6000},
    };
    // 3000 writes end with sector 499, well after the check at 1536 writes has passed. The next
    // check comes after sector 512, so up to 512 * 6 = 3072 values are written before the change
    // is noticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(kSectors, "Canyon", kSectors);
        const GameProfile profile = rig.game.ActiveProfile();
        rig.ops.TakeSnapshot();
        ASSERT_TRUE(rig.view.messages.empty());
        const std::size_t tampered = kSectors * kSectorRecordSize;
        rig.Game().Poke(FakeLevel::Sector(0), std::vector<std::uint8_t>(tampered, 0xEE));
        // The change runs in the middle of the restore, once the given number of writes is
        // reached. The lambda holds references to the locals of this iteration, which stay alive
        // until the restore has returned.
        rig.platform.RunAfter(Kind::Write, c.afterWrites, [&] {
            if (c.change == LevelChange::StartedAgain) {
                StartLevelAgain(rig.Game(), profile, kSectors, "Canyon");
            } else {
                level.SetSectorCount(kSectors - 1);
            }
        });
        rig.platform.ClearCalls();

        rig.ops.RestoreLevel();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"The running level changed while it was being restored: " +
                           std::to_string(c.written) +
                           " of 6000 values were written; restore again.",
                       "ERROR"}}));
        // Not one write after the check that saw the change, into either table.
        const std::size_t sectorsWritten = c.written / 6;
        EXPECT_EQ(Addresses(rig.platform.CallsOf(Kind::Write)),
                  SectorFieldAddresses(0, sectorsWritten));
        const std::size_t untouched = (kSectors - sectorsWritten) * kSectorRecordSize;
        EXPECT_EQ(rig.Game().Peek(FakeLevel::Sector(sectorsWritten),
                                  static_cast<std::uint32_t>(untouched)),
                  std::vector<std::uint8_t>(untouched, 0xEE));
        if (c.change == LevelChange::StartedAgain) {
            // The new level's table was mapped as zeros and must still be all zeros, which shows
            // that the restore did not follow the pointer to the new records.
            EXPECT_EQ(rig.Game().Peek(kNextFirstSector, static_cast<std::uint32_t>(tampered)),
                      std::vector<std::uint8_t>(tampered, 0));
        }
    }
}

TEST(TakeSnapshot, KeepsTheHeldSnapshotWhenTheRunningLevelChangesWhileItIsRead) {
    constexpr std::int32_t kSectors = 1000;  // 6000 sector values
    struct Case {
        const char* what;
        LevelChange change;
        std::size_t afterReads;
        std::size_t sectorsRead;  // up to the check that sees the change
        bool nameRead;
    };
    // Before the 3000th sector value come 3 reads of the level and 2 of the
    // check after sector 256; before the name 6000 values and 3 checks.
    const Case cases[] = {
        {"the level started again after 3000 of 6000 values", LevelChange::StartedAgain,
         3 + 2 + 3000, 512, false},
        {"the sector count changed after 3000 of 6000 values", LevelChange::SectorCountChanged,
         3 + 2 + 3000, 512, false},
        {"the level started again while its name was read", LevelChange::StartedAgain,
         3 + 6000 + 3 * 2 + 10, 1000, true},
    };
    // Of the 3005 reads in the first two cases, 3000 are sector values, the last of them in sector
    // 499. The check after sector 512 then ends the take before the name. In the third case 10
    // name bytes are read before the change, the other 11 still follow, and the check at the end
    // rejects the whole take.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OperationsRig rig;
        FakeLevel& level = rig.StartGame(kSectors, "Canyon", kSectors);
        const GameProfile profile = rig.game.ActiveProfile();
        rig.ops.TakeSnapshot();
        const LevelSnapshot held = rig.ops.Snapshot();
        // Makes the level differ from the held snapshot. Without this a second take that wrongly
        // replaced it would store equal values and go unnoticed.
        rig.Game().Poke(FakeLevel::Sector(0),
                        std::vector<std::uint8_t>(kSectors * kSectorRecordSize, 0xEE));
        rig.view.labelWrites.clear();
        rig.platform.RunAfter(Kind::Read, c.afterReads, [&] {
            if (c.change == LevelChange::StartedAgain) {
                StartLevelAgain(rig.Game(), profile, kSectors, "Canyon");
            } else {
                level.SetSectorCount(kSectors + 1);
            }
        });
        rig.platform.ClearCalls();

        rig.ops.TakeSnapshot();

        EXPECT_EQ(rig.view.messages,
                  (std::vector<FakeView::Message>{
                      {"Cannot take a snapshot: the running level changed while it was being "
                       "read, so nothing was recorded; take it again.",
                       "ERROR"}}));
        EXPECT_EQ(rig.ops.Snapshot(), held);
        EXPECT_TRUE(rig.view.labelWrites.empty());
        std::size_t sectorValues = 0;
        std::size_t nameBytes = 0;
        for (const std::uint32_t address : Addresses(rig.platform.CallsOf(Kind::Read))) {
            // Sorts the reads by address into sector values and name bytes of the level found at
            // the start. Reads of the level pointer, the count and the table address fall into
            // neither range and are not counted.
            if (address >= FakeLevel::kFirstSector && address < FakeLevel::Sector(kSectors)) {
                ++sectorValues;
            }
            if (address >= kRecord + 4 && address < kRecord + 25) ++nameBytes;
        }
        EXPECT_EQ(sectorValues, 6 * c.sectorsRead);
        EXPECT_EQ(nameBytes, c.nameRead ? 21u : 0u);
    }
}

}  // namespace
}  // namespace quellmark
