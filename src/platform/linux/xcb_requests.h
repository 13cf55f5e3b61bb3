// The requests that both window searches make of the X server, and how their
// replies are read: the window lists, a window's caption, the clients and
// their process ids.
#pragma once

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/window_order.h"
#include "platform/linux/xcb_handles.h"

namespace quellmark {

// More windows than any desktop lists, in 32-bit units of a property.
inline constexpr std::uint32_t kEveryWindow = 1u << 16;

// The bytes of a caption asked for at first; a longer caption is asked for
// in full when a search needs it.
inline constexpr std::uint32_t kCaptionBytes = 256;

template <typename Reply>
struct Answer {
    XcbReply<Reply> reply;
    XcbError error;
};

template <typename Reply, typename Cookie, typename Read>
Answer<Reply> Take(xcb_connection_t* connection, Cookie cookie, Read read) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<Reply> reply(read(connection, cookie, &error));
    return {std::move(reply), XcbError(error)};
}

inline Answer<xcb_get_property_reply_t> TakeProperty(xcb_connection_t* connection,
                                                     xcb_get_property_cookie_t cookie) {
    return Take<xcb_get_property_reply_t>(connection, cookie, xcb_get_property_reply);
}

// The windows a WINDOW property names, in its order; none if it is of
// another type or absent.
std::vector<XWindowId> WindowsOf(const xcb_get_property_reply_t* reply);
XWindowId FirstWindowOf(const xcb_get_property_reply_t* reply);

// A window's caption as far as it was read: _NET_WM_NAME where the window
// has it, of any type, else WM_NAME; text only if it is 8-bit.
struct WindowCaption {
    std::string text;
    bool complete = true;  // false: longer than the bytes asked for
    bool operator==(const WindowCaption&) const = default;
};
WindowCaption CaptionOf(const xcb_get_property_reply_t& netWmName,
                      const xcb_get_property_reply_t& wmName);

struct CaptionCookies {
    XWindowId window;
    xcb_get_property_cookie_t netWmName;
    xcb_get_property_cookie_t wmName;
};
// Asks for `bytes` of both caption properties of `window`.
CaptionCookies AskCaption(xcb_connection_t* connection, xcb_atom_t netWmName, XWindowId window,
                          std::uint32_t bytes);

// Every client of the server (client 0), or the one that owns the id, with
// its process id where the server knows it (a remote client has none).
xcb_res_query_client_ids_cookie_t AskClientIds(xcb_connection_t* connection, std::uint32_t client);
std::vector<ClientProcess> ReadClientIds(xcb_connection_t* connection,
                                         xcb_res_query_client_ids_cookie_t cookie);

}  // namespace quellmark
