// The six platform routines through which every access to the game passes,
// and the reason of a refused open. The Win32 backend forwards them to
// FindWindowExA, GetWindowThreadProcessId, OpenProcess, ReadProcessMemory,
// WriteProcessMemory and CloseHandle, keeping the process handle from one
// cycle to the next while the search finds the same game; the Linux backend
// answers the first two from its mirror of the X server's windows and keeps
// the game's /proc/PID/mem descriptor while the mirror shows the same game;
// the unit tests use an in-memory fake. Whatever a backend keeps, each cycle
// calls all six in order and gets the outcome a cycle from nothing would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellmark {

// Opaque values of the platform; 0 means "none" for both.
using WindowId = std::uintptr_t;
using ProcessHandle = std::uintptr_t;

class PlatformRoutines {
public:
    virtual ~PlatformRoutines() = default;

    // A top-level window whose whole caption equals `caption` (8-bit code
    // page), ignoring letter case; the first match if several; 0 if none.
    virtual WindowId FindGameWindow(std::string_view caption) = 0;
    // The id of the process that created `window`; 0 for window 0.
    virtual std::uint32_t ProcessIdOfWindow(WindowId window) = 0;
    // A handle with full access to the process; 0 on failure. It may be one
    // that an earlier cycle which found the same window and process used.
    virtual ProcessHandle OpenGameProcess(std::uint32_t processId) = 0;
    // Both return whether all `size` bytes were moved. A failed read may leave
    // `buffer` untouched or partly written; callers do not rely on either.
    virtual bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                            std::size_t size) = 0;
    virtual bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                             std::size_t size) = 0;
    // The caller is done with the handle; the platform may keep it open for
    // the next cycle of the same game.
    virtual void CloseProcess(ProcessHandle process) = 0;

    // Why the latest OpenGameProcess that returned 0 failed, in the system's
    // words ("Access is denied"); empty when unknown. Asked only right after
    // such a failure.
    virtual std::string OpenFailureReason() const { return {}; }
};

}  // namespace quellmark
