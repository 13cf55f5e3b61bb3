/*
 * Gives the tests their own XCB connection to the X server, through which they find windows by
 * process, caption or class, ask about focus, stacking and pixels, and move or close windows. The
 * state kept between calls is the connection and the root window; answers are fetched anew,
 * because windows belong to other programs and may vanish at any moment. A missing reply therefore
 * becomes an empty result, a false or an exception. Requests that change something end in Sync,
 * and where a manager or another program has to act as well, a bounded wait polls for the effect.
 */
#include "test_display.h"

#include <xcb/res.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "child_process.h"

namespace quellmark::linuxtest {
namespace {

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Asks for a property without deleting it. The length counts 32-bit units, so 1024 admits up to
// 4096 bytes of text. If the window has gone the reply is null, which Windows, Text and Property32
// all accept.
PropertyReply GetProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                          xcb_atom_t type, std::uint32_t longs) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, longs), &error));
    // Takes ownership of the error, if there was one, so that it is freed on return.
    XcbError owned(error);
    return reply;
}

// Copies window ids out of the reply, whose memory goes with it. A property that does not exist
// has format 0 and gives an empty list. The length is in bytes, so 12 bytes are three ids.
std::vector<xcb_window_t> Windows(const PropertyReply& reply) {
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Copied by length, since property text need not end in a null. Nulls inside it are kept, and
// InstanceName relies on that to split its two strings.
std::string Text(const PropertyReply& reply) {
    if (!reply || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

constexpr Milliseconds kListTimeout{10000};

}  // namespace

TestDisplay::TestDisplay(const std::string& name) {
    int screen = 0;
    int error = 0;
    // Up to five attempts with 200 ms after each failure, so a display that cannot be reached
    // costs about a second before the exception.
    for (int attempt = 0; attempt < 5; ++attempt) {
        connection_.reset(xcb_connect(name.empty() ? nullptr : name.c_str(), &screen));
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for; a null test would not show it.
        error = xcb_connection_has_error(connection_.get());
        if (error == 0) break;
        std::fprintf(stderr, "the test could not connect to the display (XCB error %d)\n", error);
        std::this_thread::sleep_for(Milliseconds(200));
    }
    if (error != 0) {
        throw std::runtime_error("the test cannot connect to the display (XCB error " +
                                 std::to_string(error) + ")");
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
    // The display's name chooses the screen: ":0.1" sets the index to 1, and one step leads from
    // the first root to the second.
    for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
    root_ = roots.data->root;
}

// The 0 asks the server to create the atom if nobody has yet, so a name that no program uses still
// gives a valid atom, and a property lookup with it simply finds nothing.
xcb_atom_t TestDisplay::Atom(const std::string& name) const {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        Connection(),
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    if (!reply) throw std::runtime_error("no atom " + name);
    return reply->atom;
}

// Worked out from the height of the screen whose root is in use: 1080 pixels on 286 mm give 95.9,
// rounded to 96.
int TestDisplay::Dpi() const {
    const xcb_screen_t* screen = nullptr;
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(Connection()));
         roots.rem > 0; xcb_screen_next(&roots)) {
        if (roots.data->root == root_) screen = roots.data;
    }
    // A server may report no physical size; 96 then stands in and the division by zero is avoided.
    if (!screen || screen->height_in_millimeters == 0) return 96;
    return static_cast<int>(std::lround(screen->height_in_pixels * 25.4 /
                                        screen->height_in_millimeters));
}

// Translates the window's own 0,0 to the root. The x and y of its geometry would not do, because
// they are relative to the parent, which is a frame once a manager has reparented the window.
TestDisplay::Point TestDisplay::Origin(xcb_window_t window) const {
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), window, root_, 0, 0), nullptr));
    if (!reply) throw std::runtime_error("a window has gone");
    return {reply->dst_x, reply->dst_y};
}

// Width and height inside the border, as X geometry gives them.
TestDisplay::Point TestDisplay::Size(xcb_window_t window) const {
    XcbReply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr));
    if (!reply) throw std::runtime_error("a window has gone");
    return {reply->width, reply->height};
}

