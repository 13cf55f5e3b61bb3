// The benchmark compares like with like: each bare side makes exactly the
// transfers that its Quellmark side makes, and the options mean what they say.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_core.h"
#include "bench_options.h"
#include "native_targets.h"

namespace quellmark::bench {
namespace {

using testing::PlatformCall;

// What reaches the game's memory: direction, address, width and, for a write,
// the bytes.
using Transfer = std::tuple<PlatformCall::Kind, std::uint32_t, std::size_t,
                            std::vector<std::uint8_t>>;

// Runs a piece of work against the fake platform and returns just the reads and writes it made.
// Two such lists compare equal only if order, addresses, widths and bytes all agree.
class RecordedTransfers {
public:
    explicit RecordedTransfers(testing::FakePlatform& platform) : platform_(platform) {}

    template <typename Run>
    std::vector<Transfer> Of(Run&& run) {
        // Drops the calls of earlier work; without this the second of two compared runs would also
        // contain the first.
        platform_.ClearCalls();
        run();
        std::vector<Transfer> transfers;
        for (const PlatformCall& call : platform_.Calls()) {
            // Other kinds of call are left out, so the two sides may differ in them and still
            // match.
            if (call.kind == PlatformCall::Kind::Read || call.kind == PlatformCall::Kind::Write) {
                transfers.emplace_back(call.kind, call.address, call.size, call.bytes);
            }
        }
        return transfers;
    }

private:
    testing::FakePlatform& platform_;
};

// The cast isn't checked at run time, so it holds only while the target's routines really are a
// FakePlatform.
testing::FakePlatform& FakeOf(RecordingTarget& target) {
    return static_cast<testing::FakePlatform&>(target.Routines());
}

// Two rounds of each primitive show that the round count is honoured. The size is checked as well
// as the equality, because two empty lists would also be equal.
TEST(BenchPrimitives, EachBareSideMovesWhatItsPrimitiveMoves) {
    RecordingTarget target(4);
    const BenchPlaces places = target.Places();
    GameAccess game(target.Routines());
    RecordedTransfers recorded(FakeOf(target));
    for (const PrimitiveCase<RecordingTarget>& primitive : PrimitiveCases<RecordingTarget>()) {
        SCOPED_TRACE(primitive.name);
        const auto bare = recorded.Of([&] { primitive.bare(target, places, 2); });
        const auto quellmark = recorded.Of([&] { primitive.quellmark(game, places, 2); });
        EXPECT_EQ(bare.size(), static_cast<std::size_t>(2 * primitive.transfersPerCall));
        EXPECT_EQ(bare, quellmark);
    }
}

// Both sides write with the places read before the first round. Reading the places again at the
// end therefore shows whether a write changed the fields.
TEST(BenchPrimitives, WritesPutBackWhatTheFieldsHeld) {
    RecordingTarget target(4);
    const BenchPlaces before = target.Places();
    GameAccess game(target.Routines());
    for (const PrimitiveCase<RecordingTarget>& primitive : PrimitiveCases<RecordingTarget>()) {
        primitive.bare(target, before, 3);
        primitive.quellmark(game, before, 3);
    }
    const BenchPlaces after = target.Places();
    EXPECT_EQ(after.longValue, before.longValue);
    EXPECT_EQ(after.byteValue, before.byteValue);
}

struct ReplayCase {
    std::int32_t sectors;
    int checks;  // of the running level: after every 256 sectors and at the end
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would appear as raw bytes. It must stay in the namespace of ReplayCase.
void PrintTo(const ReplayCase& replay, std::ostream* out) { *out << replay.sectors; }

class BenchReplay : public ::testing::TestWithParam<ReplayCase> {};

// The operations and the bare replay work on one target in turn. The snapshot comes first on both
// sides, since the restore needs something taken.
TEST_P(BenchReplay, MakesTheOperationsTransfersInTheirOrder) {
    const std::int32_t n = GetParam().sectors;
    const int checks = GetParam().checks;
    // Equal to the largest sector count in the suite; a larger case needs a larger capacity.
    constexpr std::int32_t kCapacity = 513;
    RecordingTarget target(kCapacity);
    target.SetSectorCount(n);
    GameAccess game(target.Routines());
    SilentView view;
    NoSnapshotFiles files;
    Operations operations(game, view, files);
    BareLevelReplay<RecordingTarget> replay(target, kCapacity);
    RecordedTransfers recorded(FakeOf(target));

    const auto take = recorded.Of([&] { operations.TakeSnapshot(); });
    // Six transfers a sector, 24 fixed ones and two for each check: n = 257 with 2 checks gives
    // 1542 + 24 + 4 = 1570. The restore below has one more fixed transfer, hence 1571.
    EXPECT_EQ(take.size(), static_cast<std::size_t>(6 * n + 24 + 2 * checks));
    // Ties the formula the benchmark expects by to the count really recorded, so neither can
    // change alone.
    EXPECT_EQ(TakeSnapshotTransfers(static_cast<std::uint64_t>(n)), take.size());
    EXPECT_EQ(recorded.Of([&] { replay.Take(); }), take);
    EXPECT_EQ(replay.TakenSectors(), n);
    EXPECT_EQ(replay.Name(), operations.Snapshot().LevelName[0]);

    const auto restore = recorded.Of([&] { operations.RestoreLevel(); });
    // SilentView keeps the last text it was shown, which is how the test knows that the restore
    // reported success.
    EXPECT_EQ(view.LastPrompt(), "Level Has Been Restored!");
    EXPECT_EQ(restore.size(), static_cast<std::size_t>(6 * n + 25 + 2 * checks));
    EXPECT_EQ(RestoreLevelTransfers(static_cast<std::uint64_t>(n)), restore.size());
    EXPECT_EQ(recorded.Of([&] { replay.Restore(); }), restore);
}

// The counts sit on both sides of the 256-sector step: 256 needs one check because the step and
// the end coincide, 257 needs two and 513 three. Zero sectors still have the one at the end.
INSTANTIATE_TEST_SUITE_P(SectorCounts, BenchReplay,
                         ::testing::Values(ReplayCase{0, 1}, ReplayCase{1, 1}, ReplayCase{8, 1},
                                           ReplayCase{256, 1}, ReplayCase{257, 2},
                                           ReplayCase{513, 3}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores, so each sector count may appear once.
                             return std::to_string(info.param.sectors);
                         });

struct OptionsCase {
    std::vector<std::string> arguments;
    int repetitions;
    int operationRepetitions;
    int transfers;
    std::vector<std::int32_t> sectors;
    std::vector<std::string> others;
};

// The cases leave transfers and sector counts of the full set at BenchOptions' own defaults, so
// the 200 and the five counts below must follow any change there. They also cover --quick after an
// explicit option, --repetitions with and without the operations' own count, and unknown arguments
// passed on in order.
TEST(BenchOptions, ExplicitOptionsOverrideEitherDefaults) {
    BenchOptions full;
    full.repetitions = 7;
    full.operationRepetitions = 3;
    BenchOptions quick;
    quick.repetitions = 1;
    quick.operationRepetitions = 1;
    quick.transfersPerBlock = 20;
    quick.sectorCounts = {0, 100};
    const OptionsCase cases[] = {
        {{}, 7, 3, 200, {0, 100, 1000, 5000, 32767}, {}},
        {{"--quick"}, 1, 1, 20, {0, 100}, {}},
        {{"--sectors", "5,32767", "--quick"}, 1, 1, 20, {5, 32767}, {}},
        {{"--repetitions", "4"}, 4, 4, 200, {0, 100, 1000, 5000, 32767}, {}},
        {{"--operation-repetitions", "2", "--repetitions", "4"}, 4, 2, 200,
         {0, 100, 1000, 5000, 32767}, {}},
        {{"--transfers", "50", "--version", "mots"}, 7, 3, 50, {0, 100, 1000, 5000, 32767},
         {"--version", "mots"}},
    };
    for (const OptionsCase& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.arguments, full, quick);
        // Stops at the first refused line, since the options are then incomplete and the checks
        // below would only add noise.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.repetitions, c.repetitions);
        EXPECT_EQ(parsed.options.operationRepetitions, c.operationRepetitions);
        EXPECT_EQ(parsed.options.transfersPerBlock, c.transfers);
        EXPECT_EQ(parsed.options.sectorCounts, c.sectors);
        EXPECT_EQ(parsed.others, c.others);
    }
}

// Covers one past the upper limit, an empty piece between commas, a negative count, a zero below
// the lower limit, a word and a missing value. Only the presence of an error is checked, not its
// wording.
TEST(BenchOptions, RefusesValuesOutOfRange) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--sectors", "32768"},
                                               {"--sectors", "1,,2"},
                                               {"--sectors", "-1"},
                                               {"--repetitions", "0"},
                                               {"--transfers", "ten"},
                                               {"--transfers"}}) {
        EXPECT_NE(ParseArguments(arguments, {}, {}).error, "") << arguments[0];
    }
}

}  // namespace
}  // namespace quellmark::bench
