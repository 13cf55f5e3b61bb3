// What Quellmark tells the user, once per run, when it found the game's
// window but could not open the game's memory: why, and what to do. Every
// other failure to reach the game stays silent, as on Windows.
//
//   LinuxPlatform platform;
//   PermissionNotice notice;
//   ... after a cycle whose OpenGameProcess returned 0:
//   if (const auto advice = notice.Take(platform.LastRefusal())) show *advice;
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/process_memory.h"

namespace quellmark {

struct PermissionFacts {
    int yamaScope = -1;          // -1: the kernel has no Yama
    bool holdsPtrace = false;    // CAP_SYS_PTRACE permitted to Quellmark
    std::string executablePath;  // of the running Quellmark, for the setcap line
};

// The facts of this run: the Yama scope, the capability, /proc/self/exe.
PermissionFacts CurrentPermissionFacts();

// `sudo setcap cap_sys_ptrace=ep PATH`, the path quoted for a shell if needed.
std::string SetcapCommand(std::string_view executablePath);

// The message for a refused open, or nothing for a failure that is not about
// permission (the game ended in between, say).
std::optional<std::string> PermissionAdvice(const OpenRefusal& refusal,
                                            const PermissionFacts& facts);

// Says it once per run: the first refusal about permission gets the advice,
// every later one nothing.
class PermissionNotice {
public:
    std::optional<std::string> Take(const OpenRefusal& refusal, const PermissionFacts& facts);
    std::optional<std::string> Take(const OpenRefusal& refusal) {
        return shown_ ? std::nullopt : Take(refusal, CurrentPermissionFacts());
    }

private:
    bool shown_ = false;
};

}  // namespace quellmark