// Climbs from parent to parent to the direct child of the root, which is the manager's frame if
// the window has one. The root itself comes back unchanged, and 0 means that a window vanished
// during the climb.
xcb_window_t TestDisplay::TopLevelOf(xcb_window_t window) const {
    for (;;) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr));
        if (!tree) return 0;
        if (tree->parent == root_ || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
}

xcb_window_t TestDisplay::TopLevelAt(int x, int y) const {
    const std::vector<xcb_window_t> children = RootChildren();
    // The server lists children from bottom to top, so the reverse order meets the uppermost
    // window first and the first hit is the answer.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            Connection(), xcb_get_window_attributes(Connection(), *child), nullptr));
        // Unmapped and input-only windows show nothing on the screen, so they must not hide the
        // window beneath them.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            continue;
        }
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), *child), nullptr));
        if (!geometry) continue;
        const int border = geometry->border_width;
        // The position is the outer corner of the border while the width leaves the border out: x
        // 10, width 100 and border 2 end at 114, the first pixel outside.
        const int right = geometry->x + geometry->width + 2 * border;
        const int bottom = geometry->y + geometry->height + 2 * border;
        if (x >= geometry->x && y >= geometry->y && x < right && y < bottom) {
            return *child;
        }
    }
    return 0;
}

// Searches three levels below the root, since a manager's frames put a program's windows deeper
// than the root's children. A window without the pid property matches no id, and its children are
// looked at instead.
std::vector<xcb_window_t> TestDisplay::WindowsOfProcess(std::uint32_t processId) const {
    const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
    std::vector<xcb_window_t> found;
    std::function<void(xcb_window_t, int)> visit = [&](xcb_window_t parent, int depth) {
        for (const xcb_window_t child : Children(parent)) {
            // Skips the whole subtree: nothing below an unmapped window can be viewable.
            if (!Viewable(child)) continue;
            // A match is not searched further, so windows inside it are not listed a second time.
            if (Property32(child, pidAtom) == processId) {
                found.push_back(child);
            } else if (depth < 3) {
                visit(child, depth + 1);
            }
        }
    };
    visit(root_, 1);
    return found;
}

// Goes by the process that the server itself connects with a client, not by a property the program
// sets, so windows without _NET_WM_PID are found as well. One process may hold several
// connections, hence the list of bases.
std::vector<xcb_window_t> TestDisplay::WindowsOfClient(std::uint32_t processId) const {
    // Client 0 asks about all clients at once, and the mask limits the answer to their process
    // ids.
    const xcb_res_client_id_spec_t wanted{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
        Connection(), xcb_res_query_client_ids(Connection(), 1, &wanted), nullptr));
    if (!ids) return {};
    std::vector<std::uint32_t> bases;
    for (xcb_res_client_id_value_iterator_t value =
             xcb_res_query_client_ids_ids_iterator(ids.get());
         value.rem > 0; xcb_res_client_id_value_next(&value)) {
        if (xcb_res_client_id_value_value_length(value.data) >= 1 &&
            xcb_res_client_id_value_value(value.data)[0] == processId) {
            [[maybe_unused]] const auto& [clientId, length] = *value.data;
            bases.push_back(clientId.client);
        }
    }
    const std::uint32_t mask = xcb_get_setup(Connection())->resource_id_mask;
    std::vector<xcb_window_t> found;
    std::function<void(xcb_window_t, int)> visit = [&](xcb_window_t parent, int depth) {
        for (const xcb_window_t child : Children(parent)) {
            if (!Viewable(child)) continue;
            // The bits above the mask name the client that created a resource: with mask 0x1fffff,
            // window 0x2400007 belongs to base 0x2400000.
            if (std::find(bases.begin(), bases.end(), child & ~mask) != bases.end()) {
                found.push_back(child);
            } else if (depth < 2) {
                visit(child, depth + 1);  // a manager's frame
            }
        }
    };
    visit(root_, 1);
    return found;
}

// The caption has to match exactly; the first such window wins, and 0 means there is none at
// present.
xcb_window_t TestDisplay::WindowOfProcess(std::uint32_t processId,
                                          const std::string& caption) const {
    for (const xcb_window_t window : WindowsOfProcess(processId)) {
        if (Caption(window) == caption) return window;
    }
    return 0;
}

