// One Quellmark per user and X display, as players expect of a program they
// start from a menu: the first start owns an X selection named for its
// user, and a later start asks the owner to bring its windows to the front
// instead of opening windows of its own. The server decides who owns a
// selection, so two starts at the same moment cannot both win.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace quellmark {

class FirstInstance {
public:
    // On FLTK's open display. Either this process now owns the selection, or
    // the process that owns it has been asked to come forward.
    FirstInstance();
    ~FirstInstance();
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    // Whether another instance was found and asked to come forward; this one
    // then ends. (Should the owner quit each time it is asked, the start goes
    // on without the selection.)
    bool AskedTheFirst() const { return asked_; }

    // Called from FLTK's event loop each time a later start asks.
    void WhenAsked(std::function<void()> bringToFront) { bringToFront_ = std::move(bringToFront); }

private:
    static int Handle(void* event, void* data);
    bool Claim();
    // Asks the owner to come forward; false when it was gone meanwhile.
    bool Ask(::Window owner);

    Atom selection_ = None;
    Atom request_ = None;
    ::Window window_ = None;  // the owner's, while this process owns the selection
    bool asked_ = false;
    std::function<void()> bringToFront_;
};

}  // namespace quellmark
