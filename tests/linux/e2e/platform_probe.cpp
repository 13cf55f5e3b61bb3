// linux_platform_probe: the Linux platform routines in a process of its own,
// so that a test can run them as another user (with setpriv) or hold a game
// window in a process of another user.
//
//   linux_platform_probe open CAPTION ADDRESS [later]
//       drops the capabilities as Quellmark does at start, then one transfer
//       cycle over LinuxPlatform: a read of the word at ADDRESS
//       and a write of 0x0BADF00D to it; prints what each routine gave, the
//       reason of a refused open and the advice (newlines as \n), and whether
//       a second refusal would be told again. With "later", a search first,
//       which prints "seen WINDOW PID", and the cycle once standard input
//       gives a byte or ends.
//   linux_platform_probe caps
//       drops the capabilities as Quellmark does at start and prints the
//       sets the kernel shows: after the drop, inside a PtraceCapabilityScope
//       and after it.
//   linux_platform_probe search CAPTION COUNT [fresh]
//       COUNT searches over one LinuxPlatform, from its window mirror or,
//       with "fresh", afresh each time; prints each window found once, as
//       "found WINDOW TIMES".
//   linux_platform_probe hold CAPTION ADDRESS VALUE [undumpable|hand-over]
//       maps the page of ADDRESS, puts the word VALUE there, shows a window
//       captioned CAPTION, prints "ready WINDOW" and waits for the end of its
//       standard input. With "undumpable", it makes itself not dumpable
//       first; with "hand-over", a child of its own keeps the window and
//       waits, and the process that made the window ends.
//   linux_platform_probe keep ADDRESS VALUE
//       maps the page of ADDRESS, puts the word VALUE there, prints "ready"
//       and waits for the end of its standard input.
//   linux_platform_probe exec-cycle STAND_IN ADDRESS MEGABYTES COUNT [wait]
//       the user's side of the exec race: holds its own bytes at ADDRESS and
//       MEGABYTES of touched memory (which the exec tears down while the
//       kernel holds the process's exec lock), and becomes STAND_IN, a
//       set-user-id program that comes back here COUNT times; with "wait",
//       once its standard input gives a byte or ends.
//   linux_platform_probe race PID ADDRESS MILLISECONDS [raised]
//       the opener's side: opens PID's memory as Quellmark does (or with
//       "raised", as it does where Yama refuses every open without the
//       capability), again and again until the process ends or the time is
//       up, and through every descriptor reads the 16 bytes at ADDRESS and
//       writes its mark there; prints "racing" at its first open, then what
//       it reached and why it was refused, by kind.
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "exec_race.h"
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

int Open(const std::string& caption, std::uint32_t address, bool later) {
    DropUnusedCapabilities();
    LinuxPlatform platform;
    if (later) {
        const WindowId seen = platform.FindGameWindow(caption);
        std::printf("seen %lu %u\n", static_cast<unsigned long>(seen),
                    platform.ProcessIdOfWindow(seen));
        std::fflush(stdout);
        char byte;
        if (read(0, &byte, 1) < 0) return 1;
    }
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

int Search(const std::string& caption, int count, bool fresh) {
    LinuxPlatform platform;
    platform.UseWindowMirror(!fresh);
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

// The page of `address`, mapped readable and writable.
bool MapPage(std::uint32_t address) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::uintptr_t start = address & ~static_cast<std::uintptr_t>(page - 1);
    return mmap(reinterpret_cast<void*>(start), static_cast<std::size_t>(page),
                PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1,
                0) != MAP_FAILED;
}

// Waits for the end of standard input.
void WaitForTheEndOfInput() {
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
}

// The word `value` at `address`, in a page of its own.
bool PutWord(std::uint32_t address, std::uint32_t value) {
    if (!MapPage(address)) {
        std::printf("the page of 0x%08x cannot be mapped\n", address);
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &value, 4);
    return true;
}

int Hold(const std::string& caption, std::uint32_t address, std::uint32_t value,
         const std::string& how) {
    if (!PutWord(address, value)) return 1;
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
    if (how == "undumpable" && prctl(PR_SET_DUMPABLE, 0) != 0) return 1;
    if (how == "hand-over") {
        const pid_t keeper = fork();
        if (keeper < 0) return 1;
        if (keeper > 0) {
            // The server still names this process as the window's.
            std::printf("ready %u\n", window);
            std::fflush(stdout);
            _exit(0);
        }
        // Out of the maker's process group, whose number would stay taken.
        setsid();
    } else {
        std::printf("ready %u\n", window);
        std::fflush(stdout);
    }
    WaitForTheEndOfInput();
    return 0;
}

int Keep(std::uint32_t address, std::uint32_t value) {
    if (!PutWord(address, value)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    WaitForTheEndOfInput();
    return 0;
}

int ExecCycle(const std::string& standIn, std::uint32_t address, long megabytes,
              const std::string& count, bool wait) {
    if (!MapPage(address)) {
        std::printf("the page of 0x%08x cannot be mapped\n", address);
        return 1;
    }
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
                linuxtest::kUserImageBytes, sizeof linuxtest::kUserImageBytes);
    const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
    void* touched = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (touched == MAP_FAILED) return 1;
    std::memset(touched, 0x5A, size);
    char byte;
    // A byte or the end of the input, whichever comes.
    if (wait && read(0, &byte, 1) < 0) return 1;
    std::vector<char> self(4096);
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return 1;
    const std::string addressText = std::to_string(address);
    const std::string megabytesText = std::to_string(megabytes);
    char cycle[] = "cycle";
    char* arguments[] = {const_cast<char*>(standIn.c_str()), cycle, self.data(),
                         const_cast<char*>(addressText.c_str()),
                         const_cast<char*>(megabytesText.c_str()),
                         const_cast<char*>(count.c_str()), nullptr};
    execv(standIn.c_str(), arguments);
    std::printf("cannot run %s\n", standIn.c_str());
    return 1;
}

const char* KindName(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::None: return "none";
        case RefusalKind::Gone: return "gone";
        case RefusalKind::Reused: return "reused";
        case RefusalKind::OtherUser: return "other-user";
        case RefusalKind::ChangedPrivileges: return "changed-privileges";
        case RefusalKind::HoldsCapabilities: return "holds-capabilities";
        case RefusalKind::PtraceRestricted: return "ptrace-restricted";
        case RefusalKind::Denied: return "denied";
        case RefusalKind::Failed: break;
    }
    return "failed";
}

