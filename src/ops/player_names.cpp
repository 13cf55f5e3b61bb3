/*
 * Reads and renames the players in the game's name table. A rename ends by reading all the names
 * again, so the boxes show what the game then holds.
 */
#include "ops/player_names.h"

namespace quellmark {

std::uint32_t PlayerNameAddress(const GameProfile& profile, std::int16_t slot) {
    // Slot 1 adds nothing; slot 3 adds 2 * 5044 = 10088 bytes.
    return profile.nameTableAddress +
           static_cast<std::uint32_t>(slot - 1) * kPlayerSlotStride;
}

void GetPlayerNames(GameAccess& game, MainWindowView& view) {
    const OneGameScope oneGame(game);
    std::uint32_t address = game.ActiveProfile().nameTableAddress;
    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
        const std::u16string name = game.ReadGameText(address, kPlayerNameBytes);
        view.SetNameBox(slot, CaptionText(name));
        address += kPlayerSlotStride;
    }
}

void RenamePlayer(GameAccess& game, MainWindowView& view, std::int16_t slot) {
    // The names shown after the rename come from the game renamed.
    const OneGameScope oneGame(game);
    const std::uint32_t address = PlayerNameAddress(game.ActiveProfile(), slot);
    // Slot 3 gives 0x33, stored as the bytes 33 00 00 00: the UTF-16 text "3" and its NUL.
    const std::int32_t digit = slot >= 1 && slot <= 7 ? 0x30 + slot : 0x38;
    game.WriteGameLong(address, digit);
    GetPlayerNames(game, view);
}

}  // namespace quellmark
