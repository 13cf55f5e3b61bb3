// The six platform routines on Windows, forwarded as they stand.
#pragma once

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
};

}  // namespace quellmark
