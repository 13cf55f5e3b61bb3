// Windows of another process, driven the way a user would: found by process
// id, class and caption, read with messages that time out, clicked with posted
// messages so that a click that opens a modal message box does not block the
// test. Texts are UTF-8; the W routines are used underneath, since Wine's
// ANSI list box messages overrun across processes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wait.h"

namespace quellmark::driver {

// A non-owning handle of a window of any process.
class Window {
public:
    Window() = default;
    explicit Window(HWND handle) : handle_(handle) {}

    HWND Handle() const { return handle_; }
    bool Exists() const { return IsWindow(handle_) != FALSE; }
    bool IsVisible() const { return IsWindowVisible(handle_) != FALSE; }
    bool IsEnabled() const { return IsWindowEnabled(handle_) != FALSE; }
    std::uint32_t ProcessId() const;
    std::string ClassName() const;

    // WM_GETTEXT, up to the first NUL; throws if the window does not answer.
    std::string Text() const;
    // BM_GETCHECK: a check box or option button is checked.
    bool IsChecked() const;
    // LB_GETTEXT of every item of a list box.
    std::vector<std::string> ListBoxItems() const;

    // The child control of that class and caption, or with that control id;
    // throws DriverError listing the children when there is none.
    Window Control(const std::string& className, const std::string& caption) const;
    Window ControlById(int id) const;
    std::vector<Window> Children() const;

    // Posts BM_CLICK and returns at once.
    void Click() const;
    // Posts WM_COMMAND with a menu item's id (menus cannot be read across
    // processes under Wine, but their commands can be posted).
    void PostCommand(int id) const;
    // Posts WM_CLOSE.
    void Close() const;
    // Waits until the window is destroyed.
    void WaitUntilGone(Milliseconds timeout = kDefaultTimeout) const;

private:
    HWND handle_ = nullptr;
};

// The visible top-level windows of a process, in Z order.
std::vector<Window> TopLevelWindows(std::uint32_t processId);

// Waits until the process shows a visible top-level window of that class and
// exact caption whose child controls exist.
Window WaitForWindow(std::uint32_t processId, const std::string& className,
                     const std::string& caption, Milliseconds timeout = kDefaultTimeout);

// A message box ("#32770") of another process: its title, its text and OK.
class MessageBoxWindow {
public:
    explicit MessageBoxWindow(Window box) : box_(box) {}

    const Window& Box() const { return box_; }
    std::string Title() const { return box_.Text(); }
    std::string Text() const;  // the static with id 0xFFFF
    // Presses OK (id 1) and waits until the box is gone.
    void PressOk(Milliseconds timeout = kDefaultTimeout) const;

private:
    Window box_;
};

// Waits until the process shows a message box; throws on timeout.
MessageBoxWindow WaitForMessageBox(std::uint32_t processId,
                                   Milliseconds timeout = kDefaultTimeout);

// A visible top-level window of this test process with a given caption and
// no other purpose, destroyed with the object: a window that a search by
// caption must tell from the one it looks for.
class DecoyWindow {
public:
    explicit DecoyWindow(const std::string& caption);
    ~DecoyWindow();
    DecoyWindow(const DecoyWindow&) = delete;
    DecoyWindow& operator=(const DecoyWindow&) = delete;

    HWND Handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};

}  // namespace quellmark::driver
