// The game's memory through /proc/PID/mem: opened only for a process of the
// user who started Quellmark, read and written with pread and pwrite at the
// game's own addresses (a Wine process holds the 32-bit program's memory at
// them). The kernel writes through read-only mappings there, as a debugger's
// writes do, so the code patch lands too.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"

namespace quellmark {

// Who a process runs as, from its /proc/PID/status: real, effective, saved
// and file-system ids.
struct ProcessOwner {
    std::array<std::uint32_t, 4> uids{};
    std::array<std::uint32_t, 4> gids{};
};
std::optional<ProcessOwner> ParseProcessOwner(std::string_view status);

// Whether the process runs wholly as this user and group: all four ids of
// each. A set-user-id or set-group-id program run by the user does not, and
// with CAP_SYS_PTRACE Quellmark must not become a way into it.
bool OwnedBy(const ProcessOwner& owner, std::uint32_t uid, std::uint32_t gid);

// Why opening a game's memory failed.
enum class RefusalKind {
    None,              // it did not fail, or there was no process to open
    Gone,              // the process ended in between
    OtherUser,         // it runs as another user or group: Quellmark's own rule
    PtraceRestricted,  // the kernel's ptrace restriction (Yama) refused
    Denied,            // refused for another reason
    Failed,            // any other error
};

struct OpenRefusal {
    RefusalKind kind = RefusalKind::None;
    int error = 0;  // errno
    std::string reason;  // in the system's words, with the plain cause where known
};

// The refusal for errno `error` from opening a same-user process's memory;
// `yamaScope` is -1 without Yama, `holdsPtrace` whether CAP_SYS_PTRACE was
// permitted.
OpenRefusal RefusalOf(int error, int yamaScope, bool holdsPtrace);
// The refusal of a process that runs as `owner`, not as uid/gid.
OpenRefusal OtherUserRefusal(const ProcessOwner& owner, std::uint32_t uid, std::uint32_t gid);

// /proc/sys/kernel/yama/ptrace_scope, or -1 where the kernel has no Yama.
int ReadYamaScope();

// Opens /proc/PID/mem for reading and writing if the process is the user's,
// with CAP_SYS_PTRACE effective for the open alone. On failure `refusal` says why.
UniqueFd OpenProcessMemory(std::uint32_t processId, OpenRefusal& refusal);

// The whole value or failure: a short count is a failure, never a retry.
bool ReadProcessMemory(int memory, std::uint32_t address, void* buffer, std::size_t size);
bool WriteProcessMemory(int memory, std::uint32_t address, const void* buffer, std::size_t size);

}  // namespace quellmark
