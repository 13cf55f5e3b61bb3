/*
 * Hands each operation the user starts to the free function or the guard that carries it out, over
 * one game, one view, one file store and one progress. The snapshot in held_ ties them together: a
 * take or a load is given it to fill, while the level restore, the save and the guard are given
 * the same one. Two operations wrap a plain one and add a message about its outcome, the take by
 * counting what was shown through a forwarding view, the player restore by comparing the game's
 * transfer counts before and after.
 */
#include "ops/operations.h"

#include "ops/game_reach.h"
#include "ops/messages.h"
#include "ops/no_fade_patch.h"
#include "ops/player_names.h"
#include "ops/player_restore.h"
#include "ops/snapshot_file.h"

namespace quellmark {
namespace {

// The title of "Level Has Been Restored!", in capitals as there.
constexpr std::string_view kSuccessCapitals = "SUCCESS";

// The view, counting the messages shown through it.
class CountingView final : public MainWindowView {
public:
    // Keeps only a reference, so the wrapped view must outlive this one.
    explicit CountingView(MainWindowView& view) : view_(view) {}

    std::size_t Messages() const { return messages_; }

    void SetNameBox(int slot, std::u16string_view text) override { view_.SetNameBox(slot, text); }
    void SetStatusLabel(StatusLabel label, std::string_view ansiText) override {
        view_.SetStatusLabel(label, ansiText);
    }
    // The one call that does more than forward: TakeSnapshotAndSay judges the take by this count.
    void ShowMessage(std::string_view prompt, std::string_view title) override {
        ++messages_;
        view_.ShowMessage(prompt, title);
    }
    void CloseDialog() override { view_.CloseDialog(); }
    void ShowGuardNews(GuardNews news, std::string_view text) override {
        view_.ShowGuardNews(news, text);
    }
    std::string MessageText(std::string_view gameText) const override {
        return view_.MessageText(gameText);
    }

private:
    MainWindowView& view_;
    std::size_t messages_ = 0;
};

}  // namespace

// The game, view and files are kept as references and must outlive this object. Members are built
// in the order the class declares them, so guard_, declared last, receives held_, progress_ and
// steadyClock_ already constructed; moving it above them would hand it members not yet built.
Operations::Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files)
    : game_(game),
      view_(view),
      files_(files),
      progress_(noProgress_),
      guard_(game, view, held_, progress_, steadyClock_) {}

Operations::Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
                       OperationProgress& progress)
    : game_(game),
      view_(view),
      files_(files),
      progress_(progress),
      guard_(game, view, held_, progress_, steadyClock_) {}

Operations::Operations(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
                       OperationProgress& progress, const Clock& clock)
    : game_(game),
      view_(view),
      files_(files),
      progress_(progress),
      guard_(game, view, held_, progress_, clock) {}

void Operations::SelectGameVersion(GameVersion selected) {
    // Two flags carry three versions: JkV100 gives true and false, JkV101 false and true, Mots
    // false and false.
    game_.SelectGameVersion(selected == GameVersion::JkV100, selected == GameVersion::JkV101);
}

const GameProfile& Operations::ActiveProfile() const { return game_.ActiveProfile(); }

// The qualified name is needed here and below: an unqualified call would find the member itself,
// which takes other arguments, and not compile.
void Operations::GetPlayerNames() { quellmark::GetPlayerNames(game_, view_); }

void Operations::RenamePlayer(std::int16_t slot) { quellmark::RenamePlayer(game_, view_, slot); }

void Operations::TakeSnapshot() { quellmark::TakeSnapshot(game_, view_, held_, progress_); }

void Operations::RestoreLevel() { quellmark::RestoreLevel(game_, view_, held_, progress_); }

void Operations::SaveSnapshotFile(std::string_view directory, std::string_view fileName) {
    quellmark::SaveSnapshotFile(view_, files_, held_, directory, fileName);
}

void Operations::LoadSnapshotFile(std::string_view directory, std::string_view fileName) {
    quellmark::LoadSnapshotFile(game_, view_, files_, held_, directory, fileName);
}

void Operations::RestorePlayer() { quellmark::RestorePlayer(game_); }

void Operations::ApplyNoFadePatch() { quellmark::ApplyNoFadePatch(game_); }

void Operations::TakeSnapshotAndSay() {
    // A take that fails says why; one that works says nothing of itself.
    CountingView counting(view_);
    quellmark::TakeSnapshot(game_, counting, held_, progress_);
    // After a failed take held_ may still contain an earlier snapshot, whose name must not be
    // announced as just taken.
    if (counting.Messages() != 0) return;
    // The recorded name keeps its NULs, so it is cut at the first one; otherwise the exclamation
    // mark would land behind them.
    view_.ShowMessage(
        "Snapshot Taken of " + view_.MessageText(CaptionText(held_.snapshot.LevelName[0])) + "!",
        kSuccessCapitals);
}

void Operations::RestorePlayerAndSay() {
    const GameProfile profile = game_.ActiveProfile();
    const TransferCounts before = game_.Counts();
    quellmark::RestorePlayer(game_);
    // RestorePlayer returns nothing, so its outcome is read from the running counts: the
    // difference covers this restore alone. A single unreached transfer makes it a failure, since
    // the player may then be only partly restored.
    const TransferCounts moved = game_.Counts() - before;
    if (moved.Unreached() == 0) {
        view_.ShowMessage("Player Has Been Restored!", kSuccessCapitals);
        return;
    }
    view_.ShowMessage("Cannot restore the player: " +
                          WhyUnreached(moved, game_, profile, "the player's record") + "; " +
                          std::to_string(moved.reached) + " of " +
                          Counted(static_cast<std::int64_t>(moved.Total()), "transfer") +
                          " reached the game.",
                      kErrorTitle);
}

void Operations::TurnGuardOn() { guard_.TurnOn(); }

void Operations::TurnGuardOff() { guard_.TurnOff(); }

bool Operations::GuardOn() const { return guard_.IsOn(); }

void Operations::GuardLook() { guard_.Look(); }

bool Operations::snapshotPresent() const { return held_.present; }

// Refers to the held snapshot itself, so a later take or load shows through it; its contents mean
// nothing until snapshotPresent() is true.
const LevelSnapshot& Operations::Snapshot() const { return held_.snapshot; }

}  // namespace quellmark
