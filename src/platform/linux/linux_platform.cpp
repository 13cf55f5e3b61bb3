#include "platform/linux/linux_platform.h"

#include <optional>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace quellmark {
namespace {

// A descriptor is 0 or more and ProcessHandle 0 means none, so a handle is
// the descriptor plus one.
ProcessHandle HandleOf(int memory) { return static_cast<ProcessHandle>(memory) + 1; }
int DescriptorOf(ProcessHandle process) { return static_cast<int>(process - 1); }

}  // namespace

LinuxPlatform::LinuxPlatform(std::string_view displayName)
    : display_(displayName), search_(display_), mirror_(display_) {
    UseWindowMirror(true);
}

LinuxPlatform::LinuxPlatform(XcbConnection connection)
    : display_(std::move(connection)), search_(display_), mirror_(display_) {
    UseWindowMirror(true);
}

LinuxPlatform::~LinuxPlatform() {
    display_.StopListening(search_);
    display_.StopListening(mirror_);
}

void LinuxPlatform::UseWindowMirror(bool use) {
    mirrored_ = use;
    // Whichever is not in use takes no events, so it forgets what they would
    // have kept true.
    if (use) {
        display_.StopListening(search_);
        search_.Forget();
        display_.Listen(mirror_);
    } else {
        display_.StopListening(mirror_);
        mirror_.Forget();
        display_.Listen(search_);
    }
}

WindowId LinuxPlatform::FindGameWindow(std::string_view caption) {
    found_ = mirrored_ ? mirror_.Find(caption) : search_.Find(caption);
    kept_.NoteSearch(caption, found_);
    return found_.window;
}

std::uint32_t LinuxPlatform::ProcessIdOfWindow(WindowId window) {
    if (window == 0) return 0;
    // Without the server's word there is no pid: _NET_WM_PID is written by
    // the client itself, and inside a PID namespace (Flatpak, bubblewrap, the
    // Steam runtime) it counts in that namespace and names some other process
    // here. Nothing outside the server can tie a window to a process, so a
    // window it names no process for is not opened.
    const FoundWindow found = std::exchange(found_, {});
    const auto asked = static_cast<XWindowId>(window);
    if (window == found.window) {
        named_ = found;
    } else {
        named_ = mirrored_ ? mirror_.ProcessOf(asked) : search_.ProcessOf(asked);
    }
    kept_.NoteProcessId(asked, named_.processId);
    return named_.processId;
}

ProcessHandle LinuxPlatform::OpenGameProcess(std::uint32_t processId) {
    if (const int kept = kept_.KeptFor(processId); kept >= 0) {
        // Opened, and checked after the open, for this very window and
        // process, which the mirror has seen neither go nor change since.
        refusal_ = {};
        return HandleOf(kept);
    }
    // A number that no window gave has no time to be held to.
    const std::optional<std::uint64_t> startedBy =
        processId != 0 && processId == named_.processId ? std::optional(named_.firstSeen)
                                                        : std::nullopt;
    UniqueFd memory = OpenProcessMemory(processId, startedBy, refusal_);
    if (!memory) return 0;
    ++memoryOpens_;
    const int descriptor = memory.Get();
    if (!kept_.Keep(memory, processId)) memory.Release();
    return HandleOf(descriptor);
}

bool LinuxPlatform::ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                               std::size_t size) {
    if (process == 0) return false;
    const bool moved = ReadProcessMemory(DescriptorOf(process), address, buffer, size);
    kept_.NoteTransfer(DescriptorOf(process), moved);
    return moved;
}

bool LinuxPlatform::WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                                std::size_t size) {
    if (process == 0) return false;
    const bool moved = WriteProcessMemory(DescriptorOf(process), address, buffer, size);
    kept_.NoteTransfer(DescriptorOf(process), moved);
    return moved;
}

void LinuxPlatform::CloseProcess(ProcessHandle process) {
    if (process == 0 || kept_.TakeBack(DescriptorOf(process))) return;
    UniqueFd closing(DescriptorOf(process));
}

void LinuxPlatform::TakeEvents() {
    display_.TakeEvents(DisplayConnection::Reading::Socket);
    if (const XWindowId window = kept_.KeptWindow(); window != 0) {
        kept_.NoteStanding(mirrored_ && !display_.Lost() ? mirror_.SerialOf(window) : 0);
    }
}

}  // namespace quellmark
