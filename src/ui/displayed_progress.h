// How far a long operation has come, shown in the window once it has lasted
// long enough for a user to wonder: a level restored under Wine, or on a slow
// machine, takes seconds. What the renderer does meanwhile (the wait cursor,
// repaints, no input) goes on as before.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "ops/operation_progress.h"

namespace quellmark {

// Where the progress shows: the form session puts it on the button that
// started the operation.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    // 0 to 100, a few times a second; the first call comes once the operation
    // has lasted DisplayedProgress::kShownAfter.
    virtual void ShowProgress(int percent) = 0;
    // The operation is over: whatever ShowProgress changed is as before.
    virtual void HideProgress() = 0;
};

// An operation's progress passed to the renderer's, and shown on `display`
// from kShownAfter on, every kShownEvery at most and only when the percentage
// changed; hidden at its end if it was shown.
class DisplayedProgress final : public OperationProgress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kShownAfter{500};
    static constexpr std::chrono::milliseconds kShownEvery{250};

    DisplayedProgress(OperationProgress& renderer, ProgressDisplay& display,
                      std::function<Clock::time_point()> now = Clock::now)
        : renderer_(renderer), display_(display), now_(std::move(now)) {}

    void Begin() override;
    void Advance(std::size_t done, std::size_t total) override;
    void End() override;

private:
    OperationProgress& renderer_;
    ProgressDisplay& display_;
    std::function<Clock::time_point()> now_;
    int depth_ = 0;
    Clock::time_point began_{};
    Clock::time_point shownAt_{};
    int shown_ = -1;  // the percentage on display; -1 while none is
};

}  // namespace quellmark
