/*
 * Owns one XCB connection from its making to its loss. Both constructors run Prepare, which
 * gathers the root window, the atoms and the XRes version, and let the connection go if that
 * fails. Afterwards Get tests it on each call and frees it at the first error; nothing here
 * connects again. TakeEvents drains the events and gives each to the listeners in the order they
 * registered.
 */
#include "platform/linux/display_connection.h"

#include <sys/socket.h>
#include <xcb/res.h>

#include <cerrno>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace quellmark {
namespace {

// Whether the socket holds bytes, or its end, without taking them: a search
// looks at every transfer, and this costs half of XCB's own read, which
// would find nothing.
bool SocketHasNews(int socket) {
    char byte;
    // A result of 0 means the server closed its end. That and real errors count as news, so that
    // XCB's own read meets the failure and marks the connection broken.
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 ||
           (errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

DisplayConnection::DisplayConnection(std::string_view displayName) {
    const std::string name(displayName);
    int screenNumber = 0;
    // Null makes XCB use $DISPLAY. A failed connect still returns an object, so the error has to
    // be asked for; a display of ":0.1" sets screenNumber to 1.
    connection_.reset(xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get()) != 0 || !Prepare(screenNumber)) Drop(false);
}

DisplayConnection::DisplayConnection(XcbConnection connection)
    : connection_(std::move(connection)) {
    // A connection made by the caller brings no screen number, so the first screen is used.
    if (!connection_ || xcb_connection_has_error(connection_.get()) != 0 || !Prepare(0)) {
        Drop(false);
    }
}

// `lost` is false while the connection is being set up, so Lost() tells a connection that broke
// from one that never worked.
void DisplayConnection::Drop(bool lost) {
    if (connection_ && lost) lost_ = true;
    connection_.reset();
}

xcb_connection_t* DisplayConnection::Get() {
    if (!connection_) return nullptr;
    if (xcb_connection_has_error(connection_.get()) == 0) return connection_.get();
    Drop(true);
    return nullptr;
}

int DisplayConnection::Descriptor() const {
    return connection_ ? xcb_get_file_descriptor(connection_.get()) : -1;
}

bool DisplayConnection::Prepare(int screenNumber) {
    xcb_connection_t* connection = connection_.get();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    // A number past the last screen ends the loop with rem at 0, which is refused below.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem == 0) return false;
    root_ = screen.data->root;
    resourceIdMask_ = setup->resource_id_mask;

    // One round trip for the atoms and the extension, one for its version.
    xcb_prefetch_extension_data(connection, &xcb_res_id);
    const std::string_view names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK",
                                      "_NET_WM_NAME"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].size()),
                                     names[i].data());
    }
    xcb_atom_t atoms[std::size(names)] = {};
    bool answered = true;
    // The loop goes on after a failure so that every cookie's reply or error is collected and
    // freed.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        xcb_generic_error_t* error = nullptr;
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], &error));
        const XcbError owned(error);
        if (!reply) answered = false;
        if (reply) atoms[i] = reply->atom;
    }
    if (!answered) return false;
    // The order must match both names[] and the fields of KnownAtoms.
    atoms_ = {atoms[0], atoms[1], atoms[2]};

    // Owned by the connection, not freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    // A server without XRes is no failure: the flag stays false and Prepare goes on.
    hasClientIds_ = false;
    if (extension != nullptr && extension->present) {
        xcb_generic_error_t* error = nullptr;
        const XcbReply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(
            connection, xcb_res_query_version(connection, 1, 2), &error));
        const XcbError owned(error);
        // QueryClientIds came with XRes 1.2.
        hasClientIds_ = version && (version->server_major > 1 || (version->server_major == 1 &&
                                                                  version->server_minor >= 2));
    }
    // A break during the version query also leaves `version` null, just like a refusal by the
    // server; this test tells the two apart.
    return xcb_connection_has_error(connection) == 0;
}

// Listeners are told apart by address, and a second registration changes nothing. Only the pointer
// is kept, so a listener must call StopListening before it is destroyed.
void DisplayConnection::Listen(Listener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
        listeners_.push_back(&listener);
    }
}

// Neither this nor Listen may be called from inside TakeEvent, because TakeEvents is then
// iterating over listeners_.
void DisplayConnection::StopListening(Listener& listener) {
    std::erase(listeners_, &listener);
}

std::size_t DisplayConnection::TakeEvents(Reading reading) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) return 0;
    std::size_t taken = 0;
    auto take = [&](xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        // The handle frees the event after each turn, so a listener must copy what it wants to
        // keep.
        while (const XcbReply<xcb_generic_event_t> event{next(connection)}) {
            ++taken;
            for (Listener* listener : listeners_) listener->TakeEvent(*event);
        }
    };
    // Events XCB has already queued are older than those still in the socket, so they go first.
    take(xcb_poll_for_queued_event);
    if (reading == Reading::Socket && SocketHasNews(xcb_get_file_descriptor(connection))) {
        take(xcb_poll_for_event);
    }
    eventsTaken_ += taken;
    // A read that found the connection broken ends it here, for every user.
    Get();
    return taken;
}

}  // namespace quellmark
