// The platform's one connection to the X server: made at its start and never
// again, what the server told of itself then, and the one place where the
// server's events come in.
//
// A server that went away and a process that answers in its place must not
// get the user's credentials, nor name a window and a process of its
// choosing; so once the connection breaks, nothing is asked of any server
// for the rest of the run.
//
// Every event the server sends on the connection is taken by TakeEvents and
// handed, in the order the server sent them, to each listener: the window
// search in use, and whatever else joins (events of other kinds come in the
// same stream, so they come in at the same place).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/xcb_handles.h"

namespace quellmark {

// Whether an event or reply numbered `later` (the sequence number of the last
// request the server had taken when it sent it) comes at or after `request`,
// within the 32 bits that XCB keeps of the count.
inline bool AtOrAfter(std::uint32_t later, std::uint32_t request) {
    return static_cast<std::int32_t>(later - request) >= 0;
}

class DisplayConnection {
public:
    // Connects to `displayName` (empty: $DISPLAY) now.
    explicit DisplayConnection(std::string_view displayName = {});
    // Over a connection the caller made.
    explicit DisplayConnection(XcbConnection connection);

    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The connection while it works; null once it broke, or if it was never
    // made. The first call that finds it broken lets it go.
    xcb_connection_t* Get();
    // It worked and broke.
    bool Lost() const { return lost_; }
    // What a toolkit's loop watches for the server's events; -1 without one.
    int Descriptor() const;

    // Of the connection's screen and server.
    xcb_window_t Root() const { return root_; }
    std::uint32_t ResourceIdMask() const { return resourceIdMask_; }
    bool HasClientIds() const { return hasClientIds_; }  // XRes 1.2 or later
    struct KnownAtoms {
        xcb_atom_t clientListStacking = 0;
        xcb_atom_t supportingWmCheck = 0;
        xcb_atom_t netWmName = 0;
    };
    const KnownAtoms& Atoms() const { return atoms_; }

    class Listener {
    public:
        virtual void TakeEvent(const xcb_generic_event_t& event) = 0;

    protected:
        ~Listener() = default;
    };
    void Listen(Listener& listener);
    void StopListening(Listener& listener);

    enum class Reading {
        // What the socket holds too, read without waiting: everything the
        // server has sent by now.
        Socket,
        // Only what XCB has read already, while waiting for replies: every
        // event that came before the replies taken.
        Queued,
    };
    // Hands every event there is to the listeners; returns how many.
    std::size_t TakeEvents(Reading reading);
    // Events taken since the connection was made.
    std::uint64_t EventsTaken() const { return eventsTaken_; }

private:
    bool Prepare(int screenNumber);
    void Drop(bool lost);

    XcbConnection connection_;
    bool lost_ = false;
    xcb_window_t root_ = 0;
    std::uint32_t resourceIdMask_ = 0;
    bool hasClientIds_ = false;
    KnownAtoms atoms_;
    std::vector<Listener*> listeners_;
    std::uint64_t eventsTaken_ = 0;
};

}  // namespace quellmark
