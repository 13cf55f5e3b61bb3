// Owners of what XCB hands out: the connection, replies and errors (both
// malloc'd by XCB and released with free).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quellmark {

struct XcbDisconnect {
    // xcb_connect returns a connection object in an error state rather than
    // null when it fails; that object must be disconnected too.
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct XcbFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;
using XcbError = XcbReply<xcb_generic_error_t>;

}  // namespace quellmark
