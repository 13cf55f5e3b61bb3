/*
 * Carries one transfer cycle to the Win32 API: find the window, ask for its process id, open the
 * process, move memory, close. Each step also tells `kept_` its outcome, and that order matters: a
 * handle is reused or kept only after the window and its id have been noted in the same cycle.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_error_text.h"

namespace quellmark {
namespace {

// PROCESS_ALL_ACCESS as the pre-Vista headers define it; every Windows version
// grants it to a process of the same user.
constexpr DWORD kProcessAllAccess = 0x001F0FFF;

HWND ToHwnd(WindowId window) { return reinterpret_cast<HWND>(window); }
HANDLE ToHandle(ProcessHandle process) { return reinterpret_cast<HANDLE>(process); }
ProcessHandle ToProcessHandle(HANDLE process) { return reinterpret_cast<ProcessHandle>(process); }
// Widens without sign extension, so 0x80000000 stays that address in a 64-bit build.
LPVOID At(std::uint32_t address) {
    return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
}

}  // namespace

WindowId Win32Platform::FindGameWindow(std::string_view caption) {
    // A string_view need not end in a null, which FindWindowExA relies on.
    const std::string name(caption);
    const HWND window = FindWindowExA(nullptr, nullptr, nullptr, name.c_str());
    kept_.NoteSearch(caption, window);
    return reinterpret_cast<WindowId>(window);
}

std::uint32_t Win32Platform::ProcessIdOfWindow(WindowId window) {
    // Stays 0 if the window is gone; noting 0 then drops a handle kept for that window.
    DWORD processId = 0;
    GetWindowThreadProcessId(ToHwnd(window), &processId);
    kept_.NoteProcessId(ToHwnd(window), processId);
    return processId;
}

ProcessHandle Win32Platform::OpenGameProcess(std::uint32_t processId) {
    if (const HANDLE kept = kept_.KeptFor(processId)) return ToProcessHandle(kept);
    const HANDLE process = OpenProcess(kProcessAllAccess, FALSE, processId);
    if (!process) {
        openError_ = GetLastError();
        return 0;
    }
    // The answer can be ignored: CloseProcess asks TakeBack, which tells a kept handle from one to
    // be closed.
    kept_.Keep(process, processId);
    return ToProcessHandle(process);
}

bool Win32Platform::ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                               std::size_t size) {
    SIZE_T moved = 0;
    // A partial transfer, say 2 bytes of 4, counts as failed.
    const bool ok = ReadProcessMemory(ToHandle(process), At(address), buffer, size, &moved) &&
                    moved == size;
    // A failure only marks the kept handle, which stays open until the cycle hands it to
    // CloseProcess or a new search finds it stale.
    kept_.NoteTransfer(ToHandle(process), ok);
    return ok;
}

bool Win32Platform::WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                                std::size_t size) {
    SIZE_T moved = 0;
    const bool ok = WriteProcessMemory(ToHandle(process), At(address), buffer, size, &moved) &&
                    moved == size;
    kept_.NoteTransfer(ToHandle(process), ok);
    return ok;
}

void Win32Platform::CloseProcess(ProcessHandle process) {
    if (!kept_.TakeBack(ToHandle(process))) CloseHandle(ToHandle(process));
}

std::string Win32Platform::OpenFailureReason() const {
    return openError_ != 0 ? ErrorText(openError_) : std::string();
}

}  // namespace quellmark
