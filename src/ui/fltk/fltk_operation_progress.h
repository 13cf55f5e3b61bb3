// A long operation under FLTK: it runs inside an event's handling, so while
// it makes its thousands of transfers no event is handled unless it lets one
// be.
#pragma once

#include <chrono>

#include "ops/operation_progress.h"
#include "ui/fltk/fltk_renderer.h"

namespace quellmark {

// From Begin to End the wait cursor shows and, every kPaintInterval, the
// program's windows repaint what was uncovered; every click, key and close
// box that reaches them at a repaint is dropped. What comes after the last
// repaint the form session drops before the operation's outcome shows.
class FltkOperationProgress final : public OperationProgress {
public:
    static constexpr std::chrono::milliseconds kPaintInterval{50};

    explicit FltkOperationProgress(FltkRenderer& renderer) : renderer_(renderer) {}

    void Begin() override;
    void Advance(std::size_t done, std::size_t total) override;
    void End() override;

private:
    FltkRenderer& renderer_;
    std::chrono::steady_clock::time_point lastPaint_{};
    int depth_ = 0;
};

}  // namespace quellmark