// With the focus on the root or on the special value PointerRoot, keys go to the window under the
// pointer, so no particular window holds the focus.
bool TestDisplay::FocusFollowsPointer() const {
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    return focus && (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root_);
}

// Where the pointer decides, the window has the keys if its top level is the root's child under
// the pointer.
bool TestDisplay::FocusIn(xcb_window_t window) const {
    if (!FocusFollowsPointer()) return FocusSetIn(window);
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(Connection(), xcb_query_pointer(Connection(), root_), nullptr));
    // The test for XCB_NONE matters: TopLevelOf returns 0 for a window that has gone, which would
    // otherwise equal the empty answer of a pointer over the bare root.
    return pointer && pointer->child != XCB_NONE && pointer->child == TopLevelOf(window);
}

// Climbs from the focused window towards the root, so the focus on a child inside the window
// counts as the window's own.
bool TestDisplay::FocusSetIn(xcb_window_t window) const {
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    if (!focus) return false;
    // XCB_NONE (0) and PointerRoot (1) are not windows; the comparison keeps both out of the tree
    // query.
    for (xcb_window_t at = focus->focus; at > XCB_INPUT_FOCUS_POINTER_ROOT && at != root_;) {
        if (at == window) return true;
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), at), nullptr));
        if (!tree) return false;
        at = tree->parent;
    }
    return false;
}

std::string TestDisplay::FocusHolder() const {
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    if (!focus) return "unknown (the server did not answer)";
    if (focus->focus == XCB_NONE) return "nobody";
    if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root_) {
        return "the window under the pointer";
    }
    // The focus is often on an inner window without a caption, so the nearest ancestor that has
    // one gives the name.
    for (xcb_window_t at = focus->focus; at != XCB_NONE && at != root_;) {
        if (std::string caption = Caption(at); !caption.empty()) return "\"" + caption + "\"";
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), at), nullptr));
        if (!tree) break;
        at = tree->parent;
    }
    return "window " + std::to_string(focus->focus) + ", which has no caption";
}

// Reads from the root, so the bytes are what the screen shows there, whichever window it belongs
// to. The server refuses a rectangle that reaches beyond the screen, and the result is then empty.
std::vector<std::uint8_t> TestDisplay::Pixels(int x, int y, int width, int height) const {
    XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        Connection(),
        xcb_get_image(Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!image) return {};
    const std::uint8_t* data = xcb_get_image_data(image.get());
    return {data, data + xcb_get_image_data_length(image.get())};
}

std::vector<xcb_window_t> TestDisplay::RootChildren() const { return Children(root_); }

std::vector<xcb_window_t> TestDisplay::Children(xcb_window_t parent) const {
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), parent), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// Viewable is more than mapped: the ancestors have to be mapped too. A window that has gone counts
// as not viewable.
bool TestDisplay::Viewable(xcb_window_t window) const {
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The manager's own list of client windows, from bottom to top; empty if no manager keeps one.
std::vector<xcb_window_t> TestDisplay::ManagedStacking() const {
    return Windows(GetProperty(Connection(), root_, Atom("_NET_CLIENT_LIST_STACKING"),
                               XCB_ATOM_WINDOW, 1 << 16));
}

bool TestDisplay::ManagerRuns() const {
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    const std::vector<xcb_window_t> named =
        Windows(GetProperty(Connection(), root_, check, XCB_ATOM_WINDOW, 1));
    if (named.empty()) return false;
    const std::vector<xcb_window_t> self =
        Windows(GetProperty(Connection(), named[0], check, XCB_ATOM_WINDOW, 1));
    // The root's property alone may be left over from a manager that has ended. A live one also
    // owns the window named there, and that window's property names itself.
    return !self.empty() && self[0] == named[0];
}

bool TestDisplay::Exists(xcb_window_t window) const {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window), &error));
    XcbError owned(error);
    return reply != nullptr;
}

// Prefers the UTF-8 name. The type is XCB_NONE if the property does not exist; one that exists but
// is empty still counts, and WM_NAME is not consulted.
std::string TestDisplay::Caption(xcb_window_t window) const {
    const PropertyReply net =
        GetProperty(Connection(), window, Atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 1024);
    if (net && net->type != XCB_NONE) return Text(net);
    return Text(
        GetProperty(Connection(), window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 1024));
}

