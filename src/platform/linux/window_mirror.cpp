#include "platform/linux/window_mirror.h"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/linux/process_memory.h"

namespace quellmark {
namespace {

// A window's captions and its end (StructureNotify reaches a client window
// inside a manager's frame too, where the root's events do not).
constexpr std::uint32_t kWindowEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The manager's properties, and every child made, ended, moved between
// parents or restacked.
constexpr std::uint32_t kRootEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

bool Contains(const std::vector<XWindowId>& windows, XWindowId window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

FoundWindow WindowMirror::Find(std::string_view caption) {
    if (display_.Get() == nullptr) {
        Forget();
        return {};
    }
    const std::uint64_t before = version_;
    display_.TakeEvents(DisplayConnection::Reading::Socket);
    // Windows are changing: the server may have more to tell than it has
    // sent yet (it holds back what a full socket cannot take). One round trip
    // brings in everything it did up to then, as a search afresh would see it.
    bool catchUp = version_ != before;
    if (caption.size() + 1 > captionBytes_) {
        // A caption read in part may be this one: read them longer.
        captionBytes_ = static_cast<std::uint32_t>(caption.size()) + 1;
        for (auto& [window, entry] : entries_) {
            if (entry.read && !entry.caption.complete) MarkDirty(window, entry);
        }
    }
    std::size_t listedAsksLeft = phantoms_.AsksAllowed();
    for (int i = 0;
         i < kMostRoundTrips && display_.Get() != nullptr && (catchUp || Stale(listedAsksLeft));
         ++i) {
        RoundTrip(listedAsksLeft);
        catchUp = false;
    }
    if (display_.Get() == nullptr) {
        Forget();
        return {};
    }
    return AnswerFor(caption);
}

FoundWindow WindowMirror::ProcessOf(XWindowId window) {
    xcb_connection_t* connection = display_.Get();
    if (window == 0 || connection == nullptr || !display_.HasClientIds()) return {};
    const auto known = entries_.find(window);
    if (known != entries_.end() && known->second.processId) {
        return {window, *known->second.processId, known->second.firstSeen, known->second.serial};
    }
    const std::vector<ClientProcess> clients =
        ReadClientIds(connection, AskClientIds(connection, window));
    if (display_.Get() == nullptr) return {};
    // The client was connected when the server answered, so its process had
    // started by now, if the mirror did not see the window before.
    return {window, ProcessIdOfClient(clients, window, display_.ResourceIdMask()),
            known != entries_.end() ? known->second.firstSeen : BootTimeNow(), 0};
}

std::uint64_t WindowMirror::SerialOf(XWindowId window) const {
    const auto known = entries_.find(window);
    return known != entries_.end() ? known->second.serial : 0;
}

void WindowMirror::Forget() {
    if (loaded_) {
        if (xcb_connection_t* connection = display_.Get()) {
            const std::uint32_t none = 0;
            xcb_change_window_attributes(connection, display_.Root(), XCB_CW_EVENT_MASK, &none);
            xcb_flush(connection);
        }
    }
    loaded_ = false;
    tree_.clear();
    treeReadAt_ = 0;
    treeDirty_ = false;
    check_ = checkSelf_ = 0;
    checkReadAt_ = checkSelfSince_ = checkSelfReadAt_ = 0;
    checkDirty_ = checkSelfDirty_ = false;
    stacking_.clear();
    listed_.clear();
    stackingReadAt_ = 0;
    stackingDirty_ = false;
    unasked_.clear();
    unaskedStale_ = false;
    phantoms_ = ListPhantoms();
    entries_.clear();
    dirty_.clear();
    captionBytes_ = kCaptionBytes;
    // The serials go on counting: a window found before and after is never
    // taken for the same sighting.
    Changed();
}

bool WindowMirror::ManagerMayRun() const {
    if (checkDirty_) return true;
    if (check_ == 0) return false;
    return checkSelfDirty_ || checkSelf_ == check_;
}

bool WindowMirror::ManagerRuns() const {
    return !checkDirty_ && check_ != 0 && !checkSelfDirty_ && checkSelf_ == check_;
}

bool WindowMirror::Candidate(const Entry& entry) const {
    return entry.inTree || (entry.inList && ManagerMayRun());
}

bool WindowMirror::Stale(std::size_t listedAsksLeft) {
    if (!loaded_ || treeDirty_ || checkDirty_ || stackingDirty_) return true;
    if (checkSelfDirty_ && check_ != 0) return true;
    if (unaskedStale_) RecomputeUnasked();
    if (!unasked_.empty() && listedAsksLeft > 0 && ManagerMayRun()) return true;
    return std::any_of(dirty_.begin(), dirty_.end(),
                       [this](XWindowId window) { return Candidate(entries_.at(window)); });
}

void WindowMirror::RecomputeUnasked() {
    // From the top, so that a search that may ask after a few asks after the
    // ones that come first.
    unasked_.clear();
    std::unordered_set<XWindowId> seen;
    for (auto listed = stacking_.rbegin(); listed != stacking_.rend(); ++listed) {
        const XWindowId window = *listed;
        if (window == 0 || entries_.contains(window) || !phantoms_.MayAsk(window) ||
            !seen.insert(window).second) {
            continue;
        }
        unasked_.push_back(window);
    }
    unaskedStale_ = false;
}

WindowMirror::Entry& WindowMirror::Fresh(XWindowId window, std::uint32_t since) {
    Entry& entry = entries_[window];
    entry = {};
    entry.since = since;
    entry.inTree = Contains(tree_, window);
    entry.inList = listed_.contains(window);
    entry.firstSeen = BootTimeNow();
    entry.serial = ++serials_;
    dirty_.insert(window);
    Changed();
    return entry;
}

void WindowMirror::Erase(XWindowId window) {
    const auto known = entries_.find(window);
    if (known == entries_.end()) return;
    if (known->second.inList) unaskedStale_ = true;
    entries_.erase(known);
    dirty_.erase(window);
    Changed();
}

void WindowMirror::MarkDirty(XWindowId window, Entry& entry) {
    entry.dirty = true;
    dirty_.insert(window);
    Changed();
}

void WindowMirror::TreeRemove(XWindowId window) {
    const auto at = std::find(tree_.begin(), tree_.end(), window);
    if (at == tree_.end()) return;
    tree_.erase(at);
    if (const auto known = entries_.find(window); known != entries_.end()) {
        known->second.inTree = false;
    }
    Changed();
}

void WindowMirror::TreeRaise(XWindowId window) {
    const auto at = std::find(tree_.begin(), tree_.end(), window);
    if (at != tree_.end() && at + 1 == tree_.end()) return;
    if (at != tree_.end()) tree_.erase(at);
    tree_.push_back(window);
    if (const auto known = entries_.find(window); known != entries_.end()) {
        known->second.inTree = true;
    }
    Changed();
}

void WindowMirror::TreeLower(XWindowId window) {
    const auto at = std::find(tree_.begin(), tree_.end(), window);
    if (at == tree_.end()) {
        treeDirty_ = true;
        return;
    }
    if (at == tree_.begin()) return;
    tree_.erase(at);
    tree_.insert(tree_.begin(), window);
    Changed();
}

void WindowMirror::TreeRestack(XWindowId window, XWindowId above) {
    const auto at = std::find(tree_.begin(), tree_.end(), window);
    if (at == tree_.end()) {
        // The server told of a child that the mirror does not hold.
        treeDirty_ = true;
        Changed();
        return;
    }
    // Most ConfigureNotify events tell of a window moved or resized where
    // it stands.
    if (above == XCB_NONE ? at == tree_.begin() : at != tree_.begin() && *(at - 1) == above) {
        return;
    }
    tree_.erase(at);
    if (above == XCB_NONE) {
        tree_.insert(tree_.begin(), window);
    } else if (const auto below = std::find(tree_.begin(), tree_.end(), above);
               below != tree_.end()) {
        tree_.insert(below + 1, window);
    } else {
        tree_.push_back(window);
        treeDirty_ = true;
    }
    Changed();
}

void WindowMirror::ReadTree(const std::vector<XWindowId>& children, std::uint32_t readAt) {
    for (const XWindowId window : tree_) {
        if (const auto known = entries_.find(window); known != entries_.end()) {
            known->second.inTree = false;
        }
    }
    tree_ = children;
    treeReadAt_ = readAt;
    treeDirty_ = false;
    for (const XWindowId window : tree_) {
        const auto known = entries_.find(window);
        if (known == entries_.end()) {
            Fresh(window, readAt);
        } else {
            known->second.inTree = true;
        }
    }
    Changed();
}

void WindowMirror::ReadList(std::vector<XWindowId> stacking, std::uint32_t readAt) {
    for (const XWindowId window : listed_) {
        if (const auto known = entries_.find(window); known != entries_.end()) {
            known->second.inList = false;
        }
    }
    stacking_ = std::move(stacking);
    listed_ = std::unordered_set<XWindowId>(stacking_.begin(), stacking_.end());
    stackingReadAt_ = readAt;
    stackingDirty_ = false;
    for (const XWindowId window : listed_) {
        if (const auto known = entries_.find(window); known != entries_.end()) {
            known->second.inList = true;
        }
    }
    phantoms_.KeepListed(stacking_);
    unaskedStale_ = true;
    Changed();
}

void WindowMirror::RoundTrip(std::size_t& listedAsksLeft) {
    xcb_connection_t* connection = display_.Get();
    const xcb_window_t root = display_.Root();
    const DisplayConnection::KnownAtoms& atoms = display_.Atoms();
    auto maskFor = [root](XWindowId window) {
        // One mask per client and window: the root's must keep its own events.
        return window == root ? kRootEvents : kWindowEvents;
    };
    ++roundTrips_;
    if (!loaded_) {
        // Before the questions, so that every change after their answers is
        // told.
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &kRootEvents);
        loaded_ = true;
        treeDirty_ = checkDirty_ = stackingDirty_ = true;
    }

    std::optional<xcb_query_tree_cookie_t> tree;
    if (treeDirty_) tree = xcb_query_tree(connection, root);
    std::optional<xcb_get_property_cookie_t> check;
    if (checkDirty_) {
        check = xcb_get_property(connection, 0, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0,
                                 1);
    }
    std::optional<xcb_get_property_cookie_t> stacking;
    if (stackingDirty_) {
        stacking = xcb_get_property(connection, 0, root, atoms.clientListStacking,
                                    XCB_ATOM_WINDOW, 0, kEveryWindow);
    }
    std::optional<xcb_get_property_cookie_t> checkSelf;
    const XWindowId selfOf = check_;
    if (checkSelfDirty_ && check_ != 0) {
        const std::uint32_t mask = maskFor(check_);
        checkSelfSince_ =
            xcb_change_window_attributes(connection, check_, XCB_CW_EVENT_MASK, &mask).sequence;
        checkSelf = xcb_get_property(connection, 0, check_, atoms.supportingWmCheck,
                                     XCB_ATOM_WINDOW, 0, 1);
        checkSelfReadAt_ = checkSelf->sequence;
    }

    // The listed ids not known yet, as many as may be asked after.
    std::size_t listedAsks = 0;
    if (unaskedStale_) RecomputeUnasked();
    if (ManagerMayRun()) {
        for (const XWindowId window : unasked_) {
            if (listedAsks == listedAsksLeft) break;
            Fresh(window, 0);
            ++listedAsks;
        }
        unasked_.erase(unasked_.begin(), unasked_.begin() + static_cast<long>(listedAsks));
        listedAsksLeft -= listedAsks;
    }
    std::vector<CaptionCookies> asked;
    // Those that no list but the manager's names, as the lists stood when
    // they were asked after: an id there that is no window is a phantom.
    std::unordered_set<XWindowId> onlyListed;
    bool processesUnknown = false;
    // Every window whose caption is unknown, not only those that count now:
    // a window that a manager has just framed is listed in a moment.
    for (const XWindowId window : std::vector<XWindowId>(dirty_.begin(), dirty_.end())) {
        Entry& entry = entries_.at(window);
        if (!entry.watched) {
            const std::uint32_t mask = maskFor(window);
            entry.since =
                xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask)
                    .sequence;
            entry.watched = true;
        }
        asked.push_back(AskCaption(connection, atoms.netWmName, window, captionBytes_));
        if (entry.inList && !entry.inTree) onlyListed.insert(window);
        entry.readAt = asked.back().netWmName.sequence;
        entry.dirty = false;
        dirty_.erase(window);
        processesUnknown = processesUnknown || !entry.processId;
    }
    std::optional<xcb_res_query_client_ids_cookie_t> clients;
    if (processesUnknown && display_.HasClientIds()) clients = AskClientIds(connection, 0);
    // With nothing else to ask, a request whose reply comes after every event
    // sent before it.
    std::optional<xcb_get_input_focus_cookie_t> mark;
    if (!tree && !check && !stacking && !checkSelf && asked.empty() && !clients) {
        mark = xcb_get_input_focus(connection);
    }

