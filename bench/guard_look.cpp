/*
 * Builds a snapshot straight from the running level's memory, hands it to a guard and times the
 * guard's looks, first with nothing changed and then after one bit of every sector's byte has been
 * flipped. One block read at the start serves twice: as the source of the snapshot and as the
 * image that memory must equal at the end. The snapshot must be complete before the guard is
 * turned on. Failed checks are added to the caller's list and do not stop the run, except for a
 * wrong sector count, which returns at once with empty figures.
 */
#include "guard_look.h"

#include <chrono>

#include "bench_core.h"
#include "bench_view.h"
#include "ops/clock.h"
#include "ops/level_guard.h"
#include "ops/operation_progress.h"

namespace quellmark::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The first value of sector 0 that a snapshot holds to the last of n - 1.
std::uint32_t BlockSize(std::int32_t sectors) {
    // The last sector counts only up to and including its byte, so one sector needs
    // kSectorByteOffset + 1 - kSectorPair0Offset bytes and each further one adds a whole record.
    // The count must be at least 1, or the subtraction wraps.
    return kSectorRecordSize * static_cast<std::uint32_t>(sectors - 1) + kSectorByteOffset + 1 -
           kSectorPair0Offset;
}

std::int32_t LongAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Lowest byte first, as the game stores it. The shifts are done unsigned so that a high top
    // byte cannot overflow; four bytes of 0xFF come out as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) |
                                     static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

GuardLookFigures MeasureGuardLook(GameAccess& game, std::int32_t sectors, int repetitions,
                                  int floods, const BlockWriter& write,
                                  std::vector<std::string>& failures) {
    GuardLookFigures figures;
    figures.sectors = sectors;
    const std::string at = " at n = " + std::to_string(sectors);
    auto fail = [&](const std::string& what) { failures.push_back("guard look: " + what + at); };

    // The snapshot, made from the level as a take would record it, but from
    // one block: taking it value by value under Wine would cost minutes.
    const auto record =
        static_cast<std::uint32_t>(game.ReadGameLong(game.ActiveProfile().levelPointerAddress));
    const auto first = static_cast<std::uint32_t>(game.ReadGameLong(record + kFirstSectorOffset));
    // Also keeps a count below 1 away from BlockSize.
    if (game.ReadGameLong(record + kSectorCountOffset) != sectors || sectors < 1) {
        fail("the level has another count");
        return figures;
    }
    HeldSnapshot held;
    LevelSnapshot& snapshot = held.snapshot;
    const auto n = static_cast<std::size_t>(sectors);
    snapshot.SectorCount[0] = static_cast<std::int16_t>(sectors);
    snapshot.LevelName[0] = game.ReadGameAnsiText(record + kLevelNameOffset, kLevelNameCount);
    snapshot.SectorBytes.assign(n + 1, 0);
    snapshot.SectorTriples.assign(n + 1, {});
    snapshot.SectorPairs.assign(n + 1, {});
    const std::uint32_t blockAddress = first + kSectorPair0Offset;
    std::vector<std::uint8_t> clean(BlockSize(sectors));
    game.ReadGameBlock(blockAddress, clean);
    for (std::size_t i = 0; i < n; ++i) {
        // The block begins at kSectorPair0Offset, not at the record's start. For sector 0 this may
        // wrap below zero, but adding a field's offset wraps it back: the first pair value of
        // sector 0 lands on index 0.
        const std::size_t base = kSectorRecordSize * i - kSectorPair0Offset;
        snapshot.SectorPairs[i] = {LongAt(clean, base + kSectorPair0Offset),
                                   LongAt(clean, base + kSectorPair1Offset), 0};
        snapshot.SectorTriples[i] = {LongAt(clean, base + kSectorTriple0Offset),
                                     LongAt(clean, base + kSectorTriple1Offset),
                                     LongAt(clean, base + kSectorTriple2Offset), 0};
        snapshot.SectorBytes[i] = clean[base + kSectorByteOffset];
    }
    held.present = true;

    SilentView view;
    NoProgress progress;
    SteadyClock clock;
    LevelGuard guard(game, view, held, progress, clock);
    guard.TurnOn();

    std::vector<double> looks, floodMillis;
    guard.Look();  // untimed, so that the first timed one finds everything warm
    for (int r = 0; r < repetitions; ++r) {
        const TransferCounts before = game.Counts();
        const std::size_t news = view.NewsCount();
        const Clock::time_point start = Clock::now();
        guard.Look();
        looks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Each repetition is checked; the figure kept is the last one's.
        figures.transfers = game.Counts().Total() - before.Total();
        if (figures.transfers != GuardLookTransfers(0)) fail("an untouched look's transfers");
        if (view.NewsCount() != news || !guard.IsOn()) fail("an untouched look said something");
    }

    std::vector<std::uint8_t> flooded = clean;
    for (std::size_t i = 0; i < n; ++i) {
        // Makes exactly one value per sector differ. At 1000 sectors the look should then take 25
        // + 2 + 1000 + 2 * 3 = 1033 transfers.
        flooded[kSectorRecordSize * i + kSectorByteOffset - kSectorPair0Offset] ^= 0x02;
    }
    for (int r = 0; r < floods; ++r) {
        // Written again each round, since the look before has put the level back, and ahead of the
        // counter and the clock, so that neither includes it.
        write(blockAddress, flooded);
        const TransferCounts before = game.Counts();
        const Clock::time_point start = Clock::now();
        guard.Look();
        floodMillis.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        figures.floodTransfers = game.Counts().Total() - before.Total();
        if (figures.floodTransfers != GuardLookTransfers(n)) fail("a flood's look's transfers");
        if (game.Counts().Unreached() != before.Unreached() || !guard.IsOn()) {
            fail("a flood's look did not reach every value");
        }
    }
    std::vector<std::uint8_t> after(clean.size());
    game.ReadGameBlock(blockAddress, after);
    if (floods > 0 && after != clean) fail("the flood was not put back");

    // Needs at least one repetition; floods, in contrast, may be 0 and then report 0 ms.
    const auto [low, high] = std::minmax_element(looks.begin(), looks.end());
    figures.millis = Median(looks);
    figures.low = *low;
    figures.high = *high;
    figures.floodMillis = floodMillis.empty() ? 0 : Median(floodMillis);
    return figures;
}

}  // namespace quellmark::bench
