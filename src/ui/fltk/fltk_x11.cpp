#include "ui/fltk/fltk_x11.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace quellmark {
namespace {

Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }

XErrorHandler gFltkErrorHandler = nullptr;
void (*gEndOnLostDisplay)() = nullptr;

int DisplayLost(Display*) {
    if (gEndOnLostDisplay) gEndOnLostDisplay();
    // Xlib ends the program itself if the handler returns, in many words.
    _exit(1);
}

int IgnoreGoneWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_GetProperty) return 0;
    return gFltkErrorHandler ? gFltkErrorHandler(display, error) : 0;
}

// The window that `window`'s _NET_SUPPORTING_WM_CHECK names, or None.
Window CheckWindowOf(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(fl_display, window, Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
    Window named = None;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data) {
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return named;
}

// A client message to the root window, as EWMH asks for a change to a mapped
// window.
void SendToWindowManager(Window window, const char* type, long a, long b, long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Dots per inch outside this range are a typing error, not a screen.
constexpr double kLeastDpi = 48;
constexpr double kMostDpi = 480;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
struct XrmDatabaseDeleter {
    void operator()(XrmDatabase database) const { XrmDestroyDatabase(database); }
};

// The root window's RESOURCE_MANAGER as it stands now; Xlib's copy is the
// one of the moment the display was opened.
std::string ResourceManagerText() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Up to 256 KiB: a desktop's resources are a few hundred bytes.
    const int status =
        XGetWindowProperty(fl_display, RootWindow(fl_display, 0), XA_RESOURCE_MANAGER, 0,
                           65536, False, XA_STRING, &type, &format, &count, &after, &data);
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (status != Success || type != XA_STRING || format != 8 || !data) return {};
    return std::string(reinterpret_cast<const char*>(data), count);
}

std::optional<double> XftDpi() {
    const std::string text = ResourceManagerText();
    if (text.empty()) return std::nullopt;
    XrmInitialize();
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, XrmDatabaseDeleter> database(
        XrmGetStringDatabase(text.c_str()));
    if (!database) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr) {
        return std::nullopt;
    }
    const std::string written(value.addr, strnlen(value.addr, value.size));
    char* end = nullptr;
    const double dpi = std::strtod(written.c_str(), &end);
    if (end == written.c_str() || dpi < kLeastDpi || dpi > kMostDpi) return std::nullopt;
    return dpi;
}

}  // namespace

bool OpenDisplay() {
    if (fl_display) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    fl_open_display(display);
    return true;
}

int DesktopDpi() {
    fl_open_display();
    if (const std::optional<double> dpi = XftDpi()) return static_cast<int>(std::lround(*dpi));
    float horizontal = 0;
    float vertical = 0;
    Fl::screen_dpi(horizontal, vertical, 0);
    if (vertical < kLeastDpi || vertical > kMostDpi) return 96;
    return static_cast<int>(std::lround(vertical));
}

void IgnoreErrorsOfGoneWindows() {
    fl_open_display();
    const XErrorHandler previous = XSetErrorHandler(IgnoreGoneWindows);
    if (previous != IgnoreGoneWindows) gFltkErrorHandler = previous;
}

void WatchDescriptor(int descriptor, void (*readable)(int descriptor, void* data), void* data) {
    if (descriptor >= 0) Fl::add_fd(descriptor, FL_READ, readable, data);
}

void OnDisplayLost(void (*end)()) {
    fl_open_display();
    gEndOnLostDisplay = end;
    // After FLTK's display is open: FLTK sets a handler of its own then.
    XSetIOErrorHandler(DisplayLost);
}

bool WindowManagerRunning() {
    IgnoreErrorsOfGoneWindows();
    // A manager that has quit may leave its check window named on the root;
    // a running manager's check window names itself.
    const Window check = CheckWindowOf(RootWindow(fl_display, fl_screen));
    return check != None && CheckWindowOf(check) == check;
}

void ActivateWindow(Fl_Window* window) {
    const Window xid = fl_xid(window);
    if (!xid) return;
    if (WindowManagerRunning()) {
        // Source 2: a pager's request, which managers grant without a check
        // of the user's last input time.
        SendToWindowManager(xid, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
    } else {
        XRaiseWindow(fl_display, xid);
        XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    }
    XFlush(fl_display);
}

void SkipTaskList(Fl_Window* window) {
    const Window xid = fl_xid(window);
    if (!xid) return;
    const Atom skip[] = {Intern("_NET_WM_STATE_SKIP_TASKBAR"), Intern("_NET_WM_STATE_SKIP_PAGER")};
    // Read at the next map by a manager that starts later; the message
    // changes it now.
    XChangeProperty(fl_display, xid, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(skip), 2);
    SendToWindowManager(xid, "_NET_WM_STATE", 1, static_cast<long>(skip[0]),
                        static_cast<long>(skip[1]));
    XFlush(fl_display);
}

void SetCaptionButtons(Fl_Window* window, bool minimize, bool maximize, bool resizable) {
    const Window xid = fl_xid(window);
    if (!xid) return;
    // Motif's hints: functions resize 2, move 4, minimize 8, maximize 16,
    // close 32; decorations border 2, resize handle 4, title 8, menu 16,
    // minimize 32, maximize 64.
    long functions = 4 | 32;
    long decorations = 2 | 8 | 16;
    if (minimize) {
        functions |= 8;
        decorations |= 32;
    }
    if (maximize) {
        functions |= 16;
        decorations |= 64;
    }
    if (resizable) {
        functions |= 2;
        decorations |= 4;
    }
    const long hints[5] = {1 | 2, functions, decorations, 0, 0};
    const Atom motif = Intern("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void HandleQueuedEvents() {
    XSync(fl_display, False);
    while (XPending(fl_display) > 0) {
        XEvent event;
        XNextEvent(fl_display, &event);
        fl_handle(event);
    }
}

}  // namespace quellmark
