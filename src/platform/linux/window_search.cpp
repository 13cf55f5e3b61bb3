#include "platform/linux/window_search.h"

#include <xcb/res.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/linux/process_memory.h"

namespace quellmark {
namespace {

// More windows than any desktop lists, in 32-bit units of a property.
constexpr std::uint32_t kEveryWindow = 1u << 16;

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

Answer<xcb_get_property_reply_t> TakeProperty(xcb_connection_t* connection,
                                              xcb_get_property_cookie_t cookie) {
    return Take<xcb_get_property_reply_t>(connection, cookie, xcb_get_property_reply);
}

std::vector<XWindowId> WindowsOf(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<XWindowId>(windows, windows + count);
}

XWindowId FirstWindowOf(const xcb_get_property_reply_t* reply) {
    const std::vector<XWindowId> windows = WindowsOf(reply);
    return windows.empty() ? 0 : windows.front();
}

// The bytes of a caption asked for at first; a longer caption is asked for
// in full when a search needs it.
constexpr std::uint32_t kCaptionBytes = 256;

struct CaptionCookies {
    XWindowId window;
    xcb_get_property_cookie_t netWmName;
    xcb_get_property_cookie_t wmName;
};

// Every client of the server, with its process id where the server knows it
// (a remote client has none): both kinds of value, merged by client.
std::vector<ClientProcess> ReadClientIds(xcb_connection_t* connection,
                                         xcb_res_query_client_ids_cookie_t cookie) {
    const Answer answer =
        Take<xcb_res_query_client_ids_reply_t>(connection, cookie, xcb_res_query_client_ids_reply);
    std::vector<ClientProcess> clients;
    if (!answer.reply) return clients;
    std::unordered_map<std::uint32_t, std::size_t> indexOf;
    for (xcb_res_client_id_value_iterator_t value =
             xcb_res_query_client_ids_ids_iterator(answer.reply.get());
         value.rem > 0; xcb_res_client_id_value_next(&value)) {
        const std::uint32_t base = value.data->spec.client;
        const auto [at, added] = indexOf.try_emplace(base, clients.size());
        if (added) clients.push_back({base, 0});
        if ((value.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(value.data) >= 1) {
            clients[at->second].processId = xcb_res_client_id_value_value(value.data)[0];
        }
    }
    return clients;
}

xcb_res_query_client_ids_cookie_t AskClientIds(xcb_connection_t* connection, std::uint32_t client) {
    const xcb_res_client_id_spec_t wanted{
        client, XCB_RES_CLIENT_ID_MASK_CLIENT_XID | XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &wanted);
}

}  // namespace

GameWindowSearch::GameWindowSearch(std::string_view displayName) {
    const std::string name(displayName);
    int screenNumber = 0;
    connection_.reset(xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get()) != 0 || !Prepare(screenNumber)) {
        Disconnect(false);
    }
}

GameWindowSearch::GameWindowSearch(XcbConnection connection) : connection_(std::move(connection)) {
    if (!connection_ || xcb_connection_has_error(connection_.get()) != 0 || !Prepare(0)) {
        Disconnect(false);
    }
}

void GameWindowSearch::Disconnect(bool lost) {
    if (connection_ && lost) lost_ = true;
    connection_.reset();
    managerCheck_ = 0;
    captions_.clear();
    changed_.clear();
    phantoms_ = ListPhantoms();
    rootWatched_ = false;
}

bool GameWindowSearch::Connected() {
    if (!connection_) return false;
    if (xcb_connection_has_error(connection_.get()) == 0) return true;
    Disconnect(true);
    return false;
}

void GameWindowSearch::WatchRoot(bool watch) {
    // Sent with the next requests: a search that ends needs no answer to it.
    const std::uint32_t mask = watch ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0;
    xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
    rootWatched_ = watch;
}

bool GameWindowSearch::Prepare(int screenNumber) {
    xcb_connection_t* connection = connection_.get();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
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
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const Answer answer =
            Take<xcb_intern_atom_reply_t>(connection, cookies[i], xcb_intern_atom_reply);
        if (!answer.reply) return false;
        atoms[i] = answer.reply->atom;
    }
    clientListStacking_ = atoms[0];
    supportingWmCheck_ = atoms[1];
    netWmName_ = atoms[2];

    // Owned by the connection, not freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    hasClientIds_ = false;
    if (extension != nullptr && extension->present) {
        const Answer version = Take<xcb_res_query_version_reply_t>(
            connection, xcb_res_query_version(connection, 1, 2), xcb_res_query_version_reply);
        // QueryClientIds came with XRes 1.2.
        hasClientIds_ = version.reply && (version.reply->server_major > 1 ||
                                          (version.reply->server_major == 1 &&
                                           version.reply->server_minor >= 2));
    }
    return xcb_connection_has_error(connection) == 0;
}

