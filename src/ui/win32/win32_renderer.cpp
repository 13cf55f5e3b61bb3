#include "ui/win32/win32_renderer.h"

#include <string>

#include "ui/win32/win32_form.h"

namespace quellmark {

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
