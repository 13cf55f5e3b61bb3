#include "ui/fltk/fltk_operation_progress.h"

#include <FL/Fl.H>

namespace quellmark {

void FltkOperationProgress::Begin() {
    if (depth_++ > 0) return;
    renderer_.SetBusy(true);
    Fl::flush();
    lastPaint_ = std::chrono::steady_clock::now();
}

void FltkOperationProgress::Advance(std::size_t, std::size_t) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPaint_ < kPaintInterval) return;
    lastPaint_ = now;
    // Exposures are drawn; input is dropped by the renderer while busy.
    Fl::check();
}

void FltkOperationProgress::End() {
    if (--depth_ > 0) return;
    renderer_.SetBusy(false);
    Fl::flush();
}

}  // namespace quellmark