    if (tree) {
        const Answer reply =
            Take<xcb_query_tree_reply_t>(connection, *tree, xcb_query_tree_reply);
        if (reply.reply) {
            const xcb_window_t* children = xcb_query_tree_children(reply.reply.get());
            ReadTree({children, children + xcb_query_tree_children_length(reply.reply.get())},
                     tree->sequence);
        }
    }
    if (check) {
        const XWindowId named = FirstWindowOf(TakeProperty(connection, *check).reply.get());
        checkReadAt_ = check->sequence;
        checkDirty_ = false;
        if (named != check_) {
            check_ = named;
            checkSelf_ = 0;
            checkSelfDirty_ = named != 0;
        }
        Changed();
    }
    std::vector<XWindowId> phantoms;
    for (const CaptionCookies& cookies : asked) {
        const Answer net = TakeProperty(connection, cookies.netWmName);
        const Answer plain = TakeProperty(connection, cookies.wmName);
        const auto known = entries_.find(cookies.window);
        if (known == entries_.end()) continue;
        Entry& entry = known->second;
        if (!net.reply || !plain.reply) {
            // BadWindow: it ended after it was seen, or the manager's list
            // names an id that is no window.
            if (onlyListed.contains(cookies.window)) phantoms.push_back(cookies.window);
            Erase(cookies.window);
            continue;
        }
        WindowCaption caption = CaptionOf(*net.reply, *plain.reply);
        if (entry.read && caption != entry.caption) entry.serial = ++serials_;
        entry.caption = std::move(caption);
        entry.read = true;
        Changed();
    }
    // Before the list read with them drops the phantoms it no longer names.
    phantoms_.Answered(listedAsks, phantoms);
    if (stacking) {
        ReadList(WindowsOf(TakeProperty(connection, *stacking).reply.get()), stacking->sequence);
    }
    if (checkSelf) {
        // A manager that has gone leaves its properties on the root; its
        // check window, which names itself, goes with it.
        const XWindowId self = FirstWindowOf(TakeProperty(connection, *checkSelf).reply.get());
        if (selfOf == check_) {
            checkSelf_ = self;
            checkSelfDirty_ = false;
        }
        Changed();
    }
    if (clients) {
        // Of the windows that were there when the server was asked, each
        // client's process: a window seen later may be of a client that
        // connected later.
        std::unordered_map<std::uint32_t, std::uint32_t> processOf;
        for (const ClientProcess& client : ReadClientIds(connection, *clients)) {
            processOf[client.clientBase] = client.processId;
        }
        const std::uint32_t mask = display_.ResourceIdMask();
        for (auto& [window, entry] : entries_) {
            if (AtOrAfter(entry.since, clients->sequence)) continue;
            const auto client = processOf.find(window & ~mask);
            const std::uint32_t processId = client != processOf.end() ? client->second : 0;
            if (entry.processId && *entry.processId != processId) entry.serial = ++serials_;
            entry.processId = processId;
        }
        Changed();
    }
    if (mark) {
        Take<xcb_get_input_focus_reply_t>(connection, *mark, xcb_get_input_focus_reply);
    }
    display_.TakeEvents(DisplayConnection::Reading::Queued);
}

FoundWindow WindowMirror::AnswerFor(std::string_view caption) {
    if (answerVersion_ == version_ && answerCaption_ == caption) return answer_;
    auto matches = [&](XWindowId window) {
        const auto known = entries_.find(window);
        // A caption read in part is longer than the bytes read, which are
        // more than the caption sought has.
        return known != entries_.end() && known->second.read && known->second.caption.complete &&
               CaptionEquals(known->second.caption.text, caption);
    };
    const bool managed = ManagerRuns();
    XWindowId found = 0;
    if (managed) {
        const auto listed = std::find_if(stacking_.rbegin(), stacking_.rend(), matches);
        if (listed != stacking_.rend()) found = *listed;
    }
    if (found == 0) {
        const auto child = std::find_if(tree_.rbegin(), tree_.rend(), [&](XWindowId window) {
            return !(managed && listed_.contains(window)) && matches(window);
        });
        if (child != tree_.rend()) found = *child;
    }
    answer_ = {};
    if (found != 0) {
        const Entry& entry = entries_.at(found);
        answer_ = {found, entry.processId.value_or(0), entry.firstSeen, entry.serial};
    }
    answerVersion_ = version_;
    answerCaption_ = caption;
    return answer_;
}

void WindowMirror::TakeEvent(const xcb_generic_event_t& event) {
    if (!loaded_) return;
    const std::uint32_t number = event.full_sequence;
    const xcb_window_t root = display_.Root();
    const DisplayConnection::KnownAtoms& atoms = display_.Atoms();
    switch (event.response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (notify.parent != root) break;
            // A window made with a phantom's id may be listed rightly now.
            phantoms_.WindowMade(notify.window);
            unaskedStale_ = true;
            if (notify.window == check_ && AtOrAfter(number, checkSelfSince_)) {
                checkSelfDirty_ = true;
            }
            const auto known = entries_.find(notify.window);
            if (known == entries_.end() || AtOrAfter(number, known->second.since)) {
                Fresh(notify.window, number);
            }
            if (AtOrAfter(number, treeReadAt_)) TreeRaise(notify.window);
            Changed();
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            if (notify.event == root && AtOrAfter(number, treeReadAt_)) TreeRemove(notify.window);
            if (notify.window == check_ && AtOrAfter(number, checkSelfSince_)) {
                checkSelf_ = 0;
                checkSelfDirty_ = false;
                Changed();
            }
            const auto known = entries_.find(notify.window);
            if (known != entries_.end() && AtOrAfter(number, known->second.since)) {
                // Still listed for a moment, maybe for good: no window.
                if (known->second.inList && !known->second.inTree) {
                    const XWindowId phantom = notify.window;
                    phantoms_.Answered(0, std::span(&phantom, 1));
                }
                Erase(notify.window);
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            // The window's own copy tells the same as the root's.
            if (notify.event != root) break;
            if (notify.parent == root && !entries_.contains(notify.window)) {
                Fresh(notify.window, number);
            }
            if (!AtOrAfter(number, treeReadAt_)) break;
            if (notify.parent == root) {
                TreeRaise(notify.window);
            } else {
                TreeRemove(notify.window);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (notify.event == root && AtOrAfter(number, treeReadAt_)) {
                TreeRestack(notify.window, notify.above_sibling);
            }
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
            if (notify.event != root || !AtOrAfter(number, treeReadAt_)) break;
            if (notify.place == XCB_PLACE_ON_TOP) {
                TreeRaise(notify.window);
            } else {
                TreeLower(notify.window);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == root && notify.atom == atoms.supportingWmCheck &&
                AtOrAfter(number, checkReadAt_)) {
                checkDirty_ = true;
                Changed();
            }
            if (notify.window == root && notify.atom == atoms.clientListStacking &&
                AtOrAfter(number, stackingReadAt_)) {
                stackingDirty_ = true;
                Changed();
            }
            if (notify.window == check_ && notify.atom == atoms.supportingWmCheck &&
                AtOrAfter(number, checkSelfReadAt_)) {
                checkSelfDirty_ = true;
                Changed();
            }
            if (notify.atom == atoms.netWmName || notify.atom == XCB_ATOM_WM_NAME) {
                const auto known = entries_.find(notify.window);
                if (known != entries_.end() && known->second.read &&
                    AtOrAfter(number, known->second.readAt)) {
                    MarkDirty(notify.window, known->second);
                }
            }
            break;
        }
        default:
            // Errors of an event selection or a read on a window that has
            // just gone (its reply says so too), maps, unmaps and the rest.
            break;
    }
}

}  // namespace quellmark
