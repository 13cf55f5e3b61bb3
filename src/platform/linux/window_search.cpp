#include "platform/linux/window_search.h"

#include <xcb/res.h>

#include <optional>
#include <unordered_map>
#include <utility>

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

enum class NameAnswer { Gone, Matches, Differs };

struct NameCookies {
    XWindowId window;
    xcb_get_property_cookie_t netWmName;
    xcb_get_property_cookie_t wmName;
};

// The caption is _NET_WM_NAME where the window has it, else WM_NAME. A window
// destroyed since it was listed answers with BadWindow: it is skipped.
NameAnswer ReadName(xcb_connection_t* connection, const NameCookies& cookies,
                    std::string_view caption) {
    const Answer net = TakeProperty(connection, cookies.netWmName);
    const Answer plain = TakeProperty(connection, cookies.wmName);
    if (!net.reply || !plain.reply) return NameAnswer::Gone;
    const xcb_get_property_reply_t* name =
        net.reply->type != XCB_NONE ? net.reply.get() : plain.reply.get();
    // Only as many bytes were asked as show whether the name equals the
    // caption: any left over mean a longer name.
    if (name->type == XCB_NONE || name->format != 8 || name->bytes_after != 0) {
        return NameAnswer::Differs;
    }
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(name)),
                                static_cast<std::size_t>(xcb_get_property_value_length(name)));
    return CaptionEquals(text, caption) ? NameAnswer::Matches : NameAnswer::Differs;
}

std::vector<ClientProcess> ReadClientIds(xcb_connection_t* connection,
                                         xcb_res_query_client_ids_cookie_t cookie) {
    const Answer answer =
        Take<xcb_res_query_client_ids_reply_t>(connection, cookie, xcb_res_query_client_ids_reply);
    std::vector<ClientProcess> clients;
    if (!answer.reply) return clients;
    for (xcb_res_client_id_value_iterator_t value =
             xcb_res_query_client_ids_ids_iterator(answer.reply.get());
         value.rem > 0; xcb_res_client_id_value_next(&value)) {
        if ((value.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(value.data) >= 1) {
            clients.push_back({value.data->spec.client, xcb_res_client_id_value_value(value.data)[0]});
        }
    }
    return clients;
}

xcb_res_query_client_ids_cookie_t AskClientIds(xcb_connection_t* connection, std::uint32_t client) {
    const xcb_res_client_id_spec_t spec{client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &spec);
}

}  // namespace

GameWindowSearch::GameWindowSearch(std::string displayName) : displayName_(std::move(displayName)) {}

GameWindowSearch::GameWindowSearch(XcbConnection connection)
    : connection_(std::move(connection)), mayReconnect_(false) {
    if (!connection_ || xcb_connection_has_error(connection_.get()) || !Prepare(0)) Disconnect();
}

void GameWindowSearch::Disconnect() {
    connection_.reset();
    previous_ = {};
    previousOrder_.clear();
}

bool GameWindowSearch::Connected() {
    if (connection_ && xcb_connection_has_error(connection_.get()) == 0) return true;
    Disconnect();
    if (!mayReconnect_) return false;
    int screenNumber = 0;
    connection_.reset(xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(),
                                  &screenNumber));
    if (xcb_connection_has_error(connection_.get()) != 0 || !Prepare(screenNumber)) {
        Disconnect();
        return false;
    }
    return true;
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
    previous_ = {};
    previousOrder_.clear();
    return xcb_connection_has_error(connection) == 0;
}

