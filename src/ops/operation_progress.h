// How an operation of many transfers keeps the windows alive while it runs on
// the user-interface thread: a level of thousands of sectors takes seconds to
// take or restore, one transfer cycle per value.
#pragma once

#include <cstddef>

namespace quellmark {

// Begin before the first of the many transfers, Advance after each sector
// with the sectors done and the sectors in all, End after the last one and
// before the operation shows its outcome. In between the user interface may
// show that it is busy and how far the operation has come, and repaint its
// windows, but takes no input: the operation still runs to its end before
// the next input is taken.
class OperationProgress {
public:
    virtual ~OperationProgress() = default;

    virtual void Begin() = 0;
    virtual void Advance(std::size_t done, std::size_t total) = 0;
    virtual void End() = 0;
};

// For a user interface that shows no progress.
class NoProgress final : public OperationProgress {
public:
    void Begin() override {}
    void Advance(std::size_t, std::size_t) override {}
    void End() override {}
};

// Begin on construction, End on destruction, so that every way out of the
// transfers ends the span.
class ProgressSpan {
public:
    explicit ProgressSpan(OperationProgress& progress) : progress_(progress) { progress_.Begin(); }
    ~ProgressSpan() { progress_.End(); }
    ProgressSpan(const ProgressSpan&) = delete;
    ProgressSpan& operator=(const ProgressSpan&) = delete;

    void Advance(std::size_t done, std::size_t total) { progress_.Advance(done, total); }

private:
    OperationProgress& progress_;
};

}  // namespace quellmark
