// The game's /proc/PID/mem descriptor, kept from one transfer cycle to the
// next while the window mirror shows the same game, so that the open of the
// game's memory and its ownership checks are made once per game, not per
// value. Every cycle still searches and asks for the process: their answers,
// and the mirror's serial of the window, decide whether the kept descriptor
// serves.
//
// Why a kept descriptor reaches no other process than the one it was opened
// for, checked after the open: a descriptor of /proc/PID/mem names the
// process's memory, not its number. Once the process has ended (or replaced
// its image by an exec), every read and write through it fails, also when
// its number has gone to another process; the failure drops it, and the next
// cycle opens anew, with every check, whatever then bears the game's caption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"
#include "platform/linux/window_order.h"

namespace quellmark {

class KeptGameMemory {
public:
    // The switch. Off, nothing is kept and every cycle opens and closes a
    // descriptor of its own, as the routines do without this.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // What feeds it: a cycle's answers in their order, the outcome of each
    // transfer, the end of the cycle's use of a descriptor, and between
    // cycles, the mirror's serial of the kept window (0: it has gone).
    void NoteSearch(std::string_view caption, const FoundWindow& found);
    void NoteProcessId(XWindowId window, std::uint32_t processId);
    void NoteTransfer(int memory, bool moved);
    void NoteStanding(std::uint64_t serial);
    // Whether `memory` is the kept descriptor: then the cycle must not close
    // it (it stays, or is closed here when it no longer serves).
    bool TakeBack(int memory);

    // The question: the descriptor kept for `processId` as this cycle's
    // search found it, or -1, and then the cycle opens one and offers it to
    // Keep.
    int KeptFor(std::uint32_t processId) const;
    // Takes `memory`, just opened (and checked) for this cycle's `processId`,
    // if it may be kept; if not, it stays with the caller.
    bool Keep(UniqueFd& memory, std::uint32_t processId);
    // The window whose game the kept descriptor reaches; 0 if none is kept.
    XWindowId KeptWindow() const { return kept_ ? keptFor_.window : 0; }

private:
    // What a cycle's search found; the process id once it was asked.
    struct Sighting {
        std::string caption;
        XWindowId window = 0;
        std::uint64_t serial = 0;
        std::optional<std::uint32_t> processId;
    };
    enum class Staleness {
        Serves,
        SwitchedOff,
        NotMirrored,
        TransferFailed,
        OtherCaption,
        OtherWindow,
        WindowChanged,
        OtherProcess,
    };

    // Why the kept descriptor must not serve a cycle whose search found `now`.
    Staleness StalenessFor(const Sighting& now) const;
    void DropIfStale();

    bool enabled_ = true;
    Sighting now_;  // the current cycle's search so far
    UniqueFd kept_;
    Sighting keptFor_;  // the search that found the kept descriptor's process
    bool failed_ = false;  // a transfer through the kept descriptor failed
};

}  // namespace quellmark
