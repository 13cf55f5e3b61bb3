#include "ui/win32/win32_renderer.h"

#include <string>

#include "ui/win32/win32_form.h"

namespace quellmark {
namespace {

// Input stops once the user stops; the bound keeps a drop from waiting on a
// source that never does.
constexpr int kDroppedPerRange = 65536;

struct MessageRange {
    UINT first;
    UINT last;
};

constexpr MessageRange kInputRanges[] = {
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
    // The caption, the frame and the close box.
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
};

}  // namespace

Win32Renderer::Win32Renderer(HINSTANCE instance, int iconResource)
    : resources_(instance, iconResource) {}

std::unique_ptr<RenderedForm> Win32Renderer::CreateForm(const FormTable& table,
                                                        RenderedForm* owner,
                                                        FormEvents& events) {
    events_ = &events;
    HWND ownerWindow = owner ? static_cast<Win32Form*>(owner)->Window() : nullptr;
    auto form = std::make_unique<Win32Form>(table, resources_, ownerWindow, events);
    if (!form->IsOpen()) return nullptr;
    return form;
}

void Win32Renderer::ShowMessage(RenderedForm& owner, std::string_view prompt,
                                std::string_view title) {
    const std::string promptText(prompt);
    const std::string titleText(title);
    MessageBoxA(static_cast<Win32Form&>(owner).Window(), promptText.c_str(), titleText.c_str(),
                MB_OK);
}

void Win32Renderer::Quit() { PostQuitMessage(0); }

// Only input is taken off the queue: paint messages stay, so nothing draws.
void Win32Renderer::DropQueuedInput() {
    MSG message;
    for (const MessageRange& range : kInputRanges) {
        for (int i = 0; i < kDroppedPerRange &&
                        PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE);
             ++i) {
        }
    }
}

int Win32Renderer::Run() {
    MSG message{};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        Win32Form* form = message.hwnd ? Win32Form::Of(GetAncestor(message.hwnd, GA_ROOT)) : nullptr;
        if (!form || !form->PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (events_) events_->Settled();
    }
    return got == -1 ? 1 : static_cast<int>(message.wParam);
}

}  // namespace quellmark
