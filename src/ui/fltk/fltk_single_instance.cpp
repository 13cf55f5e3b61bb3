#include "ui/fltk/fltk_single_instance.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <unistd.h>

#include <string>

namespace quellmark {
namespace {

// A client that quits between the question who owns the selection and the
// request sent to it leaves a BadWindow, which is no fault.
int gErrors = 0;
int CountError(Display*, XErrorEvent*) {
    ++gErrors;
    return 0;
}

class ServerGrab {
public:
    ServerGrab() { XGrabServer(fl_display); }
    ~ServerGrab() {
        XUngrabServer(fl_display);
        XFlush(fl_display);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
};

}  // namespace

FirstInstance::FirstInstance() {
    fl_open_display();
    const std::string name = "_QUELLMARK_INSTANCE_U" + std::to_string(::getuid());
    selection_ = XInternAtom(fl_display, name.c_str(), False);
    request_ = XInternAtom(fl_display, "_QUELLMARK_COME_FORWARD", False);
    // The owner may quit while it is asked: then this one is first after all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Claim()) break;
        if (Ask(XGetSelectionOwner(fl_display, selection_))) {
            asked_ = true;
            return;
        }
    }
    if (window_ != None) Fl::add_system_handler(Handle, this);
}

FirstInstance::~FirstInstance() {
    if (window_ == None) return;
    Fl::remove_system_handler(Handle);
    XDestroyWindow(fl_display, window_);
    XFlush(fl_display);
}

// Asked and set under one grab of the server, so that no other start comes
// between.
bool FirstInstance::Claim() {
    const ::Window window =
        XCreateWindow(fl_display, RootWindow(fl_display, fl_screen), -1, -1, 1, 1, 0, 0,
                      InputOnly, CopyFromParent, 0, nullptr);
    bool owned = false;
    {
        const ServerGrab grab;
        if (XGetSelectionOwner(fl_display, selection_) == None) {
            XSetSelectionOwner(fl_display, selection_, window, CurrentTime);
            owned = XGetSelectionOwner(fl_display, selection_) == window;
        }
    }
    if (owned) {
        window_ = window;
        return true;
    }
    XDestroyWindow(fl_display, window);
    return false;
}

bool FirstInstance::Ask(::Window owner) {
    if (owner == None) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = request_;
    event.xclient.format = 32;
    XSync(fl_display, False);
    gErrors = 0;
    const XErrorHandler previous = XSetErrorHandler(CountError);
    XSendEvent(fl_display, owner, False, NoEventMask, &event);
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    return gErrors == 0;
}

int FirstInstance::Handle(void* event, void* data) {
    auto& self = *static_cast<FirstInstance*>(data);
    const XEvent& x = *static_cast<const XEvent*>(event);
    if (x.type == ClientMessage && x.xclient.window == self.window_ &&
        x.xclient.message_type == self.request_) {
        if (self.bringToFront_) self.bringToFront_();
        return 1;
    }
    // The selection holds no data: a client that asks for some is refused,
    // as the X conventions ask.
    if (x.type == SelectionRequest && x.xselectionrequest.owner == self.window_) {
        XEvent refusal{};
        refusal.xselection.type = SelectionNotify;
        refusal.xselection.requestor = x.xselectionrequest.requestor;
        refusal.xselection.selection = x.xselectionrequest.selection;
        refusal.xselection.target = x.xselectionrequest.target;
        refusal.xselection.property = None;
        refusal.xselection.time = x.xselectionrequest.time;
        XSendEvent(fl_display, x.xselectionrequest.requestor, False, NoEventMask, &refusal);
        return 1;
    }
    return 0;
}

}  // namespace quellmark
