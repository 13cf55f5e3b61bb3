// The game's memory through /proc/PID/mem: opened only for a process of the
// user who started Quellmark, read and written with pread and pwrite at the
// game's own addresses (a Wine process holds the 32-bit program's memory at
// them). The kernel writes through read-only mappings there, as a debugger's
// writes do, so the code patch lands too.
//
// Another program of the same user may change the process between any two
// steps (end it and let its number go to another, or exec a set-user-id
// program in it), and an open of mem waits for an exec under way and then
// reaches the new image. So the process is pinned by its /proc directory, and
// what was opened is checked again after the open, on the descriptor and
// through that directory; the capability CAP_SYS_PTRACE is raised only when
// the kernel's ptrace restriction (Yama) refused the open without it.
//
// LinuxPlatform keeps the descriptor so opened from one transfer to the next
// (kept_game_memory.h): every check here is made at that open, and a kept
// descriptor reaches only the memory it was opened on, which goes with its
// process (an exec or the end makes every transfer through it fail, also
// once the number has gone to another process).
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

// The capabilities a process holds, from its /proc/PID/status (CapPrm,
// CapEff, CapAmb), one bit per capability number.
struct HeldCapabilities {
    std::uint64_t permitted = 0;
    std::uint64_t effective = 0;
    std::uint64_t ambient = 0;
    bool Any() const { return (permitted | effective | ambient) != 0; }
};
std::optional<HeldCapabilities> ParseHeldCapabilities(std::string_view status);

// The start time in /proc/PID/stat (its 22nd field), in clock ticks since
// boot, on the clock of CLOCK_BOOTTIME.
std::optional<std::uint64_t> ParseStartTime(std::string_view stat);

// CLOCK_BOOTTIME now, in nanoseconds.
std::uint64_t BootTimeNow();

// The owner of a /proc/PID file: the process's user while the kernel counts
// its memory as that user's, root once the process is not dumpable.
struct FileOwner {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
};

// What the kernel shows of a process through its pinned /proc/PID directory.
struct ProcessFacts {
    ProcessOwner owner;
    HeldCapabilities capabilities;
    FileOwner memory;  // of its mem file, as a lookup finds it now
    // Of the descriptor opened on mem, after that lookup (fstat shows the
    // owner as of the latest lookup of the file).
    std::optional<FileOwner> opened;
};

// Why opening a game's memory failed.
enum class RefusalKind {
    None,               // it did not fail, or there was no process to open
    Gone,               // the process ended in between
    Reused,             // the window's process ended and its number went to a newer one
    OtherUser,          // it runs as another user or group: Quellmark's own rule
    ChangedPrivileges,  // set-user-id, or not dumpable: the kernel's rule, and Quellmark's
    HoldsCapabilities,  // it holds capabilities: the kernel's rule, and Quellmark's
    PtraceRestricted,   // the kernel's ptrace restriction (Yama) refused
    Denied,             // refused for another reason
    Failed,             // any other error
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

// Quellmark's rule, on what the kernel shows of a process: it may be opened
// for the user uid/gid only if it runs wholly as that user, holds no
// capability, and its memory is still counted as the user's (its mem file,
// and the descriptor opened on it, owned by the user). Root holds every
// capability of its own, so for root a capability of the process is no
// privilege the user lacks. None, or the first rule broken.
OpenRefusal OwnershipRefusal(const ProcessFacts& facts, std::uint32_t uid, std::uint32_t gid);

// /proc/sys/kernel/yama/ptrace_scope, or -1 where the kernel has no Yama.
int ReadYamaScope();

// Whether an open of a process that passed OwnershipRefusal, which the kernel
// refused with `error`, is made again with CAP_SYS_PTRACE: only when Yama's
// scope 1 or 2 is what refused it, as nothing else would refuse such a
// process but a security module; or for root, whose own capability it is.
// Without Yama a refusal means the process changed in between, and the
// capability would only override the kernel's judgement of the change.
bool RetryWithPtrace(int error, int yamaScope, std::uint32_t uid);

// The steps of an open, each on the process pinned by `directory`, the
// descriptor of its /proc/PID: if the process ends, the files under it fail
// rather than name a process that took its number.
UniqueFd PinProcess(std::uint32_t processId, OpenRefusal& refusal);
// What the kernel shows of it now; with `memory`, the descriptor opened on
// its mem, that descriptor's owner too.
std::optional<ProcessFacts> ReadProcessFacts(int directory, int memory, OpenRefusal& refusal);
// The checks of OwnershipRefusal on the facts read now.
OpenRefusal CheckOwnership(int directory, int memory, std::uint32_t uid, std::uint32_t gid);
// Refuses a process that started after `startedBy` (CLOCK_BOOTTIME
// nanoseconds): one that took the number of the process meant.
OpenRefusal CheckStartTime(int directory, std::uint64_t startedBy);
// openat(directory, "mem"), with CAP_SYS_PTRACE effective for the open alone
// if `withPtrace`; errno in `error` on failure.
UniqueFd OpenPinnedMemory(int directory, bool withPtrace, int& error);

// Opens /proc/PID/mem for reading and writing if the process is the user's:
// pinned, checked, opened without the capability and, where Yama refused
// that, with it, then checked again on what was opened; a descriptor that
// fails a check is closed. With `startedBy`, the process must have started by
// then. On failure `refusal` says why.
UniqueFd OpenProcessMemory(std::uint32_t processId, std::optional<std::uint64_t> startedBy,
                           OpenRefusal& refusal);
inline UniqueFd OpenProcessMemory(std::uint32_t processId, OpenRefusal& refusal) {
    return OpenProcessMemory(processId, std::nullopt, refusal);
}

// The whole value or failure: a short count is a failure, never a retry.
bool ReadProcessMemory(int memory, std::uint32_t address, void* buffer, std::size_t size);
bool WriteProcessMemory(int memory, std::uint32_t address, const void* buffer, std::size_t size);

}  // namespace quellmark
