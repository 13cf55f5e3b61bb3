// The test's own view of the X display, asked plainly one request at a time,
// and top-level windows that a test makes on it: decoys beside the game, and
// windows for the search to wade through.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/linux/xcb_handles.h"

namespace quellmark::linuxtest {

class TestDisplay {
public:
    // On `name` (empty: $DISPLAY); throws if it cannot connect.
    explicit TestDisplay(const std::string& name = {});

    xcb_connection_t* Connection() const { return connection_.get(); }
    xcb_window_t Root() const { return root_; }
    xcb_atom_t Atom(const std::string& name) const;
    // The screen's dots per inch, as a toolkit reckons them from its size.
    int Dpi() const;

    struct Point {
        int x = 0;
        int y = 0;
    };
    // Where the window's inside begins on the screen, and its size.
    Point Origin(xcb_window_t window) const;
    Point Size(xcb_window_t window) const;
    // The root's child that holds the window (a manager's frame, or the window).
    xcb_window_t TopLevelOf(xcb_window_t window) const;
    // The topmost mapped root child at that point of the screen, or 0.
    xcb_window_t TopLevelAt(int x, int y) const;
    // The mapped windows of the process, as its _NET_WM_PID says, among the
    // root's children and theirs: its top-level windows, managed or not.
    std::vector<xcb_window_t> WindowsOfProcess(std::uint32_t processId) const;
    // Every mapped top-level window that the X client of the process made,
    // as the server knows its clients (XRes): menus and pop-ups that no
    // property names included.
    std::vector<xcb_window_t> WindowsOfClient(std::uint32_t processId) const;
    // Its mapped window of exactly that caption, or 0.
    xcb_window_t WindowOfProcess(std::uint32_t processId, const std::string& caption) const;
    // The keyboard focus is on the window or inside it. Where the focus is
    // PointerRoot or the root window (nobody has set it, or the window that
    // had it has gone), the keyboard goes to the window under the pointer.
    bool FocusIn(xcb_window_t window) const;
    // The keyboard focus is set on the window or inside it.
    bool FocusSetIn(xcb_window_t window) const;
    // The keyboard follows the pointer now, as above.
    bool FocusFollowsPointer() const;
    // Who holds the keyboard focus, for a failure's message: the caption of
    // the focus window or of its nearest captioned ancestor.
    std::string FocusHolder() const;

    // The screen's pixels in a rectangle, as the server holds them.
    std::vector<std::uint8_t> Pixels(int x, int y, int width, int height) const;

    // Both bottom to top.
    std::vector<xcb_window_t> RootChildren() const;
    std::vector<xcb_window_t> ManagedStacking() const;
    // A window manager runs: its check window exists and names itself.
    bool ManagerRuns() const;

    bool Exists(xcb_window_t window) const;
    // _NET_WM_NAME, else WM_NAME; empty if it has neither or is gone.
    std::string Caption(xcb_window_t window) const;
    std::string InstanceName(xcb_window_t window) const;  // the first string of WM_CLASS
    std::optional<std::uint32_t> Property32(xcb_window_t window, xcb_atom_t property) const;
    // The windows whose instance name is `instance`, among the root's
    // children and theirs, down to three levels (a manager's frames hold its clients).
    std::vector<xcb_window_t> WindowsOfInstance(const std::string& instance) const;

    // Brings `window` to the top, through the manager if one runs, and waits
    // until the list that orders it shows it there.
    void Raise(xcb_window_t window) const;
    // Sends it to the bottom, through the manager if one runs, and waits
    // until the list that orders it shows it there.
    void Lower(xcb_window_t window) const;
    // The window is on top of the list that orders it; at its bottom.
    bool OnTop(xcb_window_t window) const;
    bool AtBottom(xcb_window_t window) const;
    // Waits until a manager, if one runs, has taken the window into its list
    // (unless the window bypasses managers).
    void WaitUntilListed(xcb_window_t window) const;
    // Waits until a manager, if one runs, has taken the window off its list.
    void WaitUntilUnlisted(xcb_window_t window) const;
    // Waits until a manager, if one runs, has taken the window into its list
    // and the window has stayed where it is for 150 ms: a manager frames and
    // places a window a moment after it is shown.
    void WaitUntilPlaced(xcb_window_t window) const;
    // Waits until the root's children and the manager's list have stayed as
    // they are for 300 ms: a manager makes and drops frames, and Wine its
    // helper windows, a moment after windows come or go.
    void WaitUntilSettled() const { WaitUntilSettled([] {}); }
    // The same, calling `meanwhile` at every look.
    void WaitUntilSettled(const std::function<void()>& meanwhile) const;
    // Sets _NET_WM_NAME and WM_NAME of any client's window, as a program that
    // retitles its window.
    void SetCaption(xcb_window_t window, const std::string& caption) const;
    // Waits until the program that owns `window` has drawn the few pixels
    // around `at` (on the screen, inside the window and in sight) again,
    // once a window of the test's has covered them and gone: the server asks
    // the program to draw them when they are uncovered, so it has taken every
    // event sent before. Throws, naming the window, if it does not draw them.
    void WaitUntilDrawnAgain(xcb_window_t window, Point at, Milliseconds timeout) const;
    // Raises the window and gives it the keyboard, as a user who clicks its
    // caption does, when no manager runs.
    void Activate(xcb_window_t window) const;
    // Sends WM_DELETE_WINDOW, as a click on the window's close box does.
    void Close(xcb_window_t window) const;
    void Sync() const;

private:
    // Raise or Lower: asks until the window stays on top or at the bottom.
    void Restack(xcb_window_t window, bool toTop) const;
    std::vector<xcb_window_t> Children(xcb_window_t parent) const;  // bottom to top
    bool Viewable(xcb_window_t window) const;

    XcbConnection connection_;
    xcb_window_t root_ = 0;
};

struct TestWindowSettings {
    std::optional<std::string> netWmName;  // _NET_WM_NAME as UTF8_STRING
    std::optional<std::string> wmName;     // WM_NAME as STRING
    std::optional<std::uint32_t> netWmPid;
    // The id to give the window, one of this client's that is free again.
    std::optional<xcb_window_t> id;
};

// A top-level window of this test process, mapped, destroyed with the object.
class TestWindow {
public:
    // Waits until a manager has taken it, unless `waitUntilListed` is false.
    TestWindow(const TestDisplay& display, const TestWindowSettings& settings,
               bool waitUntilListed = true);
    // The same caption in both properties.
    TestWindow(const TestDisplay& display, const std::string& caption);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    xcb_window_t Id() const { return window_; }
    // Sets _NET_WM_NAME and WM_NAME, as a program that retitles its window.
    void SetCaption(const std::string& caption) const;

private:
    const TestDisplay& display_;
    xcb_window_t window_ = 0;
};

}  // namespace quellmark::linuxtest
