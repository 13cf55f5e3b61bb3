// How an operation of many transfers keeps the windows alive while it runs on
// the user-interface thread: a level of thousands of sectors takes seconds to
// take or restore, one transfer cycle per value.
#pragma once

namespace quellmark {

// Begin before the first of the many transfers, Advance after each sector,
// End after the last one and before the operation shows its outcome. In
// between the user interface may show that it is busy and repaint its
// windows, but takes no input: the operation still runs to its end before
// the next input is taken.
class OperationProgress {
public:
    virtual ~OperationProgress() = default;

    virtual void Begin() = 0;
    virtual void Advance() = 0;
    virtual void End() = 0;
};

// For a user interface that shows no progress.
class NoProgress final : public OperationProgress {
public:
    void Begin() override {}
    void Advance() override {}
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

    void Advance() { progress_.Advance(); }

private:
    OperationProgress& progress_;
};

}  // namespace quellmark
