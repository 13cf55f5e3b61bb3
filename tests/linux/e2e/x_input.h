// The mouse and the keyboard of the X display, played through XTest: each
// click and key goes to whatever window lies under the pointer or holds the
// keyboard focus, as a user's would. Only ASCII is typed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace quellmark::linuxtest {

using Milliseconds = std::chrono::milliseconds;

enum class Key { Return, Tab, Escape, Space, Home, End, BackSpace, Delete, Up, Down, Left, Right };

class XInput {
public:
    // On `name` (empty: $DISPLAY); throws if it cannot connect or the server
    // has no XTest.
    explicit XInput(const std::string& name = {});
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // At a point of the screen. A click returns once the server has handed on
    // its release too, so that the next move cannot take it elsewhere.
    void MoveTo(int x, int y);
    void Click(int x, int y);
    void DoubleClick(int x, int y);
    void Press(Key key, bool shift = false);
    // Holds the key down for `hold` and lets it go; meanwhile the server
    // repeats it, first after `delay` and then every `interval`, as a
    // keyboard does. Its own repeat rate comes back afterwards.
    void Hold(Key key, Milliseconds hold, Milliseconds delay, Milliseconds interval);
    // With Alt held, as a menu's access key.
    void PressWithAlt(char letter);
    // F`functionKey` with Ctrl and Shift held, as the in-game keys; held
    // down for `held` before it is let go, so that the server repeats it.
    void PressWithCtrlShift(int functionKey,
                            std::chrono::milliseconds held = std::chrono::milliseconds(0));
    // Presses Caps Lock or Num Lock, which turns its lock on or off.
    void ToggleCapsLock();
    void ToggleNumLock();
    void Type(std::string_view text);

private:
    struct Connection;
    // Waits until the server has taken the click's release, not only its
    // press; throws if it does not.
    void WaitUntilButtonsUp();
    void Tap(unsigned long keysym, bool shift, bool alt = false);
    std::unique_ptr<Connection> connection_;
};

}  // namespace quellmark::linuxtest
