// Every read and write of the running game's memory. Each value primitive is
// one complete cycle: find the game's window by the active profile's caption,
// open its process, move the value, close the handle.
//
// GameAccess keeps nothing from one cycle to the next, and every cycle calls
// the six routines in the same order. Below them the platforms keep what
// makes a cycle cheap:
// - the Windows routines keep the game's process handle open while the
//   search finds the same window and the same process, and close it when
//   either differs, the caption asked for changes, or a transfer through it
//   fails (platform/win32/kept_process_handle.h);
// - the Linux routines answer the search from a mirror of the X server's
//   windows kept current by the server's events, which they read before each
//   answer (platform/linux/window_mirror.h), and keep the game's
//   /proc/PID/mem descriptor while the mirror has seen its window neither go
//   nor change its caption or owner, closing it then, or when a transfer
//   through it fails or another caption is asked for
//   (platform/linux/kept_game_memory.h).
// Every cycle still searches by the caption of the profile active at that
// moment and moves the value at an address of that profile; what is kept
// names one process, whose end makes the next transfer fail; so the game
// may be started, quit or restarted at any time, and a change of version
// takes effect at the next transfer.
//
// Within an operation the transfers are held to one game: see OneGameScope.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/game_profile.h"
#include "game/platform_routines.h"

namespace quellmark {

enum class TransferOutcome {
    Reached,           // the value was moved
    GameNotFound,      // no window bears the caption
    ProcessNotOpened,  // the window was found, but its process refused to be opened
    Failed,            // the process was open but the address could not be read or written
    OtherGame,         // refused: not the window or process that the operation started on
};

// Running totals of transfer outcomes. The primitives never report failure to
// their callers by value (a failed read is 0, a failed write does nothing);
// an operation that must not report a failure as success compares these
// totals before and after its transfers.
struct TransferCounts {
    std::uint64_t reached = 0;
    std::uint64_t gameNotFound = 0;
    std::uint64_t processNotOpened = 0;
    std::uint64_t failed = 0;
    std::uint64_t otherGame = 0;

    std::uint64_t Total() const { return reached + Unreached(); }
    std::uint64_t Unreached() const {
        return gameNotFound + processNotOpened + failed + otherGame;
    }
    // The outcomes counted in `later` and not yet in `earlier`.
    friend TransferCounts operator-(const TransferCounts& later, const TransferCounts& earlier) {
        return {later.reached - earlier.reached, later.gameNotFound - earlier.gameNotFound,
                later.processNotOpened - earlier.processNotOpened, later.failed - earlier.failed,
                later.otherGame - earlier.otherGame};
    }
    friend TransferCounts operator+(const TransferCounts& a, const TransferCounts& b) {
        return {a.reached + b.reached, a.gameNotFound + b.gameNotFound,
                a.processNotOpened + b.processNotOpened, a.failed + b.failed,
                a.otherGame + b.otherGame};
    }
};

// A window of the game and the process that owns it, as a transfer found
// them.
struct GameInstance {
    WindowId window = 0;
    std::uint32_t processId = 0;

    bool operator==(const GameInstance&) const = default;
};

class GameAccess {
public:
    // Starts with the JK v1.00 profile, as the main window's initial option.
    explicit GameAccess(PlatformRoutines& platform) : platform_(platform) {}

    GameAccess(const GameAccess&) = delete;
    GameAccess& operator=(const GameAccess&) = delete;

    // The version is never detected: the main window hands over the states of
    // its "JK v1.00" and "JK v1.01" options, and MOTS is whatever is left.
    void SelectGameVersion(bool jk100Selected, bool jk101Selected);
    const GameProfile& ActiveProfile() const { return activeProfile_; }

    std::uint8_t ReadGameByte(std::uint32_t address);
    std::int32_t ReadGameLong(std::uint32_t address);
    float ReadGameSingle(std::uint32_t address);
    void WriteGameByte(std::uint32_t address, std::uint8_t value);
    void WriteGameLong(std::uint32_t address, std::int32_t value);
    void WriteGameSingle(std::uint32_t address, float value);

