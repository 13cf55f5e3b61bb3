// The six platform routines on Windows, forwarded as they stand, and the
// system's text for a refused OpenProcess.
#pragma once

#include <cstdint>
#include <string>

#include "game/platform_routines.h"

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

private:
    // GetLastError() of the latest OpenProcess that failed; formatted only
    // when asked, since a refused game fails every cycle alike.
    std::uint32_t openError_ = 0;
};

}  // namespace quellmark
