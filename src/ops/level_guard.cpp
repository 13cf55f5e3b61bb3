/*
 * Compares the running level with the held snapshot and writes back the values that differ. A look
 * moves from the level's record to a single read of the sector table, then to a list of
 * differences, and writes only once that list is complete and a second check still finds the same
 * level. Reads and writes report no outcome themselves, so each stage learns of a failure from the
 * growth of the game's transfer counts. A failure or a mismatch ends in Stop, which turns the
 * guard off until TurnOn clears its state and starts it afresh. Counts of restored values gather
 * across looks until a report is due.
 */
#include "ops/level_guard.h"

#include <optional>
#include <string_view>
#include <vector>

#include "ops/game_reach.h"
#include "ops/messages.h"

namespace quellmark {
namespace {

// The block of a look runs from the first value of sector 0 that a snapshot
// holds to the last one of sector n - 1.
constexpr std::uint32_t kBlockStart = kSectorPair0Offset;
// The 1 takes in the byte itself: with the first value at 4 and the byte at 52, the tail is 52 + 1
// - 4 = 49 bytes.
constexpr std::uint32_t kBlockTail = kSectorByteOffset + 1 - kBlockStart;

// True only until the first write, so the stops inside the put-back loop give a count instead.
constexpr std::string_view kNothingWritten = "; nothing was written into it";
constexpr std::string_view kRunningLevel = "the running level";

// Needs at least one sector, since 0 - 1 would wrap to a huge size. Three sectors give 152 * 2 +
// 49 = 353 bytes.
std::size_t BlockSize(std::size_t sectors) {
    return kSectorRecordSize * (sectors - 1) + kBlockTail;
}

// Joins four bytes, lowest first, whatever the alignment or the host's byte order. The shifts are
// done unsigned so that a high top byte cannot overflow a signed value: FE FF FF FF gives -2.
std::int32_t LongAt(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A value that differs from the snapshot's, and what goes back there.
struct PutBack {
    std::uint32_t address;
    std::int32_t value;
    // When set, `value` came from a snapshot byte and lies in 0 to 255, so narrowing it for the
    // write loses nothing.
    bool isByte;
};

enum class LevelCheck { Unchanged, Changed, Unreached };

// Whether the level of the look still runs: the pointer still names its
// record, and the record still gives its sector count.
LevelCheck CheckLevel(GameAccess& game, const GameProfile& profile, std::uint32_t record,
                      std::int32_t sectorCount) {
    const TransferCounts before = game.Counts();
    const auto now = static_cast<std::uint32_t>(game.ReadGameLong(profile.levelPointerAddress));
    // The outcome is tested before the value is used, as a pointer that was not read must count as
    // Unreached and not as a changed level.
    if ((game.Counts() - before).Unreached() != 0) return LevelCheck::Unreached;
    if (now != record) return LevelCheck::Changed;
    const std::int32_t count = game.ReadGameLong(record + kSectorCountOffset);
    if ((game.Counts() - before).Unreached() != 0) return LevelCheck::Unreached;
    return count == sectorCount ? LevelCheck::Unchanged : LevelCheck::Changed;
}

}  // namespace

LevelGuard::LevelGuard(GameAccess& game, MainWindowView& view, const HeldSnapshot& held,
                       OperationProgress& progress, const Clock& clock)
    : game_(game), view_(view), held_(held), progress_(progress), clock_(clock) {}

void LevelGuard::TurnOn() {
    if (!held_.present) {
        view_.ShowMessage(kNoSnapshotMessage, kErrorTitle);
        return;
    }
    on_ = true;
    // Forgets the game of an earlier run, so the next look may settle on whichever one it finds.
    guarded_.reset();
    unreported_ = 0;
    // With no last report, the first put-back is announced at once instead of waiting out the
    // interval.
    lastReport_.reset();
    view_.ShowGuardNews(GuardNews::On,
                        "on for " + view_.MessageText(CaptionText(held_.snapshot.LevelName[0])));
}

void LevelGuard::TurnOff() {
    on_ = false;
    view_.ShowGuardNews(GuardNews::Off, "off");
}

void LevelGuard::Stop(const std::string& reason) {
    on_ = false;
    unreported_ = 0;
    view_.ShowGuardNews(GuardNews::Stopped, "stopped because " + reason + ".");
}

void LevelGuard::ReportPutBack() {
    const Clock::TimePoint now = clock_.Now();
    // Looks that find nothing to write come here too, so a count held back earlier still gets out.
    // After a report at 0 ms, 2 values put back at 400 ms are announced by the first look that
    // reaches this point at 1000 ms or later.
    if (unreported_ == 0 || (lastReport_ && now - *lastReport_ < kReportInterval)) return;
    view_.ShowGuardNews(GuardNews::PutBack,
                        "put back " + Counted(static_cast<std::int64_t>(unreported_), "value") +
                            " of " +
                            view_.MessageText(CaptionText(held_.snapshot.LevelName[0])));
    unreported_ = 0;
    lastReport_ = now;
}

// A look is an operation: its transfers go to the game its first found,
// and so do those of the looks after it, as long as the guard stays on.
void LevelGuard::Look() {
    if (!on_) return;
    const OneGameScope oneGame(game_, guarded_);
    LookOnce();
    // LookOnce may have stopped the guard; then the game is dropped, otherwise it is carried into
    // the next look.
    guarded_ = on_ ? oneGame.Game() : std::nullopt;
}

void LevelGuard::LookOnce() {
    const GameProfile profile = game_.ActiveProfile();
    const LevelSnapshot& snapshot = held_.snapshot;
    const TransferCounts start = game_.Counts();
    const auto missed = [&] { return game_.Counts() - start; };
    const auto unreached = [&] { return WhyUnreached(missed(), game_, profile, kRunningLevel); };

    const auto record =
        static_cast<std::uint32_t>(game_.ReadGameLong(profile.levelPointerAddress));
    // If the pointer was not read, this address and the next ones are meaningless, but nothing
    // read here is used before the one check that follows the four reads.
    const std::int32_t sectorCount = game_.ReadGameLong(record + kSectorCountOffset);
    const auto firstSector =
        static_cast<std::uint32_t>(game_.ReadGameLong(record + kFirstSectorOffset));
    const std::string name = game_.ReadGameAnsiText(record + kLevelNameOffset, kLevelNameCount);
    if (missed().Unreached() != 0) return Stop(unreached());

    const std::string_view runningName = CaptionText(name);
    const std::string_view snapshotName = CaptionText(snapshot.LevelName[0]);
    if (runningName != snapshotName) {
        return Stop("the running level is " + view_.MessageText(runningName) +
                    ", not the snapshot's " + view_.MessageText(snapshotName) +
                    std::string(kNothingWritten));
    }
    const std::int32_t recorded = snapshot.SectorCount[0];
    // The snapshot's arrays hold SectorCount + 1 entries; a count that is not
    // 0 to 32767 is no level's.
    if (sectorCount != recorded || sectorCount < 0 ||
        snapshot.SectorBytes.size() <= static_cast<std::size_t>(sectorCount)) {
        return Stop("the running level " + view_.MessageText(runningName) + " has " +
                    Counted(sectorCount, "sector") + ", the snapshot's " +
                    std::to_string(recorded) + std::string(kNothingWritten));
    }
    const auto n = static_cast<std::size_t>(sectorCount);
    // An empty level has no table to read, and BlockSize must not be called for it; a report still
    // waiting can go out.
    if (n == 0) return ReportPutBack();

    std::vector<std::uint8_t> block(BlockSize(n));
    game_.ReadGameBlock(firstSector + kBlockStart, block);
    if (missed().Unreached() != 0) return Stop(unreached());

    std::vector<PutBack> differing;
    for (std::size_t i = 0; i < n; ++i) {
        // Points at the value at offset 4 of sector i, not at the start of its record, so
        // kBlockStart is taken off each offset below. In a level of 3 sectors the last byte is at
        // 152 * 2 + 52 - 4 = 352, the final index of the 353-byte block.
        const std::uint8_t* sector = block.data() + kSectorRecordSize * i;
        const std::uint32_t address =
            firstSector + kSectorRecordSize * static_cast<std::uint32_t>(i);
        const auto compare = [&](std::uint32_t offset, std::int32_t wanted) {
            // Differences are only collected here; writing waits until the level has been checked
            // again.
            if (LongAt(sector + offset - kBlockStart) != wanted) {
                differing.push_back({address + offset, wanted, false});
            }
        };
        compare(kSectorPair0Offset, snapshot.SectorPairs[i][0]);
        compare(kSectorPair1Offset, snapshot.SectorPairs[i][1]);
        compare(kSectorTriple0Offset, snapshot.SectorTriples[i][0]);
        compare(kSectorTriple1Offset, snapshot.SectorTriples[i][1]);
        compare(kSectorTriple2Offset, snapshot.SectorTriples[i][2]);
        if (sector[kSectorByteOffset - kBlockStart] != snapshot.SectorBytes[i]) {
            differing.push_back({address + kSectorByteOffset, snapshot.SectorBytes[i], true});
        }
    }
    if (differing.empty()) return ReportPutBack();

    // The level may have changed between the reads of its record and the
    // block; then the block is not its table, and nothing may be written.
    switch (CheckLevel(game_, profile, record, sectorCount)) {
        case LevelCheck::Unchanged: break;
        case LevelCheck::Changed:
            return Stop("the running level changed while the guard looked at it" +
                        std::string(kNothingWritten));
        case LevelCheck::Unreached: return Stop(unreached());
    }

    // A put-back of thousands of values takes seconds under Wine, in which
    // the windows repaint and take no input, as in a restore; a small one
    // leaves the cursor alone.
    std::optional<ProgressSpan> span;
    if (differing.size() > kLevelCheckInterval) span.emplace(progress_);
    const std::size_t total = differing.size();
    std::size_t written = 0;
    const auto ofTotal = [&] {
        return std::to_string(written) + " of " +
               Counted(static_cast<std::int64_t>(total), "value");
    };
    for (const PutBack& value : differing) {
        // Counted afresh for each write, so the reason given below is that of this write alone.
        const TransferCounts before = game_.Counts();
        if (value.isByte) {
            game_.WriteGameByte(value.address, static_cast<std::uint8_t>(value.value));
        } else {
            game_.WriteGameLong(value.address, value.value);
        }
        const TransferCounts moved = game_.Counts() - before;
        if (moved.Unreached() != 0) {
            const std::string why =
                moved.failed != 0 ? "a value could not be written into the running level"
                                  : WhyUnreached(moved, game_, profile, kRunningLevel);
            return Stop(why + ": " + ofTotal() + (written == 1 ? " was" : " were") + " put back");
        }
        ++written;
        if (span) span->Advance(written, total);
        // No check follows the last value; a total of two and a half intervals is checked twice on
        // the way.
        if (written % kLevelCheckInterval == 0 && written < total) {
            const LevelCheck check = CheckLevel(game_, profile, record, sectorCount);
            if (check == LevelCheck::Changed) {
                return Stop("the running level changed while values were put back: " +
                            ofTotal() + (written == 1 ? " was" : " were") + " written");
            }
            if (check == LevelCheck::Unreached) {
                return Stop(unreached());
            }
        }
    }
    // Ends the span before the report is shown; on the early returns its destructor does this.
    span.reset();
    // Reached only when the whole list was written; a stop partway gives its own count instead.
    unreported_ += written;
    ReportPutBack();
}

}  // namespace quellmark