std::string TestDisplay::InstanceName(xcb_window_t window) const {
    const std::string both =
        Text(GetProperty(Connection(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256));
    // WM_CLASS holds instance and class with a null after each, so "quellmark_test\0QuellmarkTest"
    // gives "quellmark_test". Without a null the whole text is returned.
    return both.substr(0, both.find('\0'));
}

std::optional<std::uint32_t> TestDisplay::Property32(xcb_window_t window,
                                                     xcb_atom_t property) const {
    const PropertyReply reply =
        GetProperty(Connection(), window, property, XCB_GET_PROPERTY_TYPE_ANY, 1);
    // At least four bytes must be there before the value is read; an absent or empty property
    // gives nullopt, which callers can tell from a stored 0.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Unlike WindowsOfProcess this includes unmapped windows and goes on below a match, so a window
// and its child may both be listed.
std::vector<xcb_window_t> TestDisplay::WindowsOfInstance(const std::string& instance) const {
    std::vector<xcb_window_t> found;
    std::function<void(xcb_window_t, int)> visit = [&](xcb_window_t parent, int depth) {
        for (const xcb_window_t child : Children(parent)) {
            if (InstanceName(child) == instance) found.push_back(child);
            if (depth < 3) visit(child, depth + 1);
        }
    };
    visit(root_, 1);
    return found;
}

bool TestDisplay::OnTop(xcb_window_t window) const {
    // Under a manager the root's children are frames and would never equal a client window, so its
    // list is used; without one, the root's children have the same order from bottom to top.
    const std::vector<xcb_window_t> list = ManagerRuns() ? ManagedStacking() : RootChildren();
    return !list.empty() && list.back() == window;
}

bool TestDisplay::AtBottom(xcb_window_t window) const {
    const std::vector<xcb_window_t> list = ManagerRuns() ? ManagedStacking() : RootChildren();
    return !list.empty() && list.front() == window;
}

void TestDisplay::Lower(xcb_window_t window) const { Restack(window, false); }

void TestDisplay::WaitUntilListed(xcb_window_t window) const {
    {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            Connection(), xcb_get_window_attributes(Connection(), window), &error));
        XcbError owned(error);
        // A window that bypasses the manager is never listed.
        if (attributes && attributes->override_redirect) return;
    }
    // Without a manager there is nothing to wait for and the first poll succeeds. A window that
    // has already gone is waited for like any other, and under a manager that ends in the
    // exception.
    const bool listed = WaitUntil(
        [&] {
            if (!ManagerRuns()) return true;
            const std::vector<xcb_window_t> list = ManagedStacking();
            return std::find(list.begin(), list.end(), window) != list.end();
        },
        kListTimeout);
    if (!listed) throw std::runtime_error("the window manager did not take a window");
}

// The counterpart of WaitUntilListed, for a window being closed or withdrawn. It also ends if the
// manager itself goes.
void TestDisplay::WaitUntilUnlisted(xcb_window_t window) const {
    const bool unlisted = WaitUntil(
        [&] {
            if (!ManagerRuns()) return true;
            const std::vector<xcb_window_t> list = ManagedStacking();
            return std::find(list.begin(), list.end(), window) == list.end();
        },
        kListTimeout);
    if (!unlisted) throw std::runtime_error("the window manager kept a window on its list");
}

void TestDisplay::Raise(xcb_window_t window) const { Restack(window, true); }

