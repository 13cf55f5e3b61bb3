/*
 * Opens a game's /proc/PID/mem once the process has proved to be the user's own, and moves bytes
 * through the descriptor. OpenProcessMemory sets the order: pin the process's /proc directory,
 * check owner and start time, open mem, if need be a second time with CAP_SYS_PTRACE, then check
 * the owner again on what was opened. The steps after the pin look files up through that
 * directory, so they concern one process even if its number is given away. The checks answer with
 * an OpenRefusal, whose kind None means no objection. Parsing and judging are functions of their
 * own that work on text and facts already read.
 */
#include "platform/linux/process_memory.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/linux/capabilities.h"

namespace quellmark {
namespace {

// The text of the status line that starts with `key` ("Uid:"), after it.
std::optional<std::string_view> StatusField(std::string_view status, std::string_view key) {
    std::size_t line = 0;
    while (line < status.size()) {
        // The clamp lets a last line without a newline be read as well; the next start then lies
        // past the size, which ends the loop.
        const std::size_t end = std::min(status.find('\n', line), status.size());
        const std::string_view text = status.substr(line, end - line);
        line = end + 1;
        // The key has to open the line, so a process whose name contains "Uid:" does not pass its
        // Name line off as the field.
        if (text.starts_with(key)) return text.substr(key.size());
    }
    return std::nullopt;
}

// Takes the number after the blanks at the start of `text`, in `base`.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& number, int base = 10) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // An unsigned number takes no sign here, and one too large for its type is an error instead of
    // wrapping: 4294967296 is refused as a 32-bit id.
    const auto [next, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || next == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return true;
}

// The four ids after "Uid:" or "Gid:".
bool ParseIds(std::string_view status, std::string_view key, std::array<std::uint32_t, 4>& ids) {
    std::optional<std::string_view> text = StatusField(status, key);
    if (!text) return false;
    // TakeNumber cuts what it read off the text, so the four calls walk along the row: real,
    // effective, saved and filesystem id. OwnershipRefusal relies on the real id being the first.
    for (std::uint32_t& id : ids) {
        if (!TakeNumber(*text, id)) return false;
    }
    return true;
}

// The hexadecimal set after "CapPrm:" and the like.
std::optional<std::uint64_t> ParseSet(std::string_view status, std::string_view key) {
    std::optional<std::string_view> text = StatusField(status, key);
    std::uint64_t set = 0;
    // The digits carry no 0x prefix: "0000000000080000" is the set with bit 19 alone.
    if (!text || !TakeNumber(*text, set, 16)) return std::nullopt;
    return set;
}

std::string UserName(std::uint32_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    // A missing entry is no error: the call returns 0 and leaves the result null, so both are
    // tested. A record too large for the buffer also falls back to the bare number. The name
    // points into the buffer and is copied before that goes.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return "user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "user (uid " + std::to_string(uid) + ")";
}

std::string GroupName(std::uint32_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return "group " + std::string(found->gr_name) + " (gid " + std::to_string(gid) + ")";
    }
    return "group (gid " + std::to_string(gid) + ")";
}

// The reason starts with the system's own words, as in "Permission denied: the game runs as ...".
// A cause has no full stop of its own, because PermissionAdvice adds one after the reason.
OpenRefusal Refusal(RefusalKind kind, int error, std::string cause = {}) {
    std::string reason = std::strerror(error);
    if (!cause.empty()) reason += ": " + cause;
    return {kind, error, std::move(reason)};
}

// Repeats an open that a signal interrupted. Any other failure returns at once, with errno still
// telling the cause.
template <typename Open>
int Retrying(Open open) {
    int fd;
    do {
        fd = open();
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// One read may bring less than the whole file, so it reads on until a count of 0 marks the end.
bool ReadAll(int fd, std::string& text) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        text.append(chunk, static_cast<std::size_t>(count));
        // Bounds what is gathered: a text of exactly 65,536 bytes still passes, a longer one
        // fails.
        if (text.size() > 65536) return false;
    }
}

std::string Hex64(std::uint64_t value) {
    // Sixteen digits and the terminating null. The zeros in front keep the width that the status
    // file uses for its capability sets.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The name is looked up under the open directory, so the file is the pinned process's or the open
// fails, whatever process bears the number by now.
bool ReadFileAt(int directory, const char* name, std::string& text) {
    const UniqueFd file(Retrying([&] { return openat(directory, name, O_RDONLY | O_CLOEXEC); }));
    return file && ReadAll(file.Get(), text);
}

FileOwner OwnerOf(const struct stat& file) {
    return {static_cast<std::uint32_t>(file.st_uid), static_cast<std::uint32_t>(file.st_gid)};
}

}  // namespace

std::optional<ProcessOwner> ParseProcessOwner(std::string_view status) {
    ProcessOwner owner;
    // A row that is missing or has fewer than four ids gives no owner at all, so a partly filled
    // one is not compared with the user's ids.
    if (!ParseIds(status, "Uid:", owner.uids) || !ParseIds(status, "Gid:", owner.gids)) {
        return std::nullopt;
    }
    return owner;
}

// All eight ids must match, not just the effective ones: a process with the uids 1000, 0, 0, 0 is
// owned neither by 1000 nor by 0.
bool OwnedBy(const ProcessOwner& owner, std::uint32_t uid, std::uint32_t gid) {
    for (const std::uint32_t id : owner.uids) {
        if (id != uid) return false;
    }
    for (const std::uint32_t id : owner.gids) {
        if (id != gid) return false;
    }
    return true;
}

// Names the first id that differs, users before groups. If none differs, the result is an empty
// refusal, so it is for owners already known not to match.
OpenRefusal OtherUserRefusal(const ProcessOwner& owner, std::uint32_t uid, std::uint32_t gid) {
    for (const std::uint32_t id : owner.uids) {
        if (id != uid) {
            return Refusal(RefusalKind::OtherUser, EACCES,
                           "the game runs as " + UserName(id) + ", Quellmark as " + UserName(uid));
        }
    }
    for (const std::uint32_t id : owner.gids) {
        if (id != gid) {
            return Refusal(
                RefusalKind::OtherUser, EACCES,
                "the game runs in " + GroupName(id) + ", Quellmark in " + GroupName(gid));
        }
    }
    return {};
}

std::optional<HeldCapabilities> ParseHeldCapabilities(std::string_view status) {
    const std::optional<std::uint64_t> permitted = ParseSet(status, "CapPrm:");
    const std::optional<std::uint64_t> effective = ParseSet(status, "CapEff:");
    const std::optional<std::uint64_t> ambient = ParseSet(status, "CapAmb:");
    // All three sets are required. A status that lacks one makes ReadProcessFacts refuse the
    // process instead of taking the missing set for an empty one.
    if (!permitted || !effective || !ambient) return std::nullopt;
    return HeldCapabilities{*permitted, *effective, *ambient};
}

std::optional<std::uint64_t> ParseStartTime(std::string_view stat) {
    // The name in parentheses may hold spaces and parentheses of its own; the
    // fields after its last ")" start with the third.
    const std::size_t name = stat.rfind(')');
    if (name == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(name + 1);
    // For "42 (a) b) S 1 ..." the cut after the last parenthesis leaves " S 1 ...", where S is
    // field 3. Nineteen fields, 3 to 21, are dropped, and field 22 is the start time in clock
    // ticks since boot.
    for (int field = 3; field <= 22; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        // The text ended before field 22.
        if (end == 0) return std::nullopt;
        if (field == 22) {
            std::uint64_t ticks = 0;
            const auto [next, error] = std::from_chars(rest.data(), rest.data() + end, ticks);
            // The digits must fill the field: "12x" is refused, not read as 12.
            if (error != std::errc() || next != rest.data() + end) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

// Nanoseconds on the clock that runs on while the machine is suspended, as the start times in
// /proc/PID/stat do. CLOCK_MONOTONIC stands still then and would fall behind them.
std::uint64_t BootTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The order of the tests decides which reason the user reads: another user's process first, then
// changed ids, then capabilities, and last the owner of the mem file.
OpenRefusal OwnershipRefusal(const ProcessFacts& facts, std::uint32_t uid, std::uint32_t gid) {
    constexpr std::string_view kChanged = "the game's process changed its privileges: ";
    const ProcessOwner& owner = facts.owner;
    if (!OwnedBy(owner, uid, gid)) {
        // The real ids tell who started the process. For user 1000, the uids 0, 0, 0, 0 are
        // another user's process, while 1000, 0, 0, 0 are one's own that changed its privileges.
        if (owner.uids[0] != uid || owner.gids[0] != gid) return OtherUserRefusal(owner, uid, gid);
        // Started by the user, it runs as another: a set-user-id or
        // set-group-id program, or one that took other ids since.
        for (const std::uint32_t id : owner.uids) {
            if (id != uid) {
                return Refusal(RefusalKind::ChangedPrivileges, EACCES,
                               std::string(kChanged) + "started by " + UserName(uid) +
                                   ", it runs as " + UserName(id));
            }
        }
        // Reached only when all the uids match; OwnedBy said no, so one of the gids differs and
        // this loop returns.
        for (const std::uint32_t id : owner.gids) {
            if (id != gid) {
                return Refusal(RefusalKind::ChangedPrivileges, EACCES,
                               std::string(kChanged) + "started in " + GroupName(gid) +
                                   ", it runs in " + GroupName(id));
            }
        }
    }
    // The kernel lets a program into a process that holds capabilities only
    // if it holds them too; Quellmark's CAP_SYS_PTRACE would pass that by.
    // Root holds every one of its own: none is a privilege the user lacks.
    const HeldCapabilities& held = facts.capabilities;
    if (uid != 0 && held.Any()) {
        return Refusal(RefusalKind::HoldsCapabilities, EACCES,
                       "the game's process holds capabilities (CapPrm " + Hex64(held.permitted) +
                           ", CapEff " + Hex64(held.effective) + ", CapAmb " +
                           Hex64(held.ambient) + ")");
    }
    // A process that made itself not dumpable (as key agents do), or that
    // dropped the privileges of a set-user-id program, has its files owned by
    // root: the kernel keeps others out of its memory unless they hold
    // CAP_SYS_PTRACE, and Quellmark keeps out of it with the capability too.
    auto isTheUsers = [&](const FileOwner& file) { return file.uid == uid && file.gid == gid; };
    // Before the open there is no descriptor, and the looked-up file alone decides. After it, both
    // must be the user's.
    if (!isTheUsers(facts.memory) || (facts.opened && !isTheUsers(*facts.opened))) {
        return Refusal(RefusalKind::ChangedPrivileges, EACCES,
                       std::string(kChanged) + "it is not dumpable");
    }
    return {};
}

// Callers whose failure has nothing to do with ptrace pass -1 and false, so that a permission
// error comes out as Denied, without blame on Yama.
OpenRefusal RefusalOf(int error, int yamaScope, bool holdsPtrace) {
    switch (error) {
        case ENOENT:
        case ESRCH: return Refusal(RefusalKind::Gone, error);
        case EACCES:
        case EPERM: break;
        default: return Refusal(RefusalKind::Failed, error);
    }
    const std::string scope = "(Yama ptrace_scope " + std::to_string(yamaScope) + ")";
    // Tested before the others and whatever the capability, since Yama at this scope refuses its
    // holders too.
    if (yamaScope >= 3) {
        return Refusal(RefusalKind::PtraceRestricted, error,
                       "the kernel's ptrace restriction " + scope +
                           " lets no program read another program's memory");
    }
    // A program that holds the capability gets past scopes 1 and 2, so for it Yama is not the
    // reason and the refusal ends as Denied.
    if (yamaScope == 2 && !holdsPtrace) {
        return Refusal(RefusalKind::PtraceRestricted, error,
                       "the kernel's ptrace restriction " + scope +
                           " lets only a program with the CAP_SYS_PTRACE capability read another "
                           "program's memory");
    }
    if (yamaScope == 1 && !holdsPtrace) {
        return Refusal(RefusalKind::PtraceRestricted, error,
                       "the kernel's ptrace restriction " + scope +
                           " lets a program read the memory only of the programs it started, "
                           "unless it has the CAP_SYS_PTRACE capability");
    }
    return Refusal(RefusalKind::Denied, error);
}

int ReadYamaScope() {
    std::ifstream file("/proc/sys/kernel/yama/ptrace_scope");
    int scope = -1;
    // A failed extraction can leave 0 in scope, which would read as a Yama without restrictions,
    // so -1 is returned outright.
    if (!(file >> scope)) return -1;
    return scope;
}

// Only a permission error can turn out differently with the capability. For an ordinary user that
// takes scope 1 or 2. Root gets the second try at any scope: OwnershipRefusal lets root's
// processes hold capabilities, and the kernel may refuse a caller that does not hold them in
// effect.
bool RetryWithPtrace(int error, int yamaScope, std::uint32_t uid) {
    if (error != EACCES && error != EPERM) return false;
    return yamaScope == 1 || yamaScope == 2 || uid == 0;
}

// The number is used just this once. The open directory stands for the process itself: after its
// end, lookups through it fail, even when a newer process has taken the number.
UniqueFd PinProcess(std::uint32_t processId, OpenRefusal& refusal) {
    refusal = {};
    const std::string path = "/proc/" + std::to_string(processId);
    UniqueFd directory(
        Retrying([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!directory) refusal = RefusalOf(errno, -1, false);
    return directory;
}

// A negative memory means that nothing is open yet, and facts.opened stays empty. The refusal
// tells something only when no facts are returned.
std::optional<ProcessFacts> ReadProcessFacts(int directory, int memory, OpenRefusal& refusal) {
    refusal = {};
    std::string status;
    if (!ReadFileAt(directory, "status", status)) {
        refusal = RefusalOf(errno, -1, false);
        return std::nullopt;
    }
    const std::optional<ProcessOwner> owner = ParseProcessOwner(status);
    const std::optional<HeldCapabilities> capabilities = ParseHeldCapabilities(status);
    if (!owner || !capabilities) {
        // EINVAL comes from no system call here. It makes the kind Failed, so a status that cannot
        // be understood refuses the process, and PermissionAdvice stays silent about it.
        refusal = RefusalOf(EINVAL, -1, false);
        return std::nullopt;
    }
    ProcessFacts facts{*owner, *capabilities, {}, std::nullopt};
    // The lookup brings the file's owner up to date, also for the
    // descriptor's fstat after it.
    struct stat file {};
    if (fstatat(directory, "mem", &file, 0) != 0) {
        refusal = RefusalOf(errno, -1, false);
        return std::nullopt;
    }
    facts.memory = OwnerOf(file);
    if (memory >= 0) {
        if (fstat(memory, &file) != 0) {
            refusal = RefusalOf(errno, -1, false);
            return std::nullopt;
        }
        facts.opened = OwnerOf(file);
    }
    return facts;
}

OpenRefusal CheckOwnership(int directory, int memory, std::uint32_t uid, std::uint32_t gid) {
    OpenRefusal refusal;
    const std::optional<ProcessFacts> facts = ReadProcessFacts(directory, memory, refusal);
    return facts ? OwnershipRefusal(*facts, uid, gid) : refusal;
}

OpenRefusal CheckStartTime(int directory, std::uint64_t startedBy) {
    std::string stat;
    if (!ReadFileAt(directory, "stat", stat)) return RefusalOf(errno, -1, false);
    const std::optional<std::uint64_t> ticks = ParseStartTime(stat);
    const long perSecond = sysconf(_SC_CLK_TCK);
    // The test of perSecond also guards the division below against zero.
    if (!ticks || perSecond <= 0) return RefusalOf(EINVAL, -1, false);
    // The tick's start: a process counted in it started then or later.
    const std::uint64_t started = *ticks * (1'000'000'000u / static_cast<std::uint64_t>(perSecond));
    // At 100 ticks a second a tick is 10,000,000 ns, so 12345 ticks make 123.45 s. A start at
    // 123.456 s is thus counted as 123.45 s, and the rounding down cannot refuse a process whose
    // window was first seen right after it started.
    if (started > startedBy) {
        return Refusal(RefusalKind::Reused, ESRCH,
                       "the window's process has ended and its number belongs to a newer process");
    }
    return {};
}

UniqueFd OpenPinnedMemory(int directory, bool withPtrace, int& error) {
    std::optional<PtraceCapabilityScope> capability;
    // The scope object is made just before the open and destroyed on return, so it spans this one
    // open and neither the checks nor the transfers.
    if (withPtrace) capability.emplace();
    UniqueFd memory(Retrying([&] { return openat(directory, "mem", O_RDWR | O_CLOEXEC); }));
    // Copied at once, before the destructors that run on return can change errno.
    error = memory ? 0 : errno;
    return memory;
}

UniqueFd OpenProcessMemory(std::uint32_t processId, std::optional<std::uint64_t> startedBy,
                           OpenRefusal& refusal) {
    refusal = {};
    // No process is no refusal: the caller gets an empty descriptor with the kind None, for which
    // there is no advice.
    if (processId == 0) return {};
    const UniqueFd directory = PinProcess(processId, refusal);
    if (!directory) return {};
    const std::uint32_t uid = getuid();
    const std::uint32_t gid = getgid();
    // Checked before the open as well, so that another user's process is turned away before its
    // memory is opened or the capability is used.
    refusal = CheckOwnership(directory.Get(), -1, uid, gid);
    if (refusal.kind != RefusalKind::None) return {};
    if (startedBy) {
        refusal = CheckStartTime(directory.Get(), *startedBy);
        if (refusal.kind != RefusalKind::None) return {};
    }
    int error = 0;
    UniqueFd memory = OpenPinnedMemory(directory.Get(), false, error);
    if (!memory) {
        const int yamaScope = ReadYamaScope();
        // The plain open has failed by now, so a game that can be opened without the capability
        // never has it raised.
        if (RetryWithPtrace(error, yamaScope, uid) && MayRaisePtraceCapability()) {
            memory = OpenPinnedMemory(directory.Get(), true, error);
        }
        if (!memory) {
            // A process that changed since the checks is told as it is now.
            refusal = CheckOwnership(directory.Get(), -1, uid, gid);
            // If the process still passes, the open's own error is explained, with the scope read
            // right after the failure.
            if (refusal.kind == RefusalKind::None) {
                refusal = RefusalOf(error, yamaScope, MayRaisePtraceCapability());
            }
            return {};
        }
    }
    // The open waits for an exec under way and reaches the new image, which
    // may be a set-user-id program's: what was opened is checked now.
    refusal = CheckOwnership(directory.Get(), memory.Get(), uid, gid);
    // The descriptor just opened closes as it goes out of scope; the caller gets only one that
    // passed.
    if (refusal.kind != RefusalKind::None) return {};
    return memory;
}

bool ReadProcessMemory(int memory, std::uint32_t address, void* buffer, std::size_t size) {
    ssize_t count;
    do {
        // In /proc/PID/mem the offset is the address in the process. pread takes it with each call
        // and moves no shared position, so one transfer does not depend on the one before.
        count = pread(memory, buffer, size, static_cast<off_t>(address));
    } while (count < 0 && errno == EINTR);
    // Less than the full size is a failure, as when the range runs into unmapped memory; the
    // buffer may then hold the first part, so its content counts only on true.
    return count >= 0 && static_cast<std::size_t>(count) == size;
}

bool WriteProcessMemory(int memory, std::uint32_t address, const void* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = pwrite(memory, buffer, size, static_cast<off_t>(address));
    } while (count < 0 && errno == EINTR);
    // False does not mean that nothing was written: after a short count the first bytes are
    // already in the game's memory.
    return count >= 0 && static_cast<std::size_t>(count) == size;
}

}  // namespace quellmark
