#include "ui/displayed_progress.h"

#include <algorithm>

namespace quellmark {

void DisplayedProgress::Begin() {
    renderer_.Begin();
    if (depth_++ > 0) return;
    began_ = now_();
    shown_ = -1;
}

void DisplayedProgress::Advance(std::size_t done, std::size_t total) {
    // Shown first, then painted by the renderer's own turn.
    const Clock::time_point now = now_();
    if (depth_ > 0 && total > 0 && now - began_ >= kShownAfter &&
        (shown_ < 0 || now - shownAt_ >= kShownEvery)) {
        // Whole percents, rounded down: 100 only once every sector is done.
        const int percent = static_cast<int>(std::min(done, total) * 100 / total);
        if (percent != shown_) {
            display_.ShowProgress(percent);
            shown_ = percent;
            shownAt_ = now;
        }
    }
    renderer_.Advance(done, total);
}

void DisplayedProgress::End() {
    if (depth_ > 0 && --depth_ == 0 && shown_ >= 0) {
        display_.HideProgress();
        shown_ = -1;
    }
    renderer_.End();
}

}  // namespace quellmark
