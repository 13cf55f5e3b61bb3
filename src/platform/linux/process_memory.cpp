#include "platform/linux/process_memory.h"

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/linux/capabilities.h"

namespace quellmark {
namespace {

// The four ids after "Uid:" or "Gid:".
bool ParseIds(std::string_view status, std::string_view key, std::array<std::uint32_t, 4>& ids) {
    std::size_t line = 0;
    while (line < status.size()) {
        const std::size_t end = std::min(status.find('\n', line), status.size());
        std::string_view text = status.substr(line, end - line);
        line = end + 1;
        if (!text.starts_with(key)) continue;
        text.remove_prefix(key.size());
        for (std::uint32_t& id : ids) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
                text.remove_prefix(1);
            }
            const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            if (error != std::errc() || next == text.data()) return false;
            text.remove_prefix(static_cast<std::size_t>(next - text.data()));
        }
        return true;
    }
    return false;
}

std::string UserName(std::uint32_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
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

OpenRefusal Refusal(RefusalKind kind, int error, std::string cause = {}) {
    std::string reason = std::strerror(error);
    if (!cause.empty()) reason += ": " + cause;
    return {kind, error, std::move(reason)};
}

template <typename Open>
int Retrying(Open open) {
    int fd;
    do {
        fd = open();
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ReadAll(int fd, std::string& text) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        text.append(chunk, static_cast<std::size_t>(count));
        if (text.size() > 65536) return false;
    }
}

}  // namespace

std::optional<ProcessOwner> ParseProcessOwner(std::string_view status) {
    ProcessOwner owner;
    if (!ParseIds(status, "Uid:", owner.uids) || !ParseIds(status, "Gid:", owner.gids)) {
        return std::nullopt;
    }
    return owner;
}

bool OwnedBy(const ProcessOwner& owner, std::uint32_t uid, std::uint32_t gid) {
    for (const std::uint32_t id : owner.uids) {
        if (id != uid) return false;
    }
    for (const std::uint32_t id : owner.gids) {
        if (id != gid) return false;
    }
    return true;
}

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

OpenRefusal RefusalOf(int error, int yamaScope, bool holdsPtrace) {
    switch (error) {
        case ENOENT:
        case ESRCH: return Refusal(RefusalKind::Gone, error);
        case EACCES:
        case EPERM: break;
        default: return Refusal(RefusalKind::Failed, error);
    }
    const std::string scope = "(Yama ptrace_scope " + std::to_string(yamaScope) + ")";
    if (yamaScope >= 3) {
        return Refusal(RefusalKind::PtraceRestricted, error,
                       "the kernel's ptrace restriction " + scope +
                           " lets no program read another program's memory");
    }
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
    if (!(file >> scope)) return -1;
    return scope;
}

UniqueFd OpenProcessMemory(std::uint32_t processId, OpenRefusal& refusal) {
    refusal = {};
    if (processId == 0) return {};
    // The directory pins the process: if it ends and its id is reused, the
    // files under this descriptor fail rather than name the new process.
    const std::string path = "/proc/" + std::to_string(processId);
    const UniqueFd directory(
        Retrying([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!directory) {
        refusal = RefusalOf(errno, -1, false);
        return {};
    }
    std::string status;
    {
        const UniqueFd file(
            Retrying([&] { return openat(directory.Get(), "status", O_RDONLY | O_CLOEXEC); }));
        if (!file || !ReadAll(file.Get(), status)) {
            refusal = RefusalOf(errno, -1, false);
            return {};
        }
    }
    const std::optional<ProcessOwner> owner = ParseProcessOwner(status);
    const std::uint32_t uid = getuid();
    const std::uint32_t gid = getgid();
    if (!owner) {
        refusal = RefusalOf(EINVAL, -1, false);
        return {};
    }
    if (!OwnedBy(*owner, uid, gid)) {
        refusal = OtherUserRefusal(*owner, uid, gid);
        return {};
    }
    // A process that made itself not dumpable (as key agents do) has its
    // files owned by root; the kernel keeps others out of its memory unless
    // they hold CAP_SYS_PTRACE, and so does Quellmark.
    struct stat memory {};
    if (fstatat(directory.Get(), "mem", &memory, 0) != 0) {
        refusal = RefusalOf(errno, -1, false);
        return {};
    }
    if (memory.st_uid != uid) {
        refusal = Refusal(RefusalKind::Denied, EPERM,
                          "the game's process does not let other programs read its memory");
        return {};
    }
    int error = 0;
    UniqueFd opened;
    {
        const PtraceCapabilityScope capability;
        opened = UniqueFd(
            Retrying([&] { return openat(directory.Get(), "mem", O_RDWR | O_CLOEXEC); }));
        error = errno;
    }
    if (!opened) refusal = RefusalOf(error, ReadYamaScope(), MayRaisePtraceCapability());
    return opened;
}

bool ReadProcessMemory(int memory, std::uint32_t address, void* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = pread(memory, buffer, size, static_cast<off_t>(address));
    } while (count < 0 && errno == EINTR);
    return count >= 0 && static_cast<std::size_t>(count) == size;
}

bool WriteProcessMemory(int memory, std::uint32_t address, const void* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = pwrite(memory, buffer, size, static_cast<off_t>(address));
    } while (count < 0 && errno == EINTR);
    return count >= 0 && static_cast<std::size_t>(count) == size;
}

}  // namespace quellmark
