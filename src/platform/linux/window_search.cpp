#include "platform/linux/window_search.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/linux/process_memory.h"
#include "platform/linux/xcb_requests.h"

namespace quellmark {

void GameWindowSearch::Forget() {
    managerCheck_ = 0;
    captions_.clear();
    changed_.clear();
    phantoms_ = ListPhantoms();
    rootWatched_ = false;
}

void GameWindowSearch::WatchRoot(bool watch) {
    // Sent with the next requests: a search that ends needs no answer to it.
    const std::uint32_t mask = watch ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0;
    xcb_change_window_attributes(display_.Get(), display_.Root(), XCB_CW_EVENT_MASK, &mask);
    rootWatched_ = watch;
}

void GameWindowSearch::TakeEvent(const xcb_generic_event_t& event) {
    const DisplayConnection::KnownAtoms& atoms = display_.Atoms();
    switch (event.response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.atom == atoms.netWmName || notify.atom == XCB_ATOM_WM_NAME) {
                changed_.insert(notify.window);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            // Its id may come back as another window's.
            const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            captions_.erase(notify.window);
            changed_.erase(notify.window);
            break;
        }
        case XCB_CREATE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            phantoms_.WindowMade(notify.window);
            break;
        }
        default:
            // Errors of the event selection on a window that has just
            // gone, and the window's other news: nothing to do.
            break;
    }
}

