// The game's process handle, kept from one transfer cycle to the next while
// the cycles find the same game, so that OpenProcess and CloseHandle (under
// Wine each a round trip to wineserver) are made once per game, not per value.
// Every cycle still searches: FindWindowExA and GetWindowThreadProcessId are
// asked as before, and their answers decide whether the kept handle serves.
//
// Why the same answers mean the same process: a window handle is not given
// to another window while its window lives, and a process id is not given to
// another process while a handle to the process is open, which this one is.
// A game that has quit keeps its handle valid but its memory gone: the
// transfer through it fails, and the next cycle opens anew. A game started
// anew, or another window that comes first, gives another window and process
// at the very next search.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quellmark {

// Owns one process handle.
class UniqueProcessHandle {
public:
    UniqueProcessHandle() = default;
    explicit UniqueProcessHandle(HANDLE process) : process_(process) {}
    ~UniqueProcessHandle() { Reset(); }
    UniqueProcessHandle(UniqueProcessHandle&& other) noexcept
        : process_(std::exchange(other.process_, nullptr)) {}
    UniqueProcessHandle& operator=(UniqueProcessHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            process_ = std::exchange(other.process_, nullptr);
        }
        return *this;
    }

    HANDLE Get() const { return process_; }
    explicit operator bool() const { return process_ != nullptr; }
    void Reset() {
        if (process_) CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
};

class KeptProcessHandle {
public:
    // The switch. Off, nothing is kept and every cycle opens and closes a
    // handle of its own, as the routines do without this.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // What feeds it: a cycle's answers in their order, the outcome of each
    // transfer, and the end of the cycle's use of a handle.
    void NoteSearch(std::string_view caption, HWND window);
    void NoteProcessId(HWND window, DWORD processId);
    void NoteTransfer(HANDLE process, bool moved);
    // Whether `process` is the kept handle: then the cycle must not close it
    // (it stays, or is closed here when it no longer serves).
    bool TakeBack(HANDLE process);

    // The question: the handle kept for `processId` as this cycle's search
    // found it, or null, and then the cycle opens one and offers it to Keep.
    HANDLE KeptFor(DWORD processId) const;
    // Whether it took `process`, just opened for this cycle's `processId`;
    // if not, the cycle closes it as usual.
    bool Keep(HANDLE process, DWORD processId);

private:
    // What a cycle's search found; the process id once it was asked.
    struct Sighting {
        std::string caption;
        HWND window = nullptr;
        std::optional<DWORD> processId;
    };
    enum class Staleness { Serves, SwitchedOff, TransferFailed, OtherCaption, OtherWindow,
                           OtherProcess };

    // Why the kept handle must not serve a cycle whose search found `now`.
    Staleness StalenessFor(const Sighting& now) const;
    void DropIfStale();

    bool enabled_ = true;
    Sighting now_;  // the current cycle's search so far
    UniqueProcessHandle kept_;
    Sighting keptFor_;  // the search that found the kept handle's process
    bool failed_ = false;  // a transfer through the kept handle failed
};

}  // namespace quellmark
