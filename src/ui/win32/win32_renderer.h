// The form tables realised as Win32 windows: the renderer that the form
// session draws through, and the message loop.
#pragma once

#include <windows.h>

#include "ui/form_renderer.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {

class Win32Renderer final : public FormRenderer {
public:
    Win32Renderer(HINSTANCE instance, int iconResource);

    Win32Renderer(const Win32Renderer&) = delete;
    Win32Renderer& operator=(const Win32Renderer&) = delete;

    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override;
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override;
    void Quit() override;
    void DropQueuedInput() override;

    // Takes and dispatches messages until Quit; returns the exit code.
    int Run();

private:
    Win32Resources resources_;
    FormEvents* events_ = nullptr;  // every window reports to the same session
};

}  // namespace quellmark
