/*
 * Listens for key combinations pressed anywhere on the display, over an xcb connection of its own,
 * and reports each as its index in the list given to Grab. Regrab turns those keysyms into
 * keycodes of the current keyboard mapping and keeps in grabbed_ what the server granted. Events
 * go from the connection through Receive into queue_, and Presses empties it, telling repeats from
 * real presses by down_ and released_. A change of the mapping makes Presses grab anew, so
 * TakePresses and DropPresses go round until a pass brings no such change.
 */
#include "ui/fltk/x_key_grabs.h"

#include <algorithm>
#include <set>

namespace quellmark {
namespace {

constexpr std::uint32_t kNumLockKeysym = 0xFF7F;  // XK_Num_Lock
// The modifiers that tell one key combination from another; the locks and
// the mouse buttons do not.
constexpr std::uint16_t kCombinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                           XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The caller must have checked TypeOf first: the cast itself does not look at what kind of event
// this is.
template <typename Event, typename Owned>
const Event& As(const Owned& event) {
    return *reinterpret_cast<const Event*>(event.get());
}

template <typename Owned>
std::uint8_t TypeOf(const Owned& event) {
    // The top bit marks an event that a client sent with SendEvent; without the mask such a key
    // press would read 0x82 instead of 2.
    return event->response_type & 0x7F;
}

}  // namespace

KeyGrabs::KeyGrabs(const std::string& displayName) {
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, so success is asked for
    // separately. An empty name means the display of $DISPLAY.
    connection_.reset(
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get())) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    // For display ":0.1" screenNumber is 1, so one step leads to the second screen. If the screens
    // run out first, root_ is not set here.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem > 0) root_ = screen.data->root;
    minKeycode_ = setup->min_keycode;
    maxKeycode_ = setup->max_keycode;
}

bool KeyGrabs::Connected() const {
    return connection_ && !xcb_connection_has_error(connection_.get()) && root_ != 0;
}

int KeyGrabs::FileDescriptor() const {
    // WatchDescriptor passes over a negative descriptor, so the result can go to it unchecked.
    return Connected() ? xcb_get_file_descriptor(connection_.get()) : -1;
}

// The keycodes whose keysyms, in any group or level, include `keysym`.
std::vector<xcb_keycode_t> KeyGrabs::KeycodesOf(std::uint32_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_connection_t* connection = connection_.get();
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits the request's eight
    // bits.
    const int count = maxKeycode_ - minKeycode_ + 1;
    const Owned<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, minKeycode_, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!mapping) return keycodes;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // The reply is one flat array with perKeycode entries for each keycode. With 7 entries and a
    // least keycode of 8, code 2 covers entries 14 to 20 and stands for keycode 10. The second
    // condition stops at a row the reply does not hold in full.
    for (int code = 0; code < count && (code + 1) * perKeycode <= length; ++code) {
        const xcb_keysym_t* first = keysyms + code * perKeycode;
        if (std::find(first, first + perKeycode, keysym) != first + perKeycode) {
            keycodes.push_back(static_cast<xcb_keycode_t>(minKeycode_ + code));
        }
    }
    return keycodes;
}

