#include "ui/win32/win32_renderer.h"

#include <optional>
#include <string>
#include <utility>

#include "ui/text_codec.h"
#include "ui/win32/win32_form.h"

namespace quellmark {
namespace {

constexpr wchar_t kEventClass[] = L"QuellmarkEvents";
// RegisterHotKey's MOD_NOREPEAT (Windows 7 on), which older headers lack.
constexpr UINT kNoRepeat = 0x4000;
// The timer that watches for held keys to be released. Ids of the timers
// handed out start above it.
constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT kReleasePollMs = 30;

UINT VirtualKeyOf(InGameKey key) { return static_cast<UINT>(VK_F1 + key.functionKey - 1); }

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
    // The in-game keys, which reach the renderer's own window.
    {WM_HOTKEY, WM_HOTKEY},
};

}  // namespace

class Win32Renderer::Timer final : public RepeatingTimer {
public:
    Timer(Win32Renderer& renderer, UINT_PTR id, std::function<void()> tick)
        : renderer_(renderer), id_(id), tick(std::move(tick)) {
        renderer_.timers_[id_] = this;
    }
    ~Timer() override {
        KillTimer(renderer_.eventWindow_.Get(), id_);
        renderer_.timers_.erase(id_);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    Win32Renderer& renderer_;
    UINT_PTR id_;

public:
    std::function<void()> tick;
};

Win32Renderer::Win32Renderer(HINSTANCE instance, int iconResource)
    : resources_(instance, iconResource), nextTimer_(kReleaseTimer + 1) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = EventWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kEventClass;
    RegisterClassExW(&windowClass);
    eventWindow_ = UniqueWindow(CreateWindowExW(0, kEventClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                nullptr, instance, nullptr));
    if (eventWindow_) {
        SetWindowLongPtrW(eventWindow_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

Win32Renderer::~Win32Renderer() {
    ReleaseInGameKeys();
    if (eventWindow_) SetWindowLongPtrW(eventWindow_.Get(), GWLP_USERDATA, 0);
}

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
// PeekMessage hands out WM_QUIT whatever the filter asks for: one that the
// operation posted goes back in the queue, for the loop to end on.
void Win32Renderer::DropQueuedInput() {
    MSG message;
    std::optional<WPARAM> quit;
    for (const MessageRange& range : kInputRanges) {
        for (int i = 0; i < kDroppedPerRange &&
                        PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE);
             ++i) {
            if (message.message == WM_QUIT) quit = message.wParam;
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(*quit));
}

std::unique_ptr<RepeatingTimer> Win32Renderer::StartTimer(std::chrono::milliseconds interval,
                                                          std::function<void()> tick) {
    const UINT_PTR id = nextTimer_++;
    auto timer = std::make_unique<Timer>(*this, id, std::move(tick));
    SetTimer(eventWindow_.Get(), id, static_cast<UINT>(interval.count()), nullptr);
    return timer;
}

// A key that another program registered already stays its own. MOD_NOREPEAT
// keeps a held key from repeating where Windows knows it; where it does not
// (Wine), the release watch below does the same.
std::vector<InGameKey> Win32Renderer::TakeInGameKeys(std::span<const InGameKey> keys) {
    std::vector<InGameKey> held;
    for (const InGameKey key : keys) {
        const HWND window = eventWindow_.Get();
        const UINT modifiers = MOD_CONTROL | MOD_SHIFT;
        const int id = key.functionKey;
        const bool taken =
            RegisterHotKey(window, id, modifiers | kNoRepeat, VirtualKeyOf(key)) ||
            (GetLastError() != ERROR_HOTKEY_ALREADY_REGISTERED &&
             RegisterHotKey(window, id, modifiers, VirtualKeyOf(key)));
        if (taken) {
            takenKeys_.push_back(key.functionKey);
        } else {
            held.push_back(key);
        }
    }
    return held;
}

void Win32Renderer::ReleaseInGameKeys() {
    for (const int functionKey : takenKeys_) UnregisterHotKey(eventWindow_.Get(), functionKey);
    takenKeys_.clear();
    heldDown_.clear();
}

void Win32Renderer::WriteLine(std::string_view title, std::string_view text) {
    const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
    if (!output || output == INVALID_HANDLE_VALUE) return;
    const std::string line = MessageLine(title, text) + "\r\n";
    DWORD written = 0;
    WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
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

LRESULT CALLBACK Win32Renderer::EventWindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    auto* renderer = reinterpret_cast<Win32Renderer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!renderer) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may throw through the system's message dispatch.
    try {
        switch (message) {
            case WM_HOTKEY: renderer->OnHotKey(static_cast<int>(wParam)); return 0;
            case WM_TIMER: renderer->OnTimer(wParam); return 0;
        }
    } catch (...) {
        PostQuitMessage(1);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Renderer::OnHotKey(int functionKey) {
    if (!heldDown_.insert(functionKey).second) return;
    SetTimer(eventWindow_.Get(), kReleaseTimer, kReleasePollMs, nullptr);
    if (events_) events_->InGameKeyPressed(InGameKey{functionKey});
}

void Win32Renderer::OnTimer(UINT_PTR id) {
    if (id == kReleaseTimer) {
        for (auto key = heldDown_.begin(); key != heldDown_.end();) {
            const bool down = (GetAsyncKeyState(static_cast<int>(VirtualKeyOf(InGameKey{*key}))) &
                               0x8000) != 0;
            key = down ? std::next(key) : heldDown_.erase(key);
        }
        if (heldDown_.empty()) KillTimer(eventWindow_.Get(), kReleaseTimer);
        return;
    }
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // A copy: the tick may destroy its timer.
    const std::function<void()> tick = found->second->tick;
    tick();
}

}  // namespace quellmark
