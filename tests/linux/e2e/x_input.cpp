/*
 * Each call becomes XTest fake events queued on an Xlib connection that the object owns and
 * closes. The calls that send input end that sending with XSync, so the server has processed the
 * events before they return or go on to wait. Clicks then also poll the pointer until the buttons
 * read as up. Single keys and typed text share Tap, while Hold and PressWithCtrlShift send their
 * own events because they pause between press and release. Failures surface as std::runtime_error.
 */
#include "x_input.h"

#include <chrono>
#include <stdexcept>
#include <thread>

// X's own headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quellmark::linuxtest {
namespace {

// The switch has no default, and Right is returned after it, so every path yields a keysym. A Key
// added without a case of its own would be sent as Right.
unsigned long KeySymOf(Key key) {
    switch (key) {
        case Key::Return: return XK_Return;
        case Key::Tab: return XK_Tab;
        case Key::Escape: return XK_Escape;
        case Key::Space: return XK_space;
        case Key::Home: return XK_Home;
        case Key::End: return XK_End;
        case Key::BackSpace: return XK_BackSpace;
        case Key::Delete: return XK_Delete;
        case Key::Up: return XK_Up;
        case Key::Down: return XK_Down;
        case Key::Left: return XK_Left;
        case Key::Right: break;
    }
    return XK_Right;
}

// Long enough between the two clicks of a double-click for a program to see
// two, short enough for every toolkit's double-click time.
constexpr std::chrono::milliseconds kBetweenClicks{60};
// A window manager starved by other programs' load, holding the pointer.
constexpr std::chrono::milliseconds kLetGoTimeout{20000};

}  // namespace

// Defined here so that the header needs no Xlib. A unique_ptr calls its deleter only for a
// non-null pointer, so a failed XOpenDisplay never reaches XCloseDisplay.
struct XInput::Connection {
    struct Closer {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, Closer> display;
};

// A null name makes Xlib read $DISPLAY. If the XTest check throws, the destructor does not run,
// but the already built connection_ is destroyed and closes the display.
XInput::XInput(const std::string& name) : connection_(std::make_unique<Connection>()) {
    connection_->display.reset(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
    if (!connection_->display) throw std::runtime_error("XInput cannot open the display");
    // XTestQueryExtension demands these four outputs; only its return value matters here.
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection_->display.get(), &event, &error, &major, &minor)) {
        throw std::runtime_error("the display has no XTest");
    }
}

// Defaulted here because the unique_ptr needs the complete Connection to delete it.
XInput::~XInput() = default;

void XInput::MoveTo(int x, int y) {
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, for
    // which CurrentTime, being 0, means none.
    XTestFakeMotionEvent(connection_->display.get(), -1, x, y, CurrentTime);
    XSync(connection_->display.get(), False);
}

void XInput::Click(int x, int y) {
    Display* display = connection_->display.get();
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    WaitUntilButtonsUp();
}