void GameWindowSearch::TakeEvents() {
    // Only what has been read already: everything the server sent before the
    // replies just taken.
    while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(connection_.get())) {
        const XcbReply<xcb_generic_event_t> event(raw);
        switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
                if (notify->atom == netWmName_ || notify->atom == XCB_ATOM_WM_NAME) {
                    changed_.insert(notify->window);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                // Its id may come back as another window's.
                const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(raw);
                captions_.erase(notify->window);
                changed_.erase(notify->window);
                break;
            }
            case XCB_CREATE_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_create_notify_event_t*>(raw);
                phantoms_.WindowMade(notify->window);
                break;
            }
            default:
                // Errors of the event selection on a window that has just
                // gone, and the window's other news: nothing to do.
                break;
        }
    }
}

GameWindowSearch::Found GameWindowSearch::Find(std::string_view caption) {
    if (!Connected()) return {};
    xcb_connection_t* connection = connection_.get();
    auto askManagerCheck = [&](XWindowId window) {
        return xcb_get_property(connection, 0, window, supportingWmCheck_, XCB_ATOM_WINDOW, 0, 1);
    };

    // First round trip: the lists and the clients' process ids.
    const xcb_get_property_cookie_t rootCheck = askManagerCheck(root_);
    const XWindowId previousCheck = managerCheck_;
    const xcb_get_property_cookie_t previousManager =
        previousCheck != 0 ? askManagerCheck(previousCheck) : xcb_get_property_cookie_t{};
    const xcb_get_property_cookie_t stackingCookie = xcb_get_property(
        connection, 0, root_, clientListStacking_, XCB_ATOM_WINDOW, 0, kEveryWindow);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, root_);
    std::optional<xcb_res_query_client_ids_cookie_t> clientIdsCookie;
    if (hasClientIds_) clientIdsCookie = AskClientIds(connection, 0);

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
    TakeEvents();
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
               (!known->second.complete && known->second.text.size() <= caption.size());
    };
    // A window manager's list may go on naming a window that is gone, even
    // for good; if no client of the server owns its id any more, it is not
    // asked after again and again.
    auto mayExist = [&](XWindowId window) {
        return !clientIdsCookie || HasClient(clients, window, resourceIdMask_);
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
            const std::uint32_t longs = (bytes + 3) / 4;
            asked.push_back({window,
                             xcb_get_property(connection, 0, window, netWmName_,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
                             xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, longs)});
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
            const xcb_get_property_reply_t* name =
                net.reply->type != XCB_NONE ? net.reply.get() : plain.reply.get();
            const auto [entry, added] = captions_.try_emplace(cookies.window);
            Caption& known = entry->second;
            const std::uint64_t firstSeen = added ? seen : known.firstSeen;
            known = {};
            known.firstSeen = firstSeen;
            if (name->type != XCB_NONE && name->format == 8) {
                known.text.assign(static_cast<const char*>(xcb_get_property_value(name)),
                                  static_cast<std::size_t>(xcb_get_property_value_length(name)));
                known.complete = name->bytes_after == 0;
            }
        }
        phantoms_.Answered(listedAsks, phantoms);
        TakeEvents();
        order = SearchOrder(*managerRuns ? stacking : std::vector<XWindowId>{}, children);
    }
    if (xcb_connection_has_error(connection) != 0) {
        Disconnect(true);
        return {};
    }
    managerCheck_ = check;
    phantoms_.KeepListed(stacking);
    if (rootWatched_ && phantoms_.Empty()) WatchRoot(false);

    // Keep only the windows listed now; one that comes back is read anew.
    const std::uint64_t search = ++searches_;
    Found found;
    for (const XWindowId window : order) {
        const auto known = captions_.find(window);
        if (known == captions_.end()) continue;
        known->second.listedIn = search;
        // A caption read in part is longer than the bytes read, which are
        // more than the caption sought has.
        if (found.window == 0 && known->second.complete &&
            CaptionEquals(known->second.text, caption)) {
            found = {window, ProcessIdOfClient(clients, window, resourceIdMask_),
                     known->second.firstSeen};
        }
    }
    std::erase_if(captions_,
                  [search](const auto& entry) { return entry.second.listedIn != search; });
    std::erase_if(changed_, [&](XWindowId window) { return !captions_.contains(window); });
    return found;
}

GameWindowSearch::Found GameWindowSearch::ProcessOf(XWindowId window) {
    if (window == 0 || !Connected() || !hasClientIds_) return {};
    const std::vector<ClientProcess> clients =
        ReadClientIds(connection_.get(), AskClientIds(connection_.get(), window));
    if (!Connected()) return {};
    // The client was connected when the server answered, so its process had
    // started by now, if no search saw the window before.
    const auto known = captions_.find(window);
    return {window, ProcessIdOfClient(clients, window, resourceIdMask_),
            known != captions_.end() ? known->second.firstSeen : BootTimeNow()};
}

}  // namespace quellmark