void TestDisplay::Restack(xcb_window_t window, bool toTop) const {
    // Wine without a manager restacks its own windows when it sees them
    // moved, so the request is made again until the window stays in place.
    auto ask = [&] {
        if (ManagerRuns()) {
            // A pager's request (source 2): managers grant those without the
            // focus-stealing rules that apply to applications.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.data.data32[0] = 2;
            if (toTop) {
                message.type = Atom("_NET_ACTIVE_WINDOW");
                message.data.data32[1] = XCB_CURRENT_TIME;
            } else {
                // With no sibling: to the bottom.
                message.type = Atom("_NET_RESTACK_WINDOW");
                message.data.data32[1] = XCB_NONE;
                message.data.data32[2] = XCB_STACK_MODE_BELOW;
            }
            // Sent to the root with these two masks because that is where a manager selects
            // events; sent to the window, the message would reach the program instead.
            xcb_send_event(
                Connection(), 0, root_,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&message));
        } else {
            const std::uint32_t mode = toTop ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
            // With nobody redirecting such requests, the server carries this one out directly.
            xcb_configure_window(Connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
        Sync();
    };
    // Twenty requests with up to 500 ms for each: about ten seconds before giving up.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ask();
        if (WaitUntil([&] { return toTop ? OnTop(window) : AtBottom(window); },
                      Milliseconds(500))) {
            return;
        }
    }
    throw std::runtime_error(toTop ? "a window did not come to the top"
                                   : "a window did not go to the bottom");
}

// A manager may still move a window after listing it, so this waits until the origin has stayed
// the same for 150 ms. After ten seconds it returns without an exception, even if the window still
// moves.
void TestDisplay::WaitUntilPlaced(xcb_window_t window) const {
    WaitUntilListed(window);
    using Clock = std::chrono::steady_clock;
    Point last = Origin(window);
    Clock::time_point steadySince = Clock::now();
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && Clock::now() - steadySince < Milliseconds(150)) {
        std::this_thread::sleep_for(Milliseconds(20));
        const Point now = Origin(window);
        if (now.x != last.x || now.y != last.y) {
            last = now;
            steadySince = Clock::now();
        }
    }
}

// Returns once the root's children and the manager's list have both been unchanged for 300 ms, or
// after ten seconds in any case. The callback runs on every pass, so the caller can go on with
// work that must not stall; it has to hold a function.
void TestDisplay::WaitUntilSettled(const std::function<void()>& meanwhile) const {
    using Clock = std::chrono::steady_clock;
    auto lists = [&] { return std::make_pair(RootChildren(), ManagedStacking()); };
    auto last = lists();
    Clock::time_point steadySince = Clock::now();
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && Clock::now() - steadySince < Milliseconds(300)) {
        std::this_thread::sleep_for(Milliseconds(20));
        meanwhile();
        auto now = lists();
        if (now != last) {
            last = std::move(now);
            steadySince = Clock::now();
        }
    }
}

// Tests whether a program still handles events: a small child window is shown over the point and
// taken away, and the colour left behind disappears when the program repaints. A cover that never
// shows and a colour that never goes are reported as different failures.
void TestDisplay::WaitUntilDrawnAgain(xcb_window_t window, Point at,
                                      Milliseconds timeout) const {
    // A colour that no window of Quellmark's or of the simulator's shows,
    // left on the screen when the cover goes from a window without a
    // background of its own (FLTK's and Wine's windows have none).
    constexpr std::uint32_t kCoverColour = 0xFF00FF;
    constexpr int kSide = 6;
    constexpr Milliseconds kUncoverTimeout{5000};
    const Point origin = Origin(window);
    // Centres the square on the point: for 100,50 the corner is 97,47 and the square covers 97 to
    // 102 across.
    const Point corner{at.x - kSide / 2, at.y - kSide / 2};
    auto covered = [&] {
        const std::vector<std::uint8_t> pixels = Pixels(corner.x, corner.y, kSide, kSide);
        // Takes four bytes a pixel with blue first, and leaves the fourth out of the comparison.
        // One pixel of the colour is enough to count as covered.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const std::uint32_t pixel = pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16;
            if (pixel == kCoverColour) return true;
        }
        return false;
    };
    const xcb_window_t cover = xcb_generate_id(Connection());
    const std::uint32_t background = kCoverColour;
    const xcb_void_cookie_t made = xcb_create_window_checked(
        Connection(), XCB_COPY_FROM_PARENT, cover, window,
        static_cast<std::int16_t>(corner.x - origin.x),
        static_cast<std::int16_t>(corner.y - origin.y), kSide, kSide, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
    // The checked request waits for the server's verdict, so a window that has gone is noticed
    // here. XCB allocates the error with malloc, hence free.
    if (xcb_generic_error_t* error = xcb_request_check(Connection(), made)) {
        std::free(error);
        throw std::runtime_error("the window \"" + Caption(window) + "\" has gone");
    }
    // Wine draws a window with its children included: a repaint of its own
    // may paint over the cover while it shows, which is then shown again.
    const bool shown = WaitUntil(
        [&] {
            xcb_map_window(Connection(), cover);
            Sync();
            const bool seen = covered();
            // Taken away on each try, seen or not. After the try that succeeds, the colour stays
            // on the screen until the program draws there.
            xcb_unmap_window(Connection(), cover);
            Sync();
            return seen;
        },
        kUncoverTimeout);
    const bool drawn = shown && WaitUntil([&] { return !covered(); }, timeout, Milliseconds(2));
    // Destroyed before either exception is thrown, so that a failure does not leave the cover in
    // the program's window.
    xcb_destroy_window(Connection(), cover);
    Sync();
    if (!shown) {
        throw std::runtime_error("another window covers the point " + std::to_string(at.x) + "," +
                                 std::to_string(at.y) + " of \"" + Caption(window) + "\"");
    }
    if (!drawn) {
        throw std::runtime_error("timed out after " + std::to_string(timeout.count()) +
                                 " ms waiting for the program of \"" + Caption(window) +
                                 "\" to draw it again: it takes no events");
    }
}

