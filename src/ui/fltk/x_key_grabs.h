// Keys taken on the whole X display: a passive grab of each on the root
// window, made with every combination of the lock modifiers (Caps Lock and
// Num Lock), so that the key reaches Quellmark whichever program has the
// focus and whichever locks are on. A grab that another client holds already
// (BadAccess) is left to it.
//
// Over an XCB connection of its own, made once at start and never remade:
// the only events that come over it are those of the grabs and the changes
// of the keyboard's mapping, and its descriptor becomes readable when one
// has come, which is what wakes the user interface's loop.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quellmark {

class KeyGrabs {
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    template <typename Reply>
    using Owned = std::unique_ptr<Reply, Free>;

public:
    // A key by its keysym and the modifiers it is pressed with (X masks:
    // Shift 1, Control 4, Mod1 8 ...); the lock modifiers are added here.
    struct Key {
        std::uint32_t keysym = 0;
        std::uint16_t modifiers = 0;
    };

    // Connects to `displayName`, empty for $DISPLAY.
    explicit KeyGrabs(const std::string& displayName = {});

    bool Connected() const;
    // The connection's descriptor; -1 without a connection.
    int FileDescriptor() const;

    // Grabs each of `keys`, after releasing what was grabbed before; returns
    // the indices of those that another client holds on some keycode or lock
    // combination, or that no key of the keyboard gives. Of those nothing
    // stays grabbed.
    std::vector<std::size_t> Grab(std::span<const Key> keys);
    void Ungrab();

    // The keys pressed since the last call, as indices into the keys of the
    // latest Grab, once per press: the repeats of a held key are none. Reads
    // what has come in without waiting. A new keyboard mapping is followed:
    // the keys are grabbed again by it.
    //
    // Grab, DropPresses and a new mapping wait for the server's replies;
    // what comes meanwhile is kept in the connection's queue, which its
    // descriptor does not show, so the caller asks here after them too.
    std::vector<std::size_t> TakePresses();
    // Forgets every press that the server has sent so far, waiting the one
    // round trip that makes sure of that.
    void DropPresses();

private:
    struct Grabbed {
        std::size_t key;        // index into keys_
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    // Grabs keys_ by the keyboard's mapping as it is now.
    std::vector<std::size_t> Regrab();
    std::uint16_t NumLockMask();
    std::vector<xcb_keycode_t> KeycodesOf(std::uint32_t keysym);
    void UngrabAll();
    // Every event that has come in, into queue_.
    void Receive();
    // Takes every event in queue_; the keys pressed, when `report`.
    std::vector<std::size_t> Presses(bool report);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_window_t root_ = 0;
    xcb_keycode_t minKeycode_ = 0;
    xcb_keycode_t maxKeycode_ = 0;
    std::vector<Key> keys_;
    std::vector<Grabbed> grabbed_;
    std::deque<Owned<xcb_generic_event_t>> queue_;
    // Keycodes pressed and not yet released, and the time of each one's
    // latest release.
    std::unordered_set<xcb_keycode_t> down_;
    std::unordered_map<xcb_keycode_t, xcb_timestamp_t> released_;
    bool remapped_ = false;
    bool regrabbed_ = false;  // by the latest Presses
};

}  // namespace quellmark