GameWindowSearch::Found GameWindowSearch::Find(std::string_view caption) {
    if (!Connected()) return {};
    xcb_connection_t* connection = connection_.get();
    const auto nameLongs = static_cast<std::uint32_t>(caption.size() / 4 + 1);
    auto askName = [&](XWindowId window) {
        return NameCookies{
            window,
            xcb_get_property(connection, 0, window, netWmName_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             nameLongs),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             nameLongs)};
    };
    auto askManagerCheck = [&](XWindowId window) {
        return xcb_get_property(connection, 0, window, supportingWmCheck_, XCB_ATOM_WINDOW, 0, 1);
    };

    // First round trip: the lists, and the previous search's windows.
    const xcb_get_property_cookie_t rootCheck = askManagerCheck(root_);
    const bool askPreviousManager = previous_.managerCheck != 0;
    const xcb_get_property_cookie_t previousManager =
        askPreviousManager ? askManagerCheck(previous_.managerCheck) : xcb_get_property_cookie_t{};
    const xcb_get_property_cookie_t stackingCookie = xcb_get_property(
        connection, 0, root_, clientListStacking_, XCB_ATOM_WINDOW, 0, kEveryWindow);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, root_);
    std::vector<NameCookies> asked;
    asked.reserve(previousOrder_.size());
    for (const XWindowId window : previousOrder_) asked.push_back(askName(window));
    std::optional<xcb_res_query_client_ids_cookie_t> clientIdsCookie;
    if (hasClientIds_) clientIdsCookie = AskClientIds(connection, 0);

    Listing listing;
    listing.managerCheck = FirstWindowOf(TakeProperty(connection, rootCheck).reply.get());
    // A manager that has gone leaves its properties on the root; its check
    // window, which names itself, goes with it.
    std::optional<bool> managerRuns;
    if (listing.managerCheck == 0) managerRuns = false;
    if (askPreviousManager) {
        const XWindowId self = FirstWindowOf(TakeProperty(connection, previousManager).reply.get());
        if (listing.managerCheck == previous_.managerCheck) managerRuns = self == listing.managerCheck;
    }
    const std::vector<XWindowId> stacking =
        WindowsOf(TakeProperty(connection, stackingCookie).reply.get());
    {
        const Answer tree = Take<xcb_query_tree_reply_t>(connection, treeCookie, xcb_query_tree_reply);
        if (tree.reply) {
            const xcb_window_t* children = xcb_query_tree_children(tree.reply.get());
            listing.children.assign(children,
                                    children + xcb_query_tree_children_length(tree.reply.get()));
        }
    }
    std::unordered_map<XWindowId, NameAnswer> names;
    for (const NameCookies& cookies : asked) names[cookies.window] = ReadName(connection, cookies, caption);
    const std::vector<ClientProcess> clients =
        clientIdsCookie ? ReadClientIds(connection, *clientIdsCookie) : std::vector<ClientProcess>{};

    std::vector<XWindowId> order;
    if (managerRuns) {
        listing.managerRuns = *managerRuns;
        if (listing.managerRuns) listing.managed = stacking;
        order = SearchOrder(listing.managed, listing.children);
    }
    if (!managerRuns || listing != previous_) {
        // Second round trip: the new windows' captions, and whether a new
        // manager runs. Until that is known both lists are candidates.
        const bool askManager = !managerRuns;
        const xcb_get_property_cookie_t managerCookie =
            askManager ? askManagerCheck(listing.managerCheck) : xcb_get_property_cookie_t{};
        const std::vector<XWindowId> candidates =
            askManager ? SearchOrder(stacking, listing.children) : order;
        asked.clear();
        for (const XWindowId window : candidates) {
            if (!names.contains(window)) asked.push_back(askName(window));
        }
        if (askManager) {
            const XWindowId self = FirstWindowOf(TakeProperty(connection, managerCookie).reply.get());
            listing.managerRuns = self == listing.managerCheck;
            if (listing.managerRuns) listing.managed = stacking;
            order = SearchOrder(listing.managed, listing.children);
        }
        for (const NameCookies& cookies : asked) {
            names[cookies.window] = ReadName(connection, cookies, caption);
        }
    }
    if (xcb_connection_has_error(connection) != 0) {
        Disconnect();
        return {};
    }
    previous_ = std::move(listing);
    previousOrder_ = order;

    for (const XWindowId window : order) {
        const auto name = names.find(window);
        if (name != names.end() && name->second == NameAnswer::Matches) {
            return {window, ProcessIdOfClient(clients, window, resourceIdMask_)};
        }
    }
    return {};
}

std::uint32_t GameWindowSearch::ProcessIdOf(XWindowId window) {
    if (window == 0 || !Connected() || !hasClientIds_) return 0;
    const std::vector<ClientProcess> clients =
        ReadClientIds(connection_.get(), AskClientIds(connection_.get(), window));
    return ProcessIdOfClient(clients, window, resourceIdMask_);
}

}  // namespace quellmark
