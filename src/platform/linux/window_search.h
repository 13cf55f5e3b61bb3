// Finds the game's top-level window by its caption over XCB, and asks the X
// server which process created it: the search made afresh at every call,
// which the platform uses when its window mirror (window_mirror.h) is
// switched off.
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
// It searches over the platform's one connection (DisplayConnection); once
// that breaks, every search answers "no window" at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/display_connection.h"
#include "platform/linux/list_phantoms.h"
#include "platform/linux/window_order.h"
#include "platform/linux/xcb_requests.h"

namespace quellmark {

class GameWindowSearch final : public DisplayConnection::Listener {
public:
    explicit GameWindowSearch(DisplayConnection& display) : display_(display) {}

    FoundWindow Find(std::string_view caption);

    // The process of any window's client, asked of the server on its own.
    FoundWindow ProcessOf(XWindowId window);

    // Forgets what it knew: the events that would keep it true go elsewhere
    // from now on (the mirror is in use), or the connection has broken.
    void Forget();

    void TakeEvent(const xcb_generic_event_t& event) override;

private:
    struct Caption {
        WindowCaption caption;
        std::uint64_t listedIn = 0;  // the latest search whose lists held the window
        std::uint64_t firstSeen = 0;  // as in FoundWindow
    };

    // Watches the root's children for new windows while the list names
    // phantoms, and only then: the events would pile up between searches.
    void WatchRoot(bool watch);

    DisplayConnection& display_;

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
