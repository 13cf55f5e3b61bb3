// Finds the game's top-level window by its caption over XCB, and asks the X
// server which process created it.
//
// A round trip to the server costs more than everything else in a transfer
// cycle, and with some dozens of windows so do the requests and replies for
// their captions, so a search asks for a window's captions once and then
// keeps them: the server tells of every later change (PropertyNotify) and of
// the window's end (DestroyNotify), as events ordered before any later reply.
// A search sends in one go the requests for the window lists and one XRes
// request for the clients and their process ids; once their replies are in,
// every change up to them is in too. If the lists hold no window whose
// captions are unknown or changed, that is the answer: one round trip,
// whatever the number of windows. Else a second round trip asks for those
// windows' captions (not for a listed window whose client has gone: a window
// manager's list may name it for good). Either way the outcome is the one a
// search from nothing would give at that moment.
//
// The events wait in the connection between searches and are taken at the
// next one; they come only from the windows once listed (their captions and
// their moves), a few bytes each, and from the root's children while the
// manager's list names phantoms (ListPhantoms): windows made with their ids.
//
// The search has one connection, made at its start and never again: a server
// that went away and a process that answers in its place must not get the
// user's credentials, nor name a window and a process of its choosing. Once
// the connection breaks, every search answers "no window" at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/list_phantoms.h"
#include "platform/linux/window_order.h"
#include "platform/linux/xcb_handles.h"

namespace quellmark {

class GameWindowSearch {
public:
    // Connects to `displayName` (empty: $DISPLAY) now.
    explicit GameWindowSearch(std::string_view displayName = {});
    // Over a connection the caller made.
    explicit GameWindowSearch(XcbConnection connection);

    struct Found {
        XWindowId window = 0;        // 0: no window bears the caption
        std::uint32_t processId = 0;  // 0: the server named no local process
        // When a search first saw the window, CLOCK_BOOTTIME nanoseconds: the
        // process that made it had started by then.
        std::uint64_t firstSeen = 0;
    };
    Found Find(std::string_view caption);

    // The process of any window's client, asked of the server on its own.
    Found ProcessOf(XWindowId window);

    // The connection it had broke: nothing is found any more.
    bool ConnectionLost() const { return lost_; }

private:
    // A window's caption as far as it was read: _NET_WM_NAME where the
    // window has it, else WM_NAME.
    struct Caption {
        std::string text;
        bool complete = true;  // false: longer than the bytes asked for
        std::uint64_t listedIn = 0;  // the latest search whose lists held the window
        std::uint64_t firstSeen = 0;  // as in Found
    };

    bool Connected();
    bool Prepare(int screenNumber);
    // Drops the connection and what was known through it; `lost` if it broke.
    void Disconnect(bool lost);
    // Takes the events that arrived: a caption changed, a window ended, a
    // window was made.
    void TakeEvents();
    // Watches the root's children for new windows while the list names
    // phantoms, and only then: the events would pile up between searches.
    void WatchRoot(bool watch);

    XcbConnection connection_;
    bool lost_ = false;

    // Of the current connection.
    xcb_window_t root_ = 0;
    std::uint32_t resourceIdMask_ = 0;
    bool hasClientIds_ = false;  // XRes 1.2 or later
    xcb_atom_t clientListStacking_ = 0;
    xcb_atom_t supportingWmCheck_ = 0;
    xcb_atom_t netWmName_ = 0;

    // The window manager's check window of the previous search, if one ran.
    XWindowId managerCheck_ = 0;
    // The captions of the windows of the previous search, each window
    // watched for changes; and those whose captions changed since.
    std::unordered_map<XWindowId, Caption> captions_;
    std::unordered_set<XWindowId> changed_;
    std::uint64_t searches_ = 0;
    ListPhantoms phantoms_;
    bool rootWatched_ = false;
};

}  // namespace quellmark
