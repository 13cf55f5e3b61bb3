#include "ui/win32/win32_operation_progress.h"

namespace quellmark {
namespace {

// A pass over the paint messages ends by itself, as each dispatched WM_PAINT
// validates its window; the bound keeps a window that never validates from
// holding up the operation.
constexpr int kPaintsPerPass = 256;

}  // namespace

void Win32OperationProgress::Begin() {
    lastPaint_ = GetTickCount();
    previousCursor_ = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
}

void Win32OperationProgress::Advance(std::size_t, std::size_t) {
    const DWORD now = GetTickCount();
    if (now - lastPaint_ < kPaintIntervalMs) return;
    lastPaint_ = now;
    MSG message;
    for (int i = 0;
         i < kPaintsPerPass && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE);
         ++i) {
        DispatchMessageW(&message);
    }
}

void Win32OperationProgress::End() {
    // The next mouse move sets the cursor of whatever lies under it; until
    // then the one from before the operation shows again.
    SetCursor(previousCursor_ ? previousCursor_ : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
}

}  // namespace quellmark
