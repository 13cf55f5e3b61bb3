#include "ops/level_snapshot.h"

#include <string_view>
#include <utility>

#include "ops/messages.h"

namespace quellmark {
namespace {

constexpr std::string_view kCannotTake = "Cannot take a snapshot: ";
constexpr std::string_view kCannotRestore = "Cannot restore the level: ";
constexpr std::string_view kNamesDifferMessage =
    "CANNOT RESTORE: Loaded snapshot incorrect for level running!";
constexpr std::string_view kRestoredMessage = "Level Has Been Restored!";
constexpr std::string_view kRestoredTitle = "SUCCESS";
// Another window with the game's caption came first, or the game was started
// anew, partway through an operation: what it had not yet moved went nowhere.
constexpr std::string_view kGameChanged = "the game's window or process changed";

// The outcomes of the transfers made since it was made. The primitives report
// nothing by value, so this is how an operation learns whether it reached the
// game.
class TransferWatch {
public:
    explicit TransferWatch(const GameAccess& game) : game_(game), start_(game.Counts()) {}

    TransferCounts Since() const { return game_.Counts() - start_; }

private:
    const GameAccess& game_;
    TransferCounts start_;
};

struct RunningLevel {
    std::uint32_t record;
    std::int32_t sectorCount;
    std::uint32_t firstSector;
};

RunningLevel ReadRunningLevel(GameAccess& game) {
    const auto record =
        static_cast<std::uint32_t>(game.ReadGameLong(game.ActiveProfile().levelPointerAddress));
    const std::int32_t sectorCount = game.ReadGameLong(record + kSectorCountOffset);
    const auto firstSector =
        static_cast<std::uint32_t>(game.ReadGameLong(record + kFirstSectorOffset));
    return {record, sectorCount, firstSector};
}

std::uint32_t SectorAddress(const RunningLevel& level, std::size_t sector) {
    return level.firstSector + kSectorRecordSize * static_cast<std::uint32_t>(sector);
}

std::string CheckLevelAdvice(const GameProfile& profile) {
    return "Check that a level is loaded and that " + SelectedVersionText(profile) +
           " is the one running.";
}

// Why transfers that should have described the running level did not.
std::string UnreachedReason(const TransferCounts& missed, const GameAccess& game,
                            const GameProfile& profile) {
    if (missed.otherGame != 0) {
        return std::string(kGameChanged) + " while the running level was being read.";
    }
    if (missed.processNotOpened != 0) {
        const std::string& why = game.OpenFailure();
        return "the game's window was found for " + SelectedVersionText(profile) +
               ", but its process could not be opened" + (why.empty() ? "" : " (" + why + ")") +
               ".";
    }
    if (missed.gameNotFound != 0) {
        return "the game was not found for " + SelectedVersionText(profile) + ".";
    }
    return "the running level could not be read. " + CheckLevelAdvice(profile);
}

enum class LevelCheck { Unchanged, Changed, Unreached, GameChanged };

// Whether the level that an operation started on still runs: the level
// pointer still names its record, and the record still gives its sector
// count. A pointer that moved is the end of it; its count is not read then.
LevelCheck CheckLevel(GameAccess& game, const GameProfile& profile, const RunningLevel& level) {
    const TransferWatch watch(game);
    auto missed = [&watch] {
        const TransferCounts since = watch.Since();
        return since.otherGame != 0    ? LevelCheck::GameChanged
               : since.Unreached() != 0 ? LevelCheck::Unreached
                                        : LevelCheck::Unchanged;
    };
    const auto record = static_cast<std::uint32_t>(game.ReadGameLong(profile.levelPointerAddress));
    if (const LevelCheck check = missed(); check != LevelCheck::Unchanged) return check;
    if (record != level.record) return LevelCheck::Changed;
    const std::int32_t sectorCount = game.ReadGameLong(record + kSectorCountOffset);
    if (const LevelCheck check = missed(); check != LevelCheck::Unchanged) return check;
    return sectorCount == level.sectorCount ? LevelCheck::Unchanged : LevelCheck::Changed;
}

// Whether a check falls due once `done` of `count` sectors are through; after
// the last sector the check at the end takes its place.
bool IntervalCheckDue(std::size_t done, std::size_t count) {
    return done % kLevelCheckInterval == 0 && done < count;
}

}  // namespace

std::string ReadRunningLevelName(GameAccess& game) {
    const OneGameScope oneGame(game);
    const auto record =
        static_cast<std::uint32_t>(game.ReadGameLong(game.ActiveProfile().levelPointerAddress));
    return game.ReadGameAnsiText(record + kLevelNameOffset, kLevelNameCount);
}

void TakeSnapshot(GameAccess& game, MainWindowView& view, HeldSnapshot& held,
                  OperationProgress& progress) {
    const OneGameScope oneGame(game);
    const GameProfile profile = game.ActiveProfile();
    const TransferWatch watch(game);
    const RunningLevel level = ReadRunningLevel(game);
    if (const TransferCounts missed = watch.Since(); missed.Unreached() != 0) {
        view.ShowMessage(std::string(kCannotTake) + UnreachedReason(missed, game, profile),
                         kErrorTitle);
        return;
    }
    // A count outside 16 bits is garbage (a wrong version or no level loaded);
    // taking it at face value could mean billions of reads.
    if (level.sectorCount < 0 || level.sectorCount > kMaxSectorCount) {
        view.ShowMessage(std::string(kCannotTake) + "the running level's sector count (" +
                             std::to_string(level.sectorCount) +
                             ") cannot be recorded; a snapshot holds 0 to 32767 sectors. " +
                             CheckLevelAdvice(profile),
                         kErrorTitle);
        return;
    }

    const auto n = static_cast<std::size_t>(level.sectorCount);
    LevelSnapshot taken;
    taken.SectorBytes.assign(n + 1, 0);
    taken.SectorTriples.assign(n + 1, {});
    taken.SectorPairs.assign(n + 1, {});
    LevelCheck check = LevelCheck::Unchanged;
    {
        ProgressSpan span(progress);
        // Any value that does not arrive spoils the whole snapshot, so reading
        // stops at the first sector that missed one, and so does a level that
        // changed: the values read so far belong to no single level.
        for (std::size_t i = 0;
             i < n && watch.Since().Unreached() == 0 && check == LevelCheck::Unchanged; ++i) {
            const std::uint32_t sector = SectorAddress(level, i);
            taken.SectorPairs[i][0] = game.ReadGameLong(sector + kSectorPair0Offset);
            taken.SectorPairs[i][1] = game.ReadGameLong(sector + kSectorPair1Offset);
            taken.SectorTriples[i][0] = game.ReadGameLong(sector + kSectorTriple0Offset);
            taken.SectorTriples[i][1] = game.ReadGameLong(sector + kSectorTriple1Offset);
            taken.SectorTriples[i][2] = game.ReadGameLong(sector + kSectorTriple2Offset);
            taken.SectorBytes[i] = game.ReadGameByte(sector + kSectorByteOffset);
            span.Advance(i + 1, n);
            if (IntervalCheckDue(i + 1, n) && watch.Since().Unreached() == 0) {
                check = CheckLevel(game, profile, level);
            }
        }
        if (watch.Since().Unreached() == 0 && check == LevelCheck::Unchanged) {
            taken.LevelName[0] =
                game.ReadGameAnsiText(level.record + kLevelNameOffset, kLevelNameCount);
            // The name too is read through the record found at the start.
            if (watch.Since().Unreached() == 0) check = CheckLevel(game, profile, level);
        }
    }
    if (watch.Since().otherGame != 0) {
        view.ShowMessage(std::string(kCannotTake) + std::string(kGameChanged) +
                             " while the level was being read, so nothing was recorded; take it "
                             "again.",
                         kErrorTitle);
        return;
    }
    if (check == LevelCheck::Changed) {
        view.ShowMessage(std::string(kCannotTake) +
                             "the running level changed while it was being read, so nothing was "
                             "recorded; take it again.",
                         kErrorTitle);
        return;
    }
    if (watch.Since().Unreached() != 0) {
        view.ShowMessage(std::string(kCannotTake) +
                             "not every value of the running level could be read, so nothing "
                             "was recorded.",
                         kErrorTitle);
        return;
    }
    taken.SectorCount[0] = static_cast<std::int16_t>(level.sectorCount);

    held.snapshot = std::move(taken);
    view.SetStatusLabel(StatusLabel::Label15, held.snapshot.LevelName[0]);
    view.SetStatusLabel(StatusLabel::Label14, held.snapshot.LevelName[0]);
    held.present = true;
}

void RestoreLevel(GameAccess& game, MainWindowView& view, const HeldSnapshot& held,
                  OperationProgress& progress) {
    const OneGameScope oneGame(game);
    const GameProfile profile = game.ActiveProfile();
    const TransferWatch watch(game);
    // These three reads describe the level running now and take place even
    // when there is nothing to restore.
    const RunningLevel level = ReadRunningLevel(game);
    if (!held.present) {
        view.ShowMessage(kNoSnapshotMessage, kErrorTitle);
        return;
    }
    if (const TransferCounts missed = watch.Since(); missed.Unreached() != 0) {
        view.ShowMessage(std::string(kCannotRestore) + UnreachedReason(missed, game, profile),
                         kErrorTitle);
        return;
    }
    const std::string runningName = ReadRunningLevelName(game);
    if (const TransferCounts missed = watch.Since(); missed.Unreached() != 0) {
        view.ShowMessage(std::string(kCannotRestore) + UnreachedReason(missed, game, profile),
                         kErrorTitle);
        return;
    }
    view.SetStatusLabel(StatusLabel::Label15, runningName);
    // The names as Label14 and Label15 show them: each up to its first NUL.
    if (CaptionText(held.snapshot.LevelName[0]) != CaptionText(runningName)) {
        view.ShowMessage(kNamesDifferMessage, kErrorTitle);
        return;
    }
    // Sectors beyond the snapshot's count have no recorded values (the spare
    // entry holds zeros), and a partial restore would look like a whole one.
    if (level.sectorCount < 0) {
        view.ShowMessage("CANNOT RESTORE: the running level reports " +
                             Counted(level.sectorCount, "sector") + ". " +
                             CheckLevelAdvice(profile) + " Nothing was written.",
                         kErrorTitle);
        return;
    }
    const std::int32_t recorded = held.snapshot.SectorCount[0];
    if (level.sectorCount > recorded) {
        view.ShowMessage("CANNOT RESTORE: the running level has " +
                             Counted(level.sectorCount, "sector") + ", the snapshot only " +
                             std::to_string(recorded) + ". Nothing was written.",
                         kErrorTitle);
        return;
    }

    const LevelSnapshot& snapshot = held.snapshot;
    const auto n = static_cast<std::size_t>(level.sectorCount);
    TransferCounts values;  // of the sector writes alone, without the checks' reads
    LevelCheck check = LevelCheck::Unchanged;
    {
        ProgressSpan span(progress);
        // Once the game has gone every further write would fail too, and once
        // the level has changed every further write would go into memory that
        // is no longer its sector table; a write that fails at one address
        // does not keep the others from being restored.
        for (std::size_t i = 0; i < n; ++i) {
            const TransferCounts before = game.Counts();
            const std::uint32_t sector = SectorAddress(level, i);
            game.WriteGameLong(sector + kSectorPair0Offset, snapshot.SectorPairs[i][0]);
            game.WriteGameLong(sector + kSectorPair1Offset, snapshot.SectorPairs[i][1]);
            game.WriteGameLong(sector + kSectorTriple0Offset, snapshot.SectorTriples[i][0]);
            game.WriteGameLong(sector + kSectorTriple1Offset, snapshot.SectorTriples[i][1]);
            game.WriteGameLong(sector + kSectorTriple2Offset, snapshot.SectorTriples[i][2]);
            game.WriteGameByte(sector + kSectorByteOffset, snapshot.SectorBytes[i]);
            values = values + (game.Counts() - before);
            span.Advance(i + 1, n);
            if (values.gameNotFound != 0 || values.processNotOpened != 0 ||
                values.otherGame != 0) {
                break;
            }
            if (IntervalCheckDue(i + 1, n) || i + 1 == n) {
                check = CheckLevel(game, profile, level);
                if (check != LevelCheck::Unchanged) break;
            }
        }
        if (n == 0) check = CheckLevel(game, profile, level);
    }
    const std::string written = std::to_string(values.reached) + " of " + Counted(6 * n, "value");
    const std::string_view wereWritten = values.reached == 1 ? " was written" : " were written";
    if (values.otherGame != 0 || check == LevelCheck::GameChanged) {
        view.ShowMessage("The game's window or process changed while the level was being "
                         "restored: " +
                             written + std::string(wereWritten) + "; restore again.",
                         kErrorTitle);
        return;
    }
    if (check == LevelCheck::Changed) {
        view.ShowMessage("The running level changed while it was being restored: " + written +
                             std::string(wereWritten) + "; restore again.",
                         kErrorTitle);
        return;
    }
    if (values.reached < 6 * n) {
        view.ShowMessage("The level restore is incomplete: only " + written + " reached the game.",
                         kErrorTitle);
        return;
    }
    // Every value arrived, but the game was gone before the check after the
    // last one could say that they went to the level they were meant for.
    if (check == LevelCheck::Unreached) {
        view.ShowMessage("The level may not have been restored: all " + Counted(6 * n, "value") +
                             " were written, but then the game could not be reached to check "
                             "that its level had not changed.",
                         kErrorTitle);
        return;
    }
    view.ShowMessage(kRestoredMessage, kRestoredTitle);
}

}  // namespace quellmark
