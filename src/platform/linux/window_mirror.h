// The game window search answered from a mirror of what the X server holds
// for it: the root's children in their stacking order (a window manager's
// frames, or the top-level windows themselves), the manager's check window
// and its _NET_CLIENT_LIST_STACKING, every such window's caption, and the
// process of each window's client as XRes names it.
//
// The server tells of every change as an event: SubstructureNotify on the
// root (windows made, ended, reparented, restacked), PropertyNotify on the
// root (the manager's two properties) and on each window (its captions) and
// StructureNotify on each (its end, also inside a frame). A search first
// takes every event the server has sent by then, reading the socket without
// waiting; while nothing changed, that is all, and the answer is the one
// kept (no request, no round trip). What an event makes unknown (a new
// window's caption and process, a changed caption or list) is asked for in
// one go, and the answer waits for the replies: one round trip, two when a
// changed list names windows not known yet.
//
// Every event and reply carries the number of the last request the server
// had taken when it sent it, so each piece of the mirror knows which events
// come after the reply it was read from: an event the reply already showed
// is not applied twice, and one the reply could not show is. So after the
// replies are in, the mirror holds what a search from nothing would have
// found from what the server had sent by then: the same window, the same
// process. A client that changes windows without pause cannot hold a search
// up: after a few round trips it answers from what it knows, each window as
// its latest reply showed it.
//
// Bounded work per change: a manager's list is read again only when it
// changes, the ids in it that are no windows are asked after as ListPhantoms
// allows, and the answer is worked out again only after a change.
#pragma once

#include <cstdint>
#include <optional>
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

class WindowMirror final : public DisplayConnection::Listener {
public:
    // Round trips a search makes at most before it answers from what it knows.
    static constexpr int kMostRoundTrips = 4;

    explicit WindowMirror(DisplayConnection& display) : display_(display) {}

    // The questions: the first window from the top whose whole caption is
    // `caption` (ignoring letter case), with its process; and the process of
    // any window, from the mirror where it knows the window, else asked of
    // the server on its own.
    FoundWindow Find(std::string_view caption);
    FoundWindow ProcessOf(XWindowId window);
    // The serial under which the window stands in the mirror now (see
    // FoundWindow); 0 once it has gone, or if it is not mirrored.
    std::uint64_t SerialOf(XWindowId window) const;

    // What feeds it: the server's events, from DisplayConnection.
    void TakeEvent(const xcb_generic_event_t& event) override;

    // Forgets everything, so that the next search starts from nothing; and
    // stops the root's events, which nobody takes meanwhile.
    void Forget();

    // Of the connection's life: the round trips made for changes, for the
    // tests and the benchmark.
    std::uint64_t RoundTrips() const { return roundTrips_; }

private:
    struct Entry {
        // Events of this window numbered from here on tell of it; earlier
        // ones were already shown by the reply it was read from.
        std::uint32_t since = 0;
        std::uint32_t readAt = 0;  // the request that read its caption
        bool watched = false;      // its events are asked for, from `since`
        bool read = false;         // its caption is known
        bool dirty = true;         // its caption is to be read (again)
        bool inTree = false;       // a child of the root
        bool inList = false;       // named by the manager's list
        WindowCaption caption;
        std::uint64_t firstSeen = 0;
        std::uint64_t serial = 0;
        std::optional<std::uint32_t> processId;  // once the server named the clients
    };

    // Whether anything the answer may depend on is unknown, or listed ids
    // that may still be asked after are.
    bool Stale(std::size_t listedAsksLeft);
    // One round trip: every request for what is unknown, sent in one go, and
    // the replies and the events that came with them taken in.
    void RoundTrip(std::size_t& listedAsksLeft);
    // Worked out again only after a change.
    FoundWindow AnswerFor(std::string_view caption);

    // A window seen for the first time, or made anew with an id seen before.
    Entry& Fresh(XWindowId window, std::uint32_t since);
    void Erase(XWindowId window);
    void RecomputeUnasked();
    void MarkDirty(XWindowId window, Entry& entry);
    bool Candidate(const Entry& entry) const;
    bool ManagerMayRun() const;
    bool ManagerRuns() const;

    // The root's children, bottom to top, as the events move them.
    void TreeRemove(XWindowId window);
    void TreeRaise(XWindowId window);
    void TreeRestack(XWindowId window, XWindowId above);
    void TreeLower(XWindowId window);
    void ReadTree(const std::vector<XWindowId>& children, std::uint32_t readAt);
    void ReadList(std::vector<XWindowId> stacking, std::uint32_t readAt);
    void Changed() { ++version_; }

    DisplayConnection& display_;
    bool loaded_ = false;  // the root is watched and was read once

    std::vector<XWindowId> tree_;
    std::uint32_t treeReadAt_ = 0;
    bool treeDirty_ = false;  // an event made no sense: read it again

    XWindowId check_ = 0;  // the root's _NET_SUPPORTING_WM_CHECK
    std::uint32_t checkReadAt_ = 0;
    bool checkDirty_ = false;
    XWindowId checkSelf_ = 0;  // the check window's own, 0 once it has gone
    std::uint32_t checkSelfSince_ = 0;
    std::uint32_t checkSelfReadAt_ = 0;
    bool checkSelfDirty_ = false;

    std::vector<XWindowId> stacking_;  // the manager's list, bottom to top
    std::unordered_set<XWindowId> listed_;
    std::uint32_t stackingReadAt_ = 0;
    bool stackingDirty_ = false;
    // Listed ids that are neither known windows nor phantoms, to be asked after.
    std::vector<XWindowId> unasked_;
    bool unaskedStale_ = false;
    ListPhantoms phantoms_;

    std::unordered_map<XWindowId, Entry> entries_;
    std::unordered_set<XWindowId> dirty_;
    std::uint32_t captionBytes_ = kCaptionBytes;

    std::uint64_t serials_ = 0;
    std::uint64_t version_ = 1;  // of everything the answer is worked out from
    std::uint64_t answerVersion_ = 0;
    std::string answerCaption_;
    FoundWindow answer_;
    std::uint64_t roundTrips_ = 0;
};

}  // namespace quellmark
