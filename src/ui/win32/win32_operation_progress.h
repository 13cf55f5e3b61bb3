// A long operation on Win32: it runs on the user-interface thread, so while it
// makes its thousands of transfers no message is taken unless it lets one be.
#pragma once

#include <windows.h>

#include "ops/operation_progress.h"

namespace quellmark {

// From Begin to End the wait cursor shows and, every kPaintIntervalMs, the
// program's windows repaint what was uncovered; nothing else is dispatched.
// Keys and clicks that reach the windows meanwhile stay queued: the form
// session drops them before the operation's outcome shows. Messages that
// other programs send (not post) are answered during the repaints, as Windows
// answers them in any PeekMessage.
class Win32OperationProgress final : public OperationProgress {
public:
    static constexpr DWORD kPaintIntervalMs = 50;

    void Begin() override;
    void Advance(std::size_t done, std::size_t total) override;
    void End() override;

private:
    HCURSOR previousCursor_ = nullptr;
    DWORD lastPaint_ = 0;
};

}  // namespace quellmark
