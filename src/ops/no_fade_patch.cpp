#include "ops/no_fade_patch.h"

namespace quellmark {

void ApplyNoFadePatch(GameAccess& game) {
    // Half a patch in one process and half in another would protect nobody.
    const OneGameScope oneGame(game);
    const GameProfile& profile = game.ActiveProfile();
    const NoFadePatch& patch =
        profile.version == GameVersion::Mots ? kMotsNoFadePatchBytes : kJkNoFadePatchBytes;
    const std::uint32_t start = profile.noFadePatchAddress;
    for (std::size_t i = 0; i < patch.size(); ++i) {
        game.WriteGameByte(start + static_cast<std::uint32_t>(i), patch[i]);
    }
}

}  // namespace quellmark