// Num Lock is whichever modifier the keyboard's Num Lock key sets; none on
// a keyboard without one.
std::uint16_t KeyGrabs::NumLockMask() {
    xcb_connection_t* connection = connection_.get();
    const Owned<xcb_get_modifier_mapping_reply_t> mapping(xcb_get_modifier_mapping_reply(
        connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping) return 0;
    const std::vector<xcb_keycode_t> numLock = KeycodesOf(kNumLockKeysym);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The rows stand in the order of the modifier bits: Shift, Lock, Control, Mod1 to Mod5. Num
    // Lock found in row 4 gives 1 << 4 = 16, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = keycodes[modifier * perModifier + i];
            // Zero fills the unused places of a row and is no keycode.
            if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

std::vector<std::size_t> KeyGrabs::Grab(std::span<const Key> keys) {
    // Replaces the earlier list. The old grabs are still released by Regrab, since grabbed_ holds
    // their keycodes and modifiers itself.
    keys_.assign(keys.begin(), keys.end());
    down_.clear();
    released_.clear();
    return Regrab();
}

std::vector<std::size_t> KeyGrabs::Regrab() {
    // Comes first because grabbed_ still names the keycodes of the old mapping, under which the
    // server holds the grabs.
    UngrabAll();
    // One key can fail in several attempts; the set returns its index once, in ascending order.
    std::set<std::size_t> failed;
    if (!Connected()) {
        for (std::size_t i = 0; i < keys_.size(); ++i) failed.insert(i);
        return {failed.begin(), failed.end()};
    }
    xcb_connection_t* connection = connection_.get();
    const std::uint16_t numLock = NumLockMask();
    // The server matches a grab's modifiers exactly, locks included, so each combination is
    // grabbed once for every state of the locks. With Num Lock at 16, Control (4) is grabbed as 4,
    // 6, 20 and 22.
    std::vector<std::uint16_t> locks = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0 && numLock != XCB_MOD_MASK_LOCK) {
        locks.push_back(numLock);
        locks.push_back(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }

    // All the grabs go out at once; their errors then come in one round trip.
    struct Attempt {
        Grabbed grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Attempt> attempts;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::vector<xcb_keycode_t> keycodes = KeycodesOf(keys_[i].keysym);
        // A key that the present keyboard lacks counts as failed, like one that is refused.
        if (keycodes.empty()) failed.insert(i);
        for (const xcb_keycode_t keycode : keycodes) {
            for (const std::uint16_t lock : locks) {
                const auto modifiers = static_cast<std::uint16_t>(keys_[i].modifiers | lock);
                attempts.push_back(
                    {{i, keycode, modifiers},
                     xcb_grab_key_checked(connection, 0, root_, modifiers, keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    for (const Attempt& attempt : attempts) {
        const Owned<xcb_generic_error_t> error(xcb_request_check(connection, attempt.cookie));
        if (error) {
            failed.insert(attempt.grab.key);
        } else {
            grabbed_.push_back(attempt.grab);
        }
    }
    // A key held on one combination is another program's on all of them.
    std::erase_if(grabbed_, [&](const Grabbed& grab) {
        if (!failed.count(grab.key)) return false;
        // Only granted grabs are in grabbed_, so if one of four was refused, the other three are
        // given back here.
        xcb_ungrab_key(connection, grab.keycode, root_, grab.modifiers);
        return true;
    });
    xcb_flush(connection);
    return {failed.begin(), failed.end()};
}

void KeyGrabs::UngrabAll() {
    if (!Connected()) {
        // With the connection gone there is nothing to tell the server; only the record is
        // dropped.
        grabbed_.clear();
        return;
    }
    for (const Grabbed& grab : grabbed_) {
        xcb_ungrab_key(connection_.get(), grab.keycode, root_, grab.modifiers);
    }
    grabbed_.clear();
    xcb_flush(connection_.get());
}

void KeyGrabs::Ungrab() {
    UngrabAll();
    // Cleared together with grabbed_, whose entries index keys_; a later change of mapping then
    // finds nothing to grab.
    keys_.clear();
    down_.clear();
    released_.clear();
}

void KeyGrabs::Receive() {
    if (!connection_) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        // xcb allocates each event and leaves freeing it to the caller; the queue's owning pointer
        // takes that over.
        queue_.emplace_back(event);
    }
}

// A new mapping's grabs wait for replies, and what comes meanwhile waits in
// the connection's queue, where the descriptor does not show it: it is taken
// here too.
std::vector<std::size_t> KeyGrabs::TakePresses() {
    std::vector<std::size_t> presses;
    do {
        Receive();
        const std::vector<std::size_t> more = Presses(true);
        presses.insert(presses.end(), more.begin(), more.end());
    } while (regrabbed_);
    return presses;
}

void KeyGrabs::DropPresses() {
    if (!Connected()) return;
    xcb_connection_t* connection = connection_.get();
    // Only the round trip matters, not the focus: events the server sent before this reply have
    // been read by the time it arrives, so the loop below drops them too.
    const Owned<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    do {
        Receive();
        // The events are still worked through, so that down_ and released_ stay true and a change
        // of mapping is not missed.
        Presses(false);
    } while (regrabbed_);
}

// While a grabbed key is held, the server repeats it: as more presses where
// the client asked for detectable repeats, else as a release and a press of
// the same time, which may come in two reads. Neither is a press of the
// player's.
std::vector<std::size_t> KeyGrabs::Presses(bool report) {
    std::vector<std::size_t> presses;
    while (!queue_.empty()) {
        const Owned<xcb_generic_event_t> event = std::move(queue_.front());
        queue_.pop_front();
        switch (TypeOf(event)) {
            case XCB_KEY_PRESS: {
                const auto& press = As<xcb_key_press_event_t>(event);
                const auto released = released_.find(press.detail);
                // The insertion runs on every press, so the key is marked as held even when the
                // time shows a repeat. After a release at 5000, a press at 5000 is a repeat and
                // one at 5120 is new.
                const bool repeat = !down_.insert(press.detail).second ||
                                    (released != released_.end() && released->second == press.time);
                if (repeat) break;
                for (const Grabbed& grab : grabbed_) {
                    if (grab.keycode == press.detail &&
                        (press.state & kCombinationMask) == keys_[grab.key].modifiers) {
                        // One key has several entries in grabbed_, one for each lock state, and
                        // the mask makes them all match; stopping at the first reports the press
                        // once.
                        if (report) presses.push_back(grab.key);
                        break;
                    }
                }
                break;
            }
            case XCB_KEY_RELEASE: {
                const auto& release = As<xcb_key_release_event_t>(event);
                down_.erase(release.detail);
                released_[release.detail] = release.time;
                break;
            }
            case XCB_MAPPING_NOTIFY: {
                const auto& mapping = As<xcb_mapping_notify_event_t>(event);
                // Only noted here, so that several notices in one queue lead to a single regrab,
                // and presses already queued are matched against the grabs they came from.
                if (mapping.request != XCB_MAPPING_POINTER) remapped_ = true;
                break;
            }
            default: break;
        }
    }
    // Tells the calling loop to read once more, as Regrab's round trips may have brought in
    // further events.
    regrabbed_ = remapped_;
    if (remapped_) {
        remapped_ = false;
        Regrab();
    }
    return presses;
}

}  // namespace quellmark