// Raises and focuses with plain X requests instead of asking a manager by message. The window must
// be viewable, as X refuses the focus to one that is not. If it goes away later, the focus reverts
// to PointerRoot.
void TestDisplay::Activate(xcb_window_t window) const {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(Connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Sync();
}

// Sends what a manager sends when its close button is pressed. The program decides what to do with
// it, so the window may still be there on return.
void TestDisplay::Close(xcb_window_t window) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(Connection(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    Sync();
}

// The server handles a connection's requests in order, so once this reply is here the earlier ones
// have been carried out. Its content does not matter.
void TestDisplay::Sync() const {
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
}

TestWindow::TestWindow(const TestDisplay& display, const TestWindowSettings& settings,
                       bool waitUntilListed)
    : display_(display) {
    xcb_connection_t* connection = display.Connection();
    // A test may choose the id itself; an absent id or 0 lets XCB generate one.
    window_ = settings.id.value_or(0) != 0 ? *settings.id : xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, display.Root(), 10, 10, 200, 100,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (settings.netWmName) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_,
                            display.Atom("_NET_WM_NAME"), display.Atom("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(settings.netWmName->size()),
                            settings.netWmName->data());
    }
    if (settings.wmName) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(settings.wmName->size()),
                            settings.wmName->data());
    }
    if (settings.netWmPid) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, display.Atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &*settings.netWmPid);
    }
    constexpr char kClass[] = "quellmark_test\0QuellmarkTest";
    // sizeof counts the final null as well, so both strings are terminated, as WM_CLASS requires.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    // Mapped after the properties are set, so that a manager finds the names and the pid when it
    // takes the window.
    xcb_map_window(connection, window_);
    display.Sync();
    if (waitUntilListed) display.WaitUntilListed(window_);
}

// Gives both name properties the same caption and sets no process id, so a search by _NET_WM_PID
// does not find this window.
TestWindow::TestWindow(const TestDisplay& display, const std::string& caption)
    : TestWindow(display, TestWindowSettings{caption, caption, std::nullopt, std::nullopt}) {}

// Replaces both names: Caption reads _NET_WM_NAME first, while a program that knows only WM_NAME
// would go on seeing the old text.
void TestDisplay::SetCaption(xcb_window_t window, const std::string& caption) const {
    xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"),
                        Atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(caption.size()),
                        caption.data());
    xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(caption.size()),
                        caption.data());
    Sync();
}

void TestWindow::SetCaption(const std::string& caption) const {
    display_.SetCaption(window_, caption);
}

TestWindow::~TestWindow() {
    xcb_destroy_window(display_.Connection(), window_);
    // Waits for the server, so the window has gone when the destructor returns. The display is
    // held by reference and must still exist here.
    display_.Sync();
}

}  // namespace quellmark::linuxtest
