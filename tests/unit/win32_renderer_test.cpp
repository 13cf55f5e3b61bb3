// The Win32 renderer's own window, under Wine: its timers tick from the
// message loop and may end in their own tick, the in-game keys are
// registered for the whole desktop and those another program holds are
// handed back, and a key held down is one press however often it repeats.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ignored_events.h"
#include "ui/forms.h"
#include "ui/win32/win32_renderer.h"

namespace quellmark {
namespace {

class KeyEvents final : public testing::IgnoredEvents {
public:
    void InGameKeyPressed(InGameKey key) override { pressed.push_back(key.functionKey); }

    std::vector<int> pressed;
};

// Dispatches this thread's messages for `duration`.
void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(5);
    }
}

// The window that WM_HOTKEY reaches: the renderer's message-only one.
HWND EventWindow() { return FindWindowExW(HWND_MESSAGE, nullptr, L"QuellmarkEvents", nullptr); }

void SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

TEST(Win32Renderer, ATimerTicksFromTheLoopUntilItIsDestroyedEvenInItsOwnTick) {
    Win32Renderer renderer(GetModuleHandleW(nullptr), 0);
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    timer = renderer.StartTimer(std::chrono::milliseconds(20), [&] {
        if (++ticks == 3) timer.reset();
    });
    Pump(std::chrono::milliseconds(400));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer, nullptr);
}

TEST(Win32Renderer, AKeyAnotherProgramRegisteredIsHandedBackAndTheOthersAreTaken) {
    Win32Renderer renderer(GetModuleHandleW(nullptr), 0);
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, VK_F21));
    const InGameKey keys[] = {{20}, {21}, {22}};
    EXPECT_EQ(renderer.TakeInGameKeys(keys), std::vector<InGameKey>{InGameKey{21}});
    // Taken: nobody else gets F20 now.
    EXPECT_FALSE(RegisterHotKey(nullptr, 8, MOD_CONTROL | MOD_SHIFT, VK_F20));
    renderer.ReleaseInGameKeys();
    EXPECT_TRUE(RegisterHotKey(nullptr, 8, MOD_CONTROL | MOD_SHIFT, VK_F20));
    UnregisterHotKey(nullptr, 8);
    UnregisterHotKey(nullptr, 7);
    EXPECT_TRUE(renderer.TakeInGameKeys(keys).empty());
}

// Where the system repeats a held hot key (Wine does, whatever MOD_NOREPEAT
// asks), the repeats are no presses: the next press is the one after the
// key has been let go. F20: the program's own keys belong to the programs
// that the end-to-end tests start in the same Wine session meanwhile.
TEST(Win32Renderer, AHeldKeyIsOnePressHoweverOftenItRepeats) {
    Win32Renderer renderer(GetModuleHandleW(nullptr), 0);
    KeyEvents events;
    const std::unique_ptr<RenderedForm> main = renderer.CreateForm(MainForm(), nullptr, events);
    ASSERT_NE(main, nullptr);
    const InGameKey keys[] = {{20}};
    ASSERT_TRUE(renderer.TakeInGameKeys(keys).empty());
    const HWND window = EventWindow();
    ASSERT_NE(window, nullptr);

    SendKey(VK_F20, false);
    Pump(std::chrono::milliseconds(50));
    ASSERT_TRUE(GetAsyncKeyState(VK_F20) & 0x8000) << "the key does not show as held";
    for (int i = 0; i < 5; ++i) PostMessageW(window, WM_HOTKEY, 20, 0);
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(events.pressed, std::vector<int>{20});
    SendKey(VK_F20, true);
    Pump(std::chrono::milliseconds(150));
    PostMessageW(window, WM_HOTKEY, 20, 0);
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(events.pressed, (std::vector<int>{20, 20}));

    // Queued while an operation held the windows: dropped; a quit posted
    // meanwhile stays.
    SendKey(VK_F20, true);
    Pump(std::chrono::milliseconds(150));
    PostMessageW(window, WM_HOTKEY, 20, 0);
    PostQuitMessage(3);
    renderer.DropQueuedInput();
    MSG quit{};
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 3u);
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(events.pressed, (std::vector<int>{20, 20}));
}

}  // namespace
}  // namespace quellmark
