// The six platform routines on Linux, for a game that runs under Wine or
// Proton: the window found over XCB, its process named by the X server
// (XRes), its memory read and written through /proc/PID/mem.
#pragma once

#include <string_view>

#include "game/platform_routines.h"
#include "platform/linux/process_memory.h"
#include "platform/linux/window_search.h"

namespace quellmark {

class LinuxPlatform final : public PlatformRoutines {
public:
    // Connected to `displayName` (empty for $DISPLAY) now, and never again.
    explicit LinuxPlatform(std::string_view displayName = {});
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

    // The connection to the X server broke: no window is found any more.
    bool ConnectionLost() const { return search_.ConnectionLost(); }

private:
    GameWindowSearch search_;
    // The latest search's window and the process the server named for it in
    // the same round trip; given once, to the ProcessIdOfWindow that follows.
    GameWindowSearch::Found found_;
    // The process the latest ProcessIdOfWindow named, and when its window was
    // first seen: the OpenGameProcess that follows refuses a process of that
    // number that started later.
    GameWindowSearch::Found named_;
    OpenRefusal refusal_;
};

}  // namespace quellmark