// A window manager that focuses the window a button is pressed on grabs the
// button and holds the pointer until it has let the press go on to that
// window; the release waits meanwhile, and the server reports the button
// down. A move made before it is let go carries the release along: the
// window then sees the press here and the release where the move went.
void XInput::WaitUntilButtonsUp() {
    Display* display = connection_->display.get();
    constexpr unsigned int kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask |
                                      Button5Mask;
    const auto end = std::chrono::steady_clock::now() + kLetGoTimeout;
    for (;;) {
        ::Window root = 0;
        ::Window child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int state = 0;
        // XQueryPointer returns False when the pointer is on another screen, and the loop then
        // looks again. The state also carries modifiers, hence the mask: Mod2Mask alone (0x10)
        // gives 0 and ends the wait, while Button1Mask (0x100) keeps it going. Any of the five
        // buttons holds it up, not just the one clicked.
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                          &y, &state) &&
            (state & kButtons) == 0) {
            return;
        }
        if (std::chrono::steady_clock::now() >= end) {
            throw std::runtime_error("timed out after " + std::to_string(kLetGoTimeout.count()) +
                                     " ms waiting for the server to let the mouse button go up: "
                                     "a window manager holds the pointer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void XInput::DoubleClick(int x, int y) {
    Click(x, y);
    // The first Click has already waited for its release, so the pause counts from there and a
    // slow window manager lengthens the gap between the clicks.
    std::this_thread::sleep_for(kBetweenClicks);
    Click(x, y);
}

// A keycode names a physical key, not the symbol on it, so the caller must say whether Shift is
// needed: on a US layout '!' and '1' give the same code, and only `shift` tells them apart.
void XInput::Tap(unsigned long keysym, bool shift, bool alt) {
    Display* display = connection_->display.get();
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) throw std::runtime_error("the keyboard has no key for a symbol");
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
    // Modifiers go down before the key and come up after it, in reverse order, so the key's press
    // and release both carry them.
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    if (alt) XTestFakeKeyEvent(display, altCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(display, altCode, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    XSync(display, False);
}

void XInput::Press(Key key, bool shift) { Tap(KeySymOf(key), shift); }

void XInput::Hold(Key key, Milliseconds hold, Milliseconds delay, Milliseconds interval) {
    Display* display = connection_->display.get();
    const KeyCode code = XKeysymToKeycode(display, KeySymOf(key));
    if (code == 0) throw std::runtime_error("the keyboard has no key for a symbol");
    unsigned int usualDelay = 0;
    unsigned int usualInterval = 0;
    // The repeat rate belongs to the server's keyboard, not to this connection, so the usual one
    // is read first to be put back. If reading fails, nothing is set.
    if (!XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &usualDelay, &usualInterval) ||
        !XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned int>(delay.count()),
                              static_cast<unsigned int>(interval.count()))) {
        throw std::runtime_error("the keyboard's repeat rate cannot be set");
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Without this the press could sit in Xlib's buffer through the sleep. With hold 480, delay
    // 200 and interval 50, repeats are due at 200, 250, 300, 350, 400 and 450 ms, six in all.
    XSync(display, False);
    std::this_thread::sleep_for(hold);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // The key is released first, so the restored rate never applies to this hold.
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, usualDelay, usualInterval);
    XSync(display, False);
}

void XInput::PressWithAlt(char letter) {
    // A capital is folded to its small letter, whose code is its keysym: 'F' and 'f' both send Alt
    // with 0x66, without Shift.
    Tap(static_cast<unsigned long>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter),
        false, true);
}

void XInput::PressWithCtrlShift(int functionKey, std::chrono::milliseconds held) {
    Display* display = connection_->display.get();
    // The function keysyms are consecutive, so 1 gives XK_F1 and 8 gives XK_F1 + 7, which is
    // XK_F8.
    const KeyCode code = XKeysymToKeycode(display, XK_F1 + functionKey - 1);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    // All three codes are checked before anything is sent, so this throw leaves no modifier held
    // down.
    if (code == 0 || control == 0 || shift == 0) {
        throw std::runtime_error("the keyboard has no key for a symbol");
    }
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    if (held.count() > 0) std::this_thread::sleep_for(held);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

void XInput::ToggleCapsLock() { Tap(XK_Caps_Lock, false); }

void XInput::ToggleNumLock() { Tap(XK_Num_Lock, false); }

// Characters are checked one by one as they are typed, so text before a rejected one has already
// been sent. 'A' becomes Tap(0x61, true) and '!' becomes Tap(0x21, true); a newline (0x0A) throws.
// The shifted list fits a US layout.
void XInput::Type(std::string_view text) {
    // Latin-1 keysyms are the characters' codes; the capitals and the
    // punctuation on a shifted key are typed with Shift.
    constexpr std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) throw std::runtime_error("XInput types ASCII only");
        const bool capital = c >= 'A' && c <= 'Z';
        const bool shifted = capital || kShifted.find(c) != std::string_view::npos;
        Tap(capital ? static_cast<unsigned long>(c - 'A' + 'a') : byte, shifted);
    }
}

}  // namespace quellmark::linuxtest
