#include "ui/fltk/fltk_operation_progress.h"

#include <FL/Fl.H>
#include <FL/x.H>

namespace quellmark {

void FltkOperationProgress::Begin() {
    if (depth_++ > 0) return;
    renderer_.SetBusy(true);
    Fl::flush();
    lastPaint_ = std::chrono::steady_clock::now();
}

void FltkOperationProgress::Advance() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPaint_ < kPaintInterval) return;
    lastPaint_ = now;
    // Exposures are drawn; input is dropped by the renderer while busy.
    Fl::check();
}

void FltkOperationProgress::End() {
    if (--depth_ > 0) return;
    // Whatever the server has queued for the windows by now goes, unhandled.
    // It is read without drawing (Fl::check would draw first): what the
    // operation changed shows only once input is taken again, so a click
    // made on seeing it is not dropped.
    XSync(fl_display, False);
    while (XPending(fl_display) > 0) {
        XEvent event;
        XNextEvent(fl_display, &event);
        fl_handle(event);
    }
    renderer_.SetBusy(false);
    Fl::flush();
}

}  // namespace quellmark
