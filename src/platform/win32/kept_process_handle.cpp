#include "platform/win32/kept_process_handle.h"

namespace quellmark {

void KeptProcessHandle::SetEnabled(bool enabled) {
    enabled_ = enabled;
    DropIfStale();
}

void KeptProcessHandle::NoteSearch(std::string_view caption, HWND window) {
    now_ = {std::string(caption), window, std::nullopt};
    DropIfStale();
}

void KeptProcessHandle::NoteProcessId(HWND window, DWORD processId) {
    // Another window's id says nothing about this cycle's game.
    if (window != now_.window) return;
    now_.processId = processId;
    DropIfStale();
}

void KeptProcessHandle::NoteTransfer(HANDLE process, bool moved) {
    if (!moved && process != nullptr && process == kept_.Get()) failed_ = true;
}

bool KeptProcessHandle::TakeBack(HANDLE process) {
    if (process == nullptr || process != kept_.Get()) return false;
    DropIfStale();
    return true;
}

HANDLE KeptProcessHandle::KeptFor(DWORD processId) const {
    if (!kept_ || !now_.processId || *now_.processId != processId) return nullptr;
    return StalenessFor(now_) == Staleness::Serves ? kept_.Get() : nullptr;
}

bool KeptProcessHandle::Keep(HANDLE process, DWORD processId) {
    if (!enabled_ || process == nullptr || now_.window == nullptr || !now_.processId ||
        *now_.processId != processId) {
        return false;
    }
    kept_ = UniqueProcessHandle(process);
    keptFor_ = now_;
    failed_ = false;
    return true;
}

KeptProcessHandle::Staleness KeptProcessHandle::StalenessFor(const Sighting& now) const {
    // Off, the routines behave as if nothing had ever been kept.
    if (!enabled_) return Staleness::SwitchedOff;
    // The process may have ended, or its memory may be out of reach in a way
    // a fresh open would show: the next cycle opens anew.
    if (failed_) return Staleness::TransferFailed;
    // Another profile was chosen: its game is found and opened from scratch,
    // as it would be without the kept handle.
    if (now.caption != keptFor_.caption) return Staleness::OtherCaption;
    // The game's window went (no window, or another one comes first: a game
    // started anew, a second copy raised above it). Its handle names that
    // window for as long as the window lives and no longer.
    if (now.window != keptFor_.window) return Staleness::OtherWindow;
    // The same window of another process cannot be while the window lives;
    // an id of 0 says that it has just gone.
    if (now.processId && *now.processId != *keptFor_.processId) return Staleness::OtherProcess;
    return Staleness::Serves;
}

void KeptProcessHandle::DropIfStale() {
    if (kept_ && StalenessFor(now_) != Staleness::Serves) {
        kept_.Reset();
        keptFor_ = {};
        failed_ = false;
    }
}

}  // namespace quellmark
