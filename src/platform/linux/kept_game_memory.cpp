#include "platform/linux/kept_game_memory.h"

namespace quellmark {

void KeptGameMemory::SetEnabled(bool enabled) {
    enabled_ = enabled;
    DropIfStale();
}

void KeptGameMemory::NoteSearch(std::string_view caption, const FoundWindow& found) {
    now_ = {std::string(caption), found.window, found.serial, std::nullopt};
    DropIfStale();
}

void KeptGameMemory::NoteProcessId(XWindowId window, std::uint32_t processId) {
    // Another window's process says nothing about this cycle's game.
    if (window != now_.window) return;
    now_.processId = processId;
    DropIfStale();
}

void KeptGameMemory::NoteTransfer(int memory, bool moved) {
    if (!moved && memory >= 0 && memory == kept_.Get()) failed_ = true;
}

void KeptGameMemory::NoteStanding(std::uint64_t serial) {
    if (!kept_) return;
    // Between cycles: the kept window as the mirror holds it now.
    now_ = keptFor_;
    now_.serial = serial;
    DropIfStale();
}

bool KeptGameMemory::TakeBack(int memory) {
    if (memory < 0 || memory != kept_.Get()) return false;
    DropIfStale();
    return true;
}

int KeptGameMemory::KeptFor(std::uint32_t processId) const {
    if (!kept_ || !now_.processId || *now_.processId != processId) return -1;
    return StalenessFor(now_) == Staleness::Serves ? kept_.Get() : -1;
}

bool KeptGameMemory::Keep(UniqueFd& memory, std::uint32_t processId) {
    if (!enabled_ || !memory || now_.window == 0 || now_.serial == 0 || !now_.processId ||
        *now_.processId != processId) {
        return false;
    }
    kept_ = std::move(memory);
    keptFor_ = now_;
    failed_ = false;
    return true;
}

KeptGameMemory::Staleness KeptGameMemory::StalenessFor(const Sighting& now) const {
    // Off, the routines behave as if nothing had ever been kept.
    if (!enabled_) return Staleness::SwitchedOff;
    // Without the mirror's account of the window nothing shows that it is
    // still the one the descriptor was opened for.
    if (now.serial == 0) return Staleness::NotMirrored;
    // The process has ended, or exec'd, or its memory is out of reach in a
    // way a fresh open would show: the next cycle opens anew.
    if (failed_) return Staleness::TransferFailed;
    // Another profile was chosen: its game is found and opened from scratch,
    // as it would be without the kept descriptor.
    if (now.caption != keptFor_.caption) return Staleness::OtherCaption;
    // No window, or another one comes first: the game quit, started anew, or
    // a second copy raised above it.
    if (now.window != keptFor_.window) return Staleness::OtherWindow;
    // The same window, but the mirror saw it change: its caption (a window
    // that is the game no more, or is another now), its client's process, or
    // the window ended and another was made with its id.
    if (now.serial != keptFor_.serial) return Staleness::WindowChanged;
    // The mirror ties one process to a window while it stands; a number
    // that differs all the same is not the one that was opened.
    if (now.processId && *now.processId != *keptFor_.processId) return Staleness::OtherProcess;
    return Staleness::Serves;
}

void KeptGameMemory::DropIfStale() {
    if (kept_ && StalenessFor(now_) != Staleness::Serves) {
        kept_.Reset();
        keptFor_ = {};
        failed_ = false;
    }
}

}  // namespace quellmark
