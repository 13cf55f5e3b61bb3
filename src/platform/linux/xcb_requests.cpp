/*
 * Asks the X server for captions and client process ids, and turns its replies into plain values.
 * The Ask functions only queue requests and hand back cookies, so a caller can send many before it
 * waits for an answer; ReadClientIds waits for its own. The property readers take replies already
 * fetched, copy what they need and leave the replies with the caller.
 */
#include "platform/linux/xcb_requests.h"

#include <unordered_map>

namespace quellmark {

std::vector<XWindowId> WindowsOf(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    // The length is in bytes and an id takes 4 of them: a value of 12 bytes holds 3 windows.
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<XWindowId>(windows, windows + count);
}

XWindowId FirstWindowOf(const xcb_get_property_reply_t* reply) {
    // An empty property can have the right type and format, so the length is checked before the
    // first id is read.
    if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply) < 4) {
        return 0;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
}

WindowCaption CaptionOf(const xcb_get_property_reply_t& netWmName,
                      const xcb_get_property_reply_t& wmName) {
    // Presence alone decides: a _NET_WM_NAME that is empty or not 8-bit still hides WM_NAME, and
    // the caption is then empty but complete.
    const xcb_get_property_reply_t& name = netWmName.type != XCB_NONE ? netWmName : wmName;
    WindowCaption caption;
    if (name.type != XCB_NONE && name.format == 8) {
        caption.text.assign(static_cast<const char*>(xcb_get_property_value(&name)),
                            static_cast<std::size_t>(xcb_get_property_value_length(&name)));
        caption.complete = name.bytes_after == 0;
    }
    return caption;
}

CaptionCookies AskCaption(xcb_connection_t* connection, xcb_atom_t netWmName, XWindowId window,
                          std::uint32_t bytes) {
    // The protocol counts in units of 4 bytes, so this rounds up: 256 bytes make 64 units, 257
    // make 65.
    const std::uint32_t longs = (bytes + 3) / 4;
    return {window,
            xcb_get_property(connection, 0, window, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             longs),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY,
                             0, longs)};
}

xcb_res_query_client_ids_cookie_t AskClientIds(xcb_connection_t* connection, std::uint32_t client) {
    const xcb_res_client_id_spec_t wanted{
        client, XCB_RES_CLIENT_ID_MASK_CLIENT_XID | XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &wanted);
}

std::vector<ClientProcess> ReadClientIds(xcb_connection_t* connection,
                                         xcb_res_query_client_ids_cookie_t cookie) {
    // Both kinds of value, merged by client.
    const Answer answer =
        Take<xcb_res_query_client_ids_reply_t>(connection, cookie, xcb_res_query_client_ids_reply);
    std::vector<ClientProcess> clients;
    // A failed request gives the same empty list as no match; the error is dropped.
    if (!answer.reply) return clients;
    std::unordered_map<std::uint32_t, std::size_t> indexOf;
    for (xcb_res_client_id_value_iterator_t value =
             xcb_res_query_client_ids_ids_iterator(answer.reply.get());
         value.rem > 0; xcb_res_client_id_value_next(&value)) {
        // A value: the client's id and what it names, then its length.
        [[maybe_unused]] const auto& [clientId, length] = *value.data;
        const std::uint32_t base = clientId.client;
        // A client's two values come separately, so the second finds the entry the first one made.
        // A client without a process id value keeps 0.
        const auto [at, added] = indexOf.try_emplace(base, clients.size());
        if (added) clients.push_back({base, 0});
        if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(value.data) >= 1) {
            clients[at->second].processId = xcb_res_client_id_value_value(value.data)[0];
        }
    }
    return clients;
}

}  // namespace quellmark
