// The six platform routines on Linux, for a game that runs under Wine or
// Proton: the window found over XCB, its process named by the X server
// (XRes), its memory read and written through /proc/PID/mem.
#pragma once

#include <string>

#include "game/platform_routines.h"
#include "platform/linux/process_memory.h"
#include "platform/linux/window_search.h"

namespace quellmark {

class LinuxPlatform final : public PlatformRoutines {
public:
    // On `displayName`, empty for $DISPLAY.
    explicit LinuxPlatform(std::string displayName = {});
    // Over a connection the caller made.
    explicit LinuxPlatform(XcbConnection connection);

    WindowId FindGameWindow(std::string_view caption) override;
    std::uint32_t ProcessIdOfWindow(WindowId window) override;
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override;
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override;
    void CloseProcess(ProcessHandle process) override;
    std::string OpenFailureReason() const override { return refusal_.reason; }

    // The latest refused open in full, for PermissionNotice.
    const OpenRefusal& LastRefusal() const { return refusal_; }

private:
    GameWindowSearch search_;
    // The latest search's window and the process the server named for it in
    // the same round trip; given once, to the ProcessIdOfWindow that follows.
    GameWindowSearch::Found found_;
    OpenRefusal refusal_;
};

}  // namespace quellmark