// The steps of OpenProcessMemory, but with CAP_SYS_PTRACE raised for the
// open at once, as where Yama refuses every open without it: only the
// checks after the open stand between an exec and the descriptor; each
// descriptor they close is counted in `closed`.
UniqueFd OpenRaised(std::uint32_t processId, OpenRefusal& refusal, long& closed) {
    const UniqueFd directory = PinProcess(processId, refusal);
    if (!directory) return {};
    refusal = CheckOwnership(directory.Get(), -1, getuid(), getgid());
    if (refusal.kind != RefusalKind::None) return {};
    int error = 0;
    UniqueFd memory = OpenPinnedMemory(directory.Get(), true, error);
    if (!memory) {
        refusal = RefusalOf(error, -1, true);
        return {};
    }
    refusal = CheckOwnership(directory.Get(), memory.Get(), getuid(), getgid());
    if (refusal.kind != RefusalKind::None) {
        ++closed;
        return {};
    }
    return memory;
}

int Race(std::uint32_t processId, std::uint32_t address, long milliseconds, bool raised) {
    DropUnusedCapabilities();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    long opened = 0, images = 0, secrets = 0, unread = 0, writes = 0, closed = 0;
    std::map<std::string, long> refused;
    while (std::chrono::steady_clock::now() < end) {
        OpenRefusal refusal;
        const UniqueFd memory =
            raised ? OpenRaised(processId, refusal, closed) : OpenProcessMemory(processId, refusal);
        if (!memory) {
            ++refused[KindName(refusal.kind)];
            if (refusal.kind == RefusalKind::Gone) break;
            continue;
        }
        if (opened++ == 0) {
            std::printf("racing\n");
            std::fflush(stdout);
        }
        // A descriptor kept for later transfers, as a cache would keep it:
        // an image whose pages are mapped a moment after the open is read too.
        char bytes[16] = {};
        bool read = false;
        for (int attempt = 0; attempt < 100 && !read; ++attempt) {
            read = ReadProcessMemory(memory.Get(), address, bytes, sizeof bytes);
            if (!read) usleep(20);
        }
        if (!read) {
            ++unread;
        } else if (std::memcmp(bytes, linuxtest::kStandInSecret, sizeof bytes) == 0) {
            ++secrets;
        } else {
            // The user's own bytes, the mark, or the zeros of a page just mapped.
            ++images;
        }
        writes += WriteProcessMemory(memory.Get(), address, linuxtest::kOpenerMark,
                                     sizeof linuxtest::kOpenerMark);
    }
    std::printf("opened=%ld\nimages=%ld\nsecrets=%ld\nunread=%ld\nwrites=%ld\n", opened, images,
                secrets, unread, writes);
    if (raised) std::printf("closed-after-open=%ld\n", closed);
    for (const auto& [kind, times] : refused) {
        std::printf("refused-%s=%ld\n", kind.c_str(), times);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "open" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "later"))) {
        return Open(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)),
                    argc == 5);
    }
    if (mode == "caps" && argc == 2) return Caps();
    if (mode == "search" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "fresh"))) {
        return Search(argv[2], std::stoi(argv[3]), argc == 5);
    }
    if (mode == "hold" && (argc == 5 || argc == 6)) {
        const std::string how = argc == 6 ? argv[5] : "";
        if (!how.empty() && how != "undumpable" && how != "hand-over") return 2;
        return Hold(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)),
                    static_cast<std::uint32_t>(std::stoul(argv[4], nullptr, 0)), how);
    }
    if (mode == "keep" && argc == 4) {
        return Keep(static_cast<std::uint32_t>(std::stoul(argv[2], nullptr, 0)),
                    static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)));
    }
    if (mode == "exec-cycle" && (argc == 6 || (argc == 7 && std::string(argv[6]) == "wait"))) {
        return ExecCycle(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)),
                         std::stol(argv[4]), argv[5], argc == 7);
    }
    if (mode == "race" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "raised"))) {
        return Race(static_cast<std::uint32_t>(std::stoul(argv[2])),
                    static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)),
                    std::stol(argv[4]), argc == 6);
    }
    std::fprintf(stderr, "usage: linux_platform_probe open CAPTION ADDRESS [later]\n"
                         "       linux_platform_probe caps\n"
                         "       linux_platform_probe search CAPTION COUNT\n"
                         "       linux_platform_probe hold CAPTION ADDRESS VALUE "
                         "[undumpable|hand-over]\n"
                         "       linux_platform_probe keep ADDRESS VALUE\n"
                         "       linux_platform_probe exec-cycle STAND_IN ADDRESS MEGABYTES "
                         "COUNT [wait]\n"
                         "       linux_platform_probe race PID ADDRESS MILLISECONDS [raised]\n");
    return 2;
}
