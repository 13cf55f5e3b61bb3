#include "ops/game_reach.h"

#include "ops/messages.h"

namespace quellmark {

std::string WhyUnreached(const TransferCounts& missed, const GameAccess& game,
                         const GameProfile& profile, std::string_view what) {
    // Another copy of the game on top, or the game started anew, partway
    // through: what was not moved yet went nowhere.
    if (missed.otherGame != 0) return "the game's window or process changed";
    if (missed.processNotOpened != 0) {
        const std::string& why = game.OpenFailure();
        return "the game's window was found for " + SelectedVersionText(profile) +
               ", but its process could not be opened" + (why.empty() ? "" : " (" + why + ")");
    }
    if (missed.gameNotFound != 0) {
        return "the game was not found for " + SelectedVersionText(profile);
    }
    return std::string(what) + " could not be reached. Check that a level is loaded and that " +
           SelectedVersionText(profile) + " is the one running";
}

}  // namespace quellmark
