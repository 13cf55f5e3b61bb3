#include "platform/linux/linux_platform.h"

#include <optional>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace quellmark {
namespace {

// A descriptor is 0 or more and ProcessHandle 0 means none, so a handle is
// the descriptor plus one.
ProcessHandle HandleOf(UniqueFd memory) { return static_cast<ProcessHandle>(memory.Release()) + 1; }
int DescriptorOf(ProcessHandle process) { return static_cast<int>(process - 1); }

}  // namespace

LinuxPlatform::LinuxPlatform(std::string_view displayName) : search_(displayName) {}

LinuxPlatform::LinuxPlatform(XcbConnection connection) : search_(std::move(connection)) {}

WindowId LinuxPlatform::FindGameWindow(std::string_view caption) {
    found_ = search_.Find(caption);
    return found_.window;
}

std::uint32_t LinuxPlatform::ProcessIdOfWindow(WindowId window) {
    if (window == 0) return 0;
    // Without the server's word there is no pid: _NET_WM_PID is written by
    // the client itself, and inside a PID namespace (Flatpak, bubblewrap, the
    // Steam runtime) it counts in that namespace and names some other process
    // here. Nothing outside the server can tie a window to a process, so a
    // window it names no process for is not opened.
    const GameWindowSearch::Found found = std::exchange(found_, {});
    named_ = window == found.window ? found : search_.ProcessOf(static_cast<XWindowId>(window));
    return named_.processId;
}

ProcessHandle LinuxPlatform::OpenGameProcess(std::uint32_t processId) {
    // A number that no window gave has no time to be held to.
    const std::optional<std::uint64_t> startedBy =
        processId != 0 && processId == named_.processId ? std::optional(named_.firstSeen)
                                                        : std::nullopt;
    UniqueFd memory = OpenProcessMemory(processId, startedBy, refusal_);
    return memory ? HandleOf(std::move(memory)) : 0;
}

bool LinuxPlatform::ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                               std::size_t size) {
    return process != 0 && ReadProcessMemory(DescriptorOf(process), address, buffer, size);
}

bool LinuxPlatform::WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                                std::size_t size) {
    return process != 0 && WriteProcessMemory(DescriptorOf(process), address, buffer, size);
}

void LinuxPlatform::CloseProcess(ProcessHandle process) {
    if (process != 0) UniqueFd closing(DescriptorOf(process));
}

}  // namespace quellmark
