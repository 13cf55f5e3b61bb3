// linux_platform_probe: the Linux platform routines in a process of its own,
// so that a test can run them as another user (with setpriv) or hold a game
// window in a process of another user.
//
//   linux_platform_probe open CAPTION ADDRESS
//       drops the capabilities as Quellmark does at start, then one transfer
//       cycle over LinuxPlatform: a read of the word at ADDRESS
//       and a write of 0x0BADF00D to it; prints what each routine gave, the
//       reason of a refused open and the advice (newlines as \n), and whether
//       a second refusal would be told again.
//   linux_platform_probe caps
//       drops the capabilities as Quellmark does at start and prints the
//       sets the kernel shows: after the drop, inside a PtraceCapabilityScope
//       and after it.
//   linux_platform_probe search CAPTION COUNT
//       COUNT searches over one LinuxPlatform; prints each window found once,
//       as "found WINDOW TIMES".
//   linux_platform_probe hold CAPTION ADDRESS VALUE
//       maps the page of ADDRESS, puts the word VALUE there, shows a window
//       captioned CAPTION, prints "ready WINDOW" and waits for the end of its
//       standard input.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "game/game_access.h"
#include "platform/linux/capabilities.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/permission_advice.h"

namespace {

using namespace quellmark;

std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

// "CapPrm=0000000000080000 CapEff=..." from /proc/self/status.
std::string CapabilitySets() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    std::string sets;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        const std::string text(line);
        for (const char* key : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
            if (text.starts_with(key)) {
                std::string value = text.substr(std::strlen(key));
                value.erase(0, value.find_first_not_of(" \t"));
                value.erase(value.find_last_not_of(" \t\n") + 1);
                sets += (sets.empty() ? "" : " ") + std::string(key, std::strlen(key) - 1) + "=" +
                        value;
            }
        }
    }
    if (status != nullptr) std::fclose(status);
    return sets;
}

int Caps() {
    std::printf("start=%s\n", CapabilitySets().c_str());
    std::printf("dropped=%d\n", DropUnusedCapabilities() ? 1 : 0);
    std::printf("after=%s\n", CapabilitySets().c_str());
    {
        const PtraceCapabilityScope scope;
        std::printf("scope=%s\n", CapabilitySets().c_str());
    }
    std::printf("end=%s\n", CapabilitySets().c_str());
    return 0;
}

int Open(const std::string& caption, std::uint32_t address) {
    DropUnusedCapabilities();
    LinuxPlatform platform;
    const WindowId window = platform.FindGameWindow(caption);
    const std::uint32_t processId = platform.ProcessIdOfWindow(window);
    const ProcessHandle process = platform.OpenGameProcess(processId);
    std::printf("window=%lu\npid=%u\nopened=%d\n", static_cast<unsigned long>(window), processId,
                process != 0 ? 1 : 0);
    unsigned char word[4] = {};
    if (process != 0) {
        std::printf("read=%d\n", platform.ReadMemory(process, address, word, 4) ? 1 : 0);
        std::printf("value=%u\n", static_cast<unsigned>(word[0] | word[1] << 8 | word[2] << 16 |
                                                         static_cast<unsigned>(word[3]) << 24));
        platform.CloseProcess(process);
    }
    std::printf("reason=%s\n", platform.OpenFailureReason().c_str());
    PermissionNotice notice;
    const std::optional<std::string> advice = notice.Take(platform.LastRefusal());
    std::printf("advice=%s\n", Escaped(advice.value_or("")).c_str());

    // The same cycle through GameAccess, as Quellmark makes it.
    GameAccess game(platform);
    game.WriteGameLong(address, 0x0BADF00D);
    std::printf("reached=%llu\n", static_cast<unsigned long long>(game.Counts().reached));
    const std::optional<std::string> again = notice.Take(platform.LastRefusal());
    std::printf("again=%s\n", Escaped(again.value_or("")).c_str());
    return 0;
}

int Search(const std::string& caption, int count) {
    LinuxPlatform platform;
    std::map<WindowId, int> found;
    for (int i = 0; i < count; ++i) {
        const WindowId window = platform.FindGameWindow(caption);
        platform.ProcessIdOfWindow(window);
        ++found[window];
    }
    for (const auto& [window, times] : found) {
        std::printf("found %lu %d\n", static_cast<unsigned long>(window), times);
    }
    return 0;
}

int Hold(const std::string& caption, std::uint32_t address, std::uint32_t value) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::uintptr_t start = address & ~static_cast<std::uintptr_t>(page - 1);
    void* mapped = mmap(reinterpret_cast<void*>(start), static_cast<std::size_t>(page) * 2,
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                        -1, 0);
    if (mapped == MAP_FAILED) {
        std::printf("the page of 0x%08x cannot be mapped\n", address);
        return 1;
    }
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &value, 4);

    int screen = 0;
    XcbConnection connection(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::printf("no display\n");
        return 1;
    }
    xcb_connection_t* c = connection.get();
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, roots.data->root, 20, 20, 240, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(caption.size()), caption.data());
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    XcbReply<xcb_intern_atom_reply_t> pidAtom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr));
    if (pidAtom) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32,
                            1, &pid);
    }
    xcb_map_window(c, window);
    XcbReply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready %u\n", window);
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "open" && argc == 4) {
        return Open(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)));
    }
    if (mode == "caps" && argc == 2) return Caps();
    if (mode == "search" && argc == 4) return Search(argv[2], std::stoi(argv[3]));
    if (mode == "hold" && argc == 5) {
        return Hold(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)),
                    static_cast<std::uint32_t>(std::stoul(argv[4], nullptr, 0)));
    }
    std::fprintf(stderr, "usage: linux_platform_probe open CAPTION ADDRESS\n"
                         "       linux_platform_probe caps\n"
                         "       linux_platform_probe search CAPTION COUNT\n"
                         "       linux_platform_probe hold CAPTION ADDRESS VALUE\n");
    return 2;
}
