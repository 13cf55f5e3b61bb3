// The kept process handle serves a cycle only while the search finds what it
// found when the handle was opened, and is closed the moment it does not.
// The handles are real ones (of this process), the windows mere values: the
// cache never asks the system about a window.
#include "platform/win32/kept_process_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quellmark {
namespace {

const HWND kGameWindow = reinterpret_cast<HWND>(0x10010);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x20020);
constexpr DWORD kGamePid = 0x100;
constexpr DWORD kOtherPid = 0x104;
constexpr char kCaption[] = "Jedi Knight";

bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

class KeptProcessHandleTest : public ::testing::Test {
protected:
    // One transfer cycle as Win32Platform runs it; the handle it used.
    HANDLE Cycle(const std::string& caption, HWND window, DWORD processId, bool moved = true) {
        kept.NoteSearch(caption, window);
        kept.NoteProcessId(window, processId);
        HANDLE process = kept.KeptFor(processId);
        if (!process) {
            process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
            ++opens;
            kept.Keep(process, processId);
        }
        kept.NoteTransfer(process, moved);
        if (!kept.TakeBack(process)) CloseHandle(process);
        return process;
    }
    HANDLE GameCycle() { return Cycle(kCaption, kGameWindow, kGamePid); }

    KeptProcessHandle kept;
    int opens = 0;
};

TEST_F(KeptProcessHandleTest, ServesEveryCycleThatFindsTheSameWindowAndProcess) {
    const HANDLE first = GameCycle();
    EXPECT_TRUE(IsOpen(first));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GameCycle(), first);
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(IsOpen(first));
}

TEST_F(KeptProcessHandleTest, IsClosedAsSoonAsTheSearchOrATransferSaysItNoLongerServes) {
    struct Case {
        const char* what;
        std::function<void(KeptProcessHandle&, HANDLE)> change;
    };
    const Case cases[] = {
        {"the game's window is gone",
         [](KeptProcessHandle& k, HANDLE) { k.NoteSearch(kCaption, nullptr); }},
        {"another window comes first",
         [](KeptProcessHandle& k, HANDLE) { k.NoteSearch(kCaption, kOtherWindow); }},
        {"another profile's caption is asked for",
         [](KeptProcessHandle& k, HANDLE) {
             k.NoteSearch("Mysteries of the Sith", kGameWindow);
         }},
        {"the window names another process",
         [](KeptProcessHandle& k, HANDLE) {
             k.NoteSearch(kCaption, kGameWindow);
             k.NoteProcessId(kGameWindow, kOtherPid);
         }},
        {"the window went between the search and the process id",
         [](KeptProcessHandle& k, HANDLE) {
             k.NoteSearch(kCaption, kGameWindow);
             k.NoteProcessId(kGameWindow, 0);
         }},
        {"a transfer through it failed",
         [](KeptProcessHandle& k, HANDLE process) {
             k.NoteSearch(kCaption, kGameWindow);
             k.NoteProcessId(kGameWindow, kGamePid);
             ASSERT_EQ(k.KeptFor(kGamePid), process);
             k.NoteTransfer(process, false);
             EXPECT_TRUE(IsOpen(process)) << "closed before its cycle was done with it";
             EXPECT_TRUE(k.TakeBack(process));
         }},
        {"it was switched off", [](KeptProcessHandle& k, HANDLE) { k.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept = KeptProcessHandle();
        opens = 0;
        const HANDLE first = GameCycle();
        ASSERT_TRUE(IsOpen(first));

        c.change(kept, first);

        EXPECT_FALSE(IsOpen(first));
        // The next cycle of the game opens a handle of its own.
        GameCycle();
        EXPECT_EQ(opens, 2);
    }
}

TEST_F(KeptProcessHandleTest, SwitchedOffEveryCycleOpensAndClosesItsOwn) {
    kept.SetEnabled(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsOpen(GameCycle()));
    EXPECT_EQ(opens, 3);
    kept.SetEnabled(true);
    const HANDLE process = GameCycle();
    EXPECT_EQ(GameCycle(), process);
    EXPECT_EQ(opens, 4);
}

TEST_F(KeptProcessHandleTest, KeepsOnlyAHandleOpenedForTheProcessThatTheSearchFound) {
    kept.NoteSearch(kCaption, kGameWindow);
    kept.NoteProcessId(kGameWindow, kGamePid);
    // Another window's process id changes nothing.
    kept.NoteProcessId(kOtherWindow, kOtherPid);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    EXPECT_FALSE(kept.Keep(process, kOtherPid));
    EXPECT_EQ(kept.KeptFor(kOtherPid), nullptr);
    EXPECT_FALSE(kept.TakeBack(process));
    CloseHandle(process);

    // Before the process id is asked, nothing is handed out.
    const HANDLE first = GameCycle();
    kept.NoteSearch(kCaption, kGameWindow);
    EXPECT_EQ(kept.KeptFor(kGamePid), nullptr);
    kept.NoteProcessId(kGameWindow, kGamePid);
    EXPECT_EQ(kept.KeptFor(kGamePid), first);
    EXPECT_EQ(kept.KeptFor(kOtherPid), nullptr);
}

}  // namespace
}  // namespace quellmark