FoundWindow GameWindowSearch::Find(std::string_view caption) {
    xcb_connection_t* connection = display_.Get();
    if (connection == nullptr) {
        Forget();
        return {};
    }
    const xcb_window_t root = display_.Root();
    const std::uint32_t resourceIdMask = display_.ResourceIdMask();
    const DisplayConnection::KnownAtoms& atoms = display_.Atoms();
    auto askManagerCheck = [&](XWindowId window) {
        return xcb_get_property(connection, 0, window, atoms.supportingWmCheck, XCB_ATOM_WINDOW,
                                0, 1);
    };

    // First round trip: the lists and the clients' process ids.
    const xcb_get_property_cookie_t rootCheck = askManagerCheck(root);
    const XWindowId previousCheck = managerCheck_;
    const xcb_get_property_cookie_t previousManager =
        previousCheck != 0 ? askManagerCheck(previousCheck) : xcb_get_property_cookie_t{};
    const xcb_get_property_cookie_t stackingCookie = xcb_get_property(
        connection, 0, root, atoms.clientListStacking, XCB_ATOM_WINDOW, 0, kEveryWindow);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, root);
    std::optional<xcb_res_query_client_ids_cookie_t> clientIdsCookie;
    if (display_.HasClientIds()) clientIdsCookie = AskClientIds(connection, 0);

    const XWindowId check = FirstWindowOf(TakeProperty(connection, rootCheck).reply.get());
    // A manager that has gone leaves its properties on the root; its check
    // window, which names itself, goes with it.
    std::optional<bool> managerRuns;
    if (check == 0) managerRuns = false;
    if (previousCheck != 0) {
        const XWindowId self = FirstWindowOf(TakeProperty(connection, previousManager).reply.get());
        if (check == previousCheck) managerRuns = self == check;
    }
    const std::vector<XWindowId> stacking =
        WindowsOf(TakeProperty(connection, stackingCookie).reply.get());
    std::vector<XWindowId> children;
    {
        const Answer tree =
            Take<xcb_query_tree_reply_t>(connection, treeCookie, xcb_query_tree_reply);
        if (tree.reply) {
            const xcb_window_t* list = xcb_query_tree_children(tree.reply.get());
            children.assign(list, list + xcb_query_tree_children_length(tree.reply.get()));
        }
    }
    const std::vector<ClientProcess> clients = clientIdsCookie
                                                   ? ReadClientIds(connection, *clientIdsCookie)
                                                   : std::vector<ClientProcess>{};
    display_.TakeEvents(DisplayConnection::Reading::Queued);
    // Every window listed existed when the server answered, so the process
    // that made it had started by now.
    const std::uint64_t seen = BootTimeNow();
    std::vector<XWindowId> sortedChildren = children;
    std::sort(sortedChildren.begin(), sortedChildren.end());
    // A window only the manager's list names: a root child is one for sure.
    auto onlyListed = [&](XWindowId window) {
        return !std::binary_search(sortedChildren.begin(), sortedChildren.end(), window);
    };

    // Until it is known whether a manager runs, both lists are candidates.
    std::vector<XWindowId> order =
        SearchOrder(managerRuns.value_or(true) ? stacking : std::vector<XWindowId>{}, children);
    auto needsCaption = [&](XWindowId window) {
        const auto known = captions_.find(window);
        return known == captions_.end() || changed_.contains(window) ||
               (!known->second.caption.complete &&
                known->second.caption.text.size() <= caption.size());
    };
    // A window manager's list may go on naming a window that is gone, even
    // for good; if no client of the server owns its id any more, it is not
    // asked after again and again.
    auto mayExist = [&](XWindowId window) {
        return !clientIdsCookie || HasClient(clients, window, resourceIdMask);
    };
    std::vector<XWindowId> unknown;
    std::size_t listedAsks = 0;
    const std::size_t listedAsksAllowed = phantoms_.AsksAllowed();
    for (const XWindowId window : order) {
        if (!needsCaption(window) || !mayExist(window)) continue;
        if (onlyListed(window)) {
            if (!phantoms_.MayAsk(window) || listedAsks == listedAsksAllowed) continue;
            ++listedAsks;
        }
        unknown.push_back(window);
    }
    if (!unknown.empty() || !managerRuns) {
        // Second round trip: the captions not known, and whether a new
        // manager runs. The events are asked for before the captions, so
        // every change after the reading is told.
        const xcb_get_property_cookie_t managerCookie =
            !managerRuns ? askManagerCheck(check) : xcb_get_property_cookie_t{};
        const std::uint32_t bytes =
            std::max<std::uint32_t>(kCaptionBytes, static_cast<std::uint32_t>(caption.size()) + 1);
        const std::uint32_t watched =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Before the questions, so that a window made with a phantom's id
        // after its answer is told.
        if (listedAsks > 0 && !rootWatched_) WatchRoot(true);
        std::vector<CaptionCookies> asked;
        asked.reserve(unknown.size());
        for (const XWindowId window : unknown) {
            xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &watched);
            asked.push_back(AskCaption(connection, atoms.netWmName, window, bytes));
            changed_.erase(window);
        }
        if (!managerRuns) {
            const XWindowId self =
                FirstWindowOf(TakeProperty(connection, managerCookie).reply.get());
            managerRuns = self == check;
        }
        std::vector<XWindowId> phantoms;
        for (const CaptionCookies& cookies : asked) {
            const Answer net = TakeProperty(connection, cookies.netWmName);
            const Answer plain = TakeProperty(connection, cookies.wmName);
            if (!net.reply || !plain.reply) {
                // BadWindow: it ended after the lists were read, or the
                // manager's list names an id that is no window. Its caption
                // is not kept, as another window may take the id.
                captions_.erase(cookies.window);
                if (onlyListed(cookies.window)) phantoms.push_back(cookies.window);
                continue;
            }
            const auto [entry, added] = captions_.try_emplace(cookies.window);
            Caption& known = entry->second;
            const std::uint64_t firstSeen = added ? seen : known.firstSeen;
            known = {CaptionOf(*net.reply, *plain.reply), 0, firstSeen};
        }
        phantoms_.Answered(listedAsks, phantoms);
        display_.TakeEvents(DisplayConnection::Reading::Queued);
        order = SearchOrder(*managerRuns ? stacking : std::vector<XWindowId>{}, children);
    }
    if (display_.Get() == nullptr) {
        Forget();
        return {};
    }
    managerCheck_ = check;
    phantoms_.KeepListed(stacking);
    if (rootWatched_ && phantoms_.Empty()) WatchRoot(false);

    // Keep only the windows listed now; one that comes back is read anew.
    const std::uint64_t search = ++searches_;
    FoundWindow found;
    for (const XWindowId window : order) {
        const auto known = captions_.find(window);
        if (known == captions_.end()) continue;
        known->second.listedIn = search;
        // A caption read in part is longer than the bytes read, which are
        // more than the caption sought has.
        if (found.window == 0 && known->second.caption.complete &&
            CaptionEquals(known->second.caption.text, caption)) {
            found = {window, ProcessIdOfClient(clients, window, resourceIdMask),
                     known->second.firstSeen};
        }
    }
    std::erase_if(captions_,
                  [search](const auto& entry) { return entry.second.listedIn != search; });
    std::erase_if(changed_, [&](XWindowId window) { return !captions_.contains(window); });
    return found;
}

FoundWindow GameWindowSearch::ProcessOf(XWindowId window) {
    xcb_connection_t* connection = display_.Get();
    if (window == 0 || connection == nullptr || !display_.HasClientIds()) return {};
    const std::vector<ClientProcess> clients =
        ReadClientIds(connection, AskClientIds(connection, window));
    if (display_.Get() == nullptr) return {};
    // The client was connected when the server answered, so its process had
    // started by now, if no search saw the window before.
    const auto known = captions_.find(window);
    return {window, ProcessIdOfClient(clients, window, display_.ResourceIdMask()),
            known != captions_.end() ? known->second.firstSeen : BootTimeNow()};
}

}  // namespace quellmark
