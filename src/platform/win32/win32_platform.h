// The six platform routines on Windows and the system's text for a refused
// OpenProcess. The routines are asked as they stand, except that the game's
// process handle is kept from one cycle to the next while the window search
// finds the same window and process (KeptProcessHandle): OpenGameProcess then
// hands out the kept handle and CloseProcess leaves it open.
#pragma once

#include <cstdint>
#include <string>

#include "game/platform_routines.h"
#include "platform/win32/kept_process_handle.h"

namespace quellmark {

class Win32Platform final : public PlatformRoutines {
public:
    WindowId FindGameWindow(std::string_view caption) override;
    std::uint32_t ProcessIdOfWindow(WindowId window) override;
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override;
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override;
    void CloseProcess(ProcessHandle process) override;
    std::string OpenFailureReason() const override;

    // On by default. Off, every cycle opens and closes a handle of its own,
    // so that a test or a benchmark can set both side by side.
    void KeepProcessHandle(bool keep) { kept_.SetEnabled(keep); }
    bool KeepsProcessHandle() const { return kept_.Enabled(); }

private:
    // GetLastError() of the latest OpenProcess that failed; formatted only
    // when asked, since a refused game fails every cycle alike.
    std::uint32_t openError_ = 0;
    KeptProcessHandle kept_;
};

}  // namespace quellmark
