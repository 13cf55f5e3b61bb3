// The form tables realised as Win32 windows: the renderer that the form
// session draws through, and the message loop. A hidden message-only window
// of its own takes the timers and the in-game keys (RegisterHotKey), which
// belong to no form.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <vector>

#include "ui/form_renderer.h"
#include "ui/win32/win32_handles.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {

class Win32Renderer final : public FormRenderer {
public:
    Win32Renderer(HINSTANCE instance, int iconResource);
    ~Win32Renderer() override;

    Win32Renderer(const Win32Renderer&) = delete;
    Win32Renderer& operator=(const Win32Renderer&) = delete;

    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override;
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override;
    void Quit() override;
    void DropQueuedInput() override;
    std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override;
    std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) override;
    void ReleaseInGameKeys() override;
    // To the standard error handle, where the process has one (a GUI program
    // has none unless its starter gave it one).
    void WriteLine(std::string_view title, std::string_view text) override;
    // The game runs in this system's code page.
    std::string FromGameText(std::string_view gameText) const override {
        return std::string(gameText);
    }

    // Takes and dispatches messages until Quit; returns the exit code.
    int Run();

private:
    class Timer;
    static LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void OnHotKey(int functionKey);
    void OnTimer(UINT_PTR id);

    Win32Resources resources_;
    FormEvents* events_ = nullptr;  // every window reports to the same session
    UniqueWindow eventWindow_;      // message-only: timers and hot keys
    std::map<UINT_PTR, Timer*> timers_;
    UINT_PTR nextTimer_;
    std::vector<int> takenKeys_;  // function keys registered
    // Keys pressed and not yet seen released: what comes while a key is held
    // is its repeat, not a press.
    std::set<int> heldDown_;
};

}  // namespace quellmark
