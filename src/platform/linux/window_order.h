// The pure pieces of the game window search: how a caption is compared, in
// which order the top-level windows are tried, and which process the X
// server names as a window's client.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quellmark {

using XWindowId = std::uint32_t;

// A search's answer: the game's window and what the server said of its owner.
struct FoundWindow {
    XWindowId window = 0;         // 0: no window bears the caption
    std::uint32_t processId = 0;  // 0: the server named no local process
    // When the window was first seen, CLOCK_BOOTTIME nanoseconds: the process
    // that made it had started by then.
    std::uint64_t firstSeen = 0;
    // Of the window mirror: the same number while the mirror has seen the
    // window neither go nor change its caption or owner; 0 from a search
    // that keeps no such account.
    std::uint64_t serial = 0;
};

// The whole caption equal, ignoring letter case as FindWindowExA does. The
// games' captions are ASCII, so folding A-Z to a-z is all the case folding
// needed; every other byte must be equal as it is.
bool CaptionEquals(std::string_view windowName, std::string_view caption);

// The order in which the search tries the top-level windows, topmost first.
// Both lists come from the X server bottom to top (_NET_CLIENT_LIST_STACKING
// and QueryTree alike). First the window manager's clients from the top of
// its stacking order; then the root's other children from the top of the
// server's: where a manager runs these are its frames and the windows it does
// not manage (Wine makes its windows so when it may not let the manager
// control them), and without a manager they are all the top-level windows.
std::vector<XWindowId> SearchOrder(std::span<const XWindowId> managedBottomToTop,
                                   std::span<const XWindowId> rootChildrenBottomToTop);

// One client of the X server as its XRes client ids name it.
struct ClientProcess {
    std::uint32_t clientBase;  // the client's resource id base
    std::uint32_t processId;   // 0 where the server knows none (a remote client)
};

// Whether a client whose resource id base is window & ~resourceIdMask is
// connected, so that the window may exist.
bool HasClient(std::span<const ClientProcess> clients, XWindowId window,
               std::uint32_t resourceIdMask);

// The process of the client that created `window`: the one whose resource id
// base is window & ~resourceIdMask. 0 when the server named none.
std::uint32_t ProcessIdOfClient(std::span<const ClientProcess> clients, XWindowId window,
                                std::uint32_t resourceIdMask);

}  // namespace quellmark
