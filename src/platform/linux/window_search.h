// Finds the game's top-level window by its caption over XCB, and asks the X
// server which process created it.
//
// A round trip to the server costs far more than everything else in a
// transfer cycle, so a search never waits once per window. It sends in one
// go the requests for the window lists and, for every window of the previous
// search, the requests for its captions together with one XRes request for
// the clients' process ids. When the lists come back as they were, those
// answers are the current ones (the server answers in order, so they were
// read after the lists): one round trip. When the lists changed, a second
// round trip asks for the captions of the windows that are new. Either way
// the outcome is the one a search from nothing would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/window_order.h"
#include "platform/linux/xcb_handles.h"

namespace quellmark {

class GameWindowSearch {
public:
    // Connects to `displayName` (empty: $DISPLAY) at the first search, and
    // again at a later one once the connection has broken.
    explicit GameWindowSearch(std::string displayName = {});
    // Over a connection the caller made; it is not remade if it breaks.
    explicit GameWindowSearch(XcbConnection connection);

    struct Found {
        XWindowId window = 0;        // 0: no window bears the caption
        std::uint32_t processId = 0;  // 0: the server named no local process
    };
    Found Find(std::string_view caption);

    // The process of any window's client, asked of the server on its own.
    std::uint32_t ProcessIdOf(XWindowId window);

private:
    // What the server said about the top-level windows.
    struct Listing {
        XWindowId managerCheck = 0;         // _NET_SUPPORTING_WM_CHECK on the root
        bool managerRuns = false;           // that window exists and names itself
        std::vector<XWindowId> managed;     // _NET_CLIENT_LIST_STACKING, while it runs
        std::vector<XWindowId> children;    // QueryTree of the root
        bool operator==(const Listing&) const = default;
    };

    bool Connected();
    bool Prepare(int screenNumber);
    void Disconnect();

    XcbConnection connection_;
    std::string displayName_;
    bool mayReconnect_ = true;

    // Of the current connection.
    xcb_window_t root_ = 0;
    std::uint32_t resourceIdMask_ = 0;
    bool hasClientIds_ = false;  // XRes 1.2 or later
    xcb_atom_t clientListStacking_ = 0;
    xcb_atom_t supportingWmCheck_ = 0;
    xcb_atom_t netWmName_ = 0;

    // The previous search's lists and the order they gave.
    Listing previous_;
    std::vector<XWindowId> previousOrder_;

};

}  // namespace quellmark
