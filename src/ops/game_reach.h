// Why transfers that should have reached the game did not, in the words of
// the lines that say so from inside the game.
#pragma once

#include <string>
#include <string_view>

#include "game/game_access.h"

namespace quellmark {

// A clause to follow "because" or a colon, without its full stop: another
// window or process than the operation's first, the window found but its
// process refused, the game not found, or `what` (such as "the running
// level") out of reach at the game's addresses.
std::string WhyUnreached(const TransferCounts& missed, const GameAccess& game,
                         const GameProfile& profile, std::string_view what);

}  // namespace quellmark