    // Reads `byteCount` bytes one cycle each into a 61-byte zeroed buffer and
    // returns its first 60 bytes as 30 UTF-16LE code units, NULs included.
    // A count outside 0..61 is clamped to the buffer.
    std::u16string ReadGameText(std::uint32_t address, std::int16_t byteCount);
    // Reads count + 1 bytes one cycle each; one 8-bit character per byte, NULs
    // included. A negative count reads nothing past count + 1 <= 0.
    std::string ReadGameAnsiText(std::uint32_t address, std::int16_t count);

    // Reads `bytes.size()` bytes from `address` on in one transfer cycle, for
    // the guard's look at a whole sector table; all zero when the transfer
    // fails, as any read. An empty block makes no transfer. A block that would
    // run past the end of the 32-bit address space is not read and counts as
    // Failed: the values it names lie at no address of the game.
    void ReadGameBlock(std::uint32_t address, std::span<std::uint8_t> bytes);

    const TransferCounts& Counts() const { return counts_; }
    // Why the process was refused at the latest ProcessNotOpened, in the
    // system's words; empty before any refusal or when the system gave none.
    const std::string& OpenFailure() const { return openFailure_; }

private:
    friend class OneGameScope;
    enum class Direction { Read, Write };
    // The game that the transfers of an open OneGameScope are held to.
    struct HeldGame {
        bool taken = false;  // by the scope's first transfer, or from the start
        GameInstance game;
        bool lost = false;  // a transfer found another window or process
    };

    // One full cycle; on any failure a read's buffer is left all zero.
    TransferOutcome Transfer(Direction direction, std::uint32_t address, unsigned char* buffer,
                             std::size_t size);
    // Whether a transfer that found `window` and its `processId` may open it.
    bool MayOpen(WindowId window, std::uint32_t processId);

    PlatformRoutines& platform_;
    GameProfile activeProfile_ = kJkV100Profile;
    TransferCounts counts_;
    std::string openFailure_;
    int openScopes_ = 0;
    HeldGame held_;
};

// Holds the transfers made while it lives to one game: the window and the
// process that the first of them found (none, if it found none). A transfer
// that then finds another window or process with the game's caption (a second
// window raised above the first, the game restarted, its window made anew)
// opens nothing and moves nothing, counted as TransferOutcome::OtherGame, and
// so does every later transfer in the scope: the operation has lost the game
// it started on and stops, as its caller learns from the counts. A transfer
// that finds no window, or a window without a process, is counted as before
// (the game gone) and changes nothing held.
//
// Each operation opens one for all of its transfers; one opened inside
// another joins it. Nothing is held between two operations, so the next one
// reaches whatever game runs by then, unless the scope is held from its start
// to a game that an earlier one found: the guard's looks, one after another,
// go to the game that the first of them found, never to one that took its
// place.
class OneGameScope {
public:
    explicit OneGameScope(GameAccess& game, std::optional<GameInstance> heldTo = {})
        : game_(game) {
        if (game_.openScopes_++ != 0) return;
        game_.held_ = {};
        if (heldTo) game_.held_ = {true, *heldTo, false};
    }
    ~OneGameScope() {
        if (--game_.openScopes_ == 0) game_.held_ = {};
    }
    OneGameScope(const OneGameScope&) = delete;
    OneGameScope& operator=(const OneGameScope&) = delete;

    // The game the transfers are held to: none before the first transfer,
    // when it found no window with a process, or once one found another.
    std::optional<GameInstance> Game() const {
        const GameAccess::HeldGame& held = game_.held_;
        if (!held.taken || held.lost || held.game.processId == 0) return std::nullopt;
        return held.game;
    }

private:
    GameAccess& game_;
};

}  // namespace quellmark
