/*
 * Turns a refused open into the text the user reads. PermissionNotice::Take hands the refusal and
 * the facts to PermissionAdvice, which picks a paragraph by the refusal's kind and adds the setcap
 * line where the capability could help. Kinds that are not about permission give no text, and only
 * a text that is returned uses up the notice.
 */
#include "platform/linux/permission_advice.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/linux/capabilities.h"

namespace quellmark {
namespace {

// A list of what is allowed: a character not named here, such as a space, a dollar sign or a byte
// beyond ASCII, makes SetcapCommand quote the whole path.
bool ShellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating null and cuts a long target without an error. So the string is
    // built from the returned length, and a result that fills all 4096 bytes counts as cut and
    // gives way to the bare name.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "quellmark";
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

constexpr std::string_view kFoundButRefused =
    "Quellmark found the game's window but may not open the game's memory.\n\n";

}  // namespace

PermissionFacts CurrentPermissionFacts() {
    return {ReadYamaScope(), MayRaisePtraceCapability(), ExecutablePath()};
}

std::string SetcapCommand(std::string_view executablePath) {
    std::string path(executablePath);
    // An empty path is quoted too, so that the command still has an argument in that place.
    if (path.empty() || !std::all_of(path.begin(), path.end(), ShellSafe)) {
        std::string quoted = "'";
        // Only the single quote is special inside single quotes. Each one in the path closes the
        // quoting, adds an escaped quote and opens it again: /opt/it's becomes '/opt/it'\''s'.
        for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        path = quoted + "'";
    }
    return "sudo setcap cap_sys_ptrace=ep " + path;
}

std::optional<std::string> PermissionAdvice(const OpenRefusal& refusal,
                                            const PermissionFacts& facts) {
    std::string text(kFoundButRefused);
    text += "Why: " + refusal.reason + ".\n\n";
    const std::string setcap = SetcapCommand(facts.executablePath);
    switch (refusal.kind) {
        case RefusalKind::OtherUser:
            text += "Quellmark opens only the games of the user who started it. Start Quellmark as "
                    "the user who runs the game.";
            return text;
        case RefusalKind::ChangedPrivileges:
            text += "The kernel keeps other programs out of the memory of a process that changed "
                    "its privileges (a set-user-id program, or one that made itself "
                    "non-dumpable), and so does Quellmark, with or without the CAP_SYS_PTRACE "
                    "capability. Start the game as an ordinary program of your user.";
            return text;
        case RefusalKind::HoldsCapabilities:
            text += "The kernel keeps other programs out of the memory of a process that holds "
                    "capabilities they do not hold, and so does Quellmark, with or without the "
                    "CAP_SYS_PTRACE capability. Start the game as an ordinary program of your "
                    "user, without capabilities.";
            return text;
        case RefusalKind::PtraceRestricted:
            // From scope 3 on the capability does not get past Yama, so the setcap line is of use
            // only after the sysctl step and the restart.
            if (facts.yamaScope >= 3) {
                text += "This restriction can be lowered only by restarting the computer: set "
                        "kernel.yama.ptrace_scope = 1 in a file in /etc/sysctl.d, restart, then "
                        "run once in a terminal:\n\n" +
                        setcap + "\n\nand start Quellmark again.";
                return text;
            }
            text += "To let Quellmark in, run once in a terminal:\n\n" + setcap +
                    "\n\nand start Quellmark again. It uses the capability for nothing but opening "
                    "the memory of games that run as you.";
            return text;
        case RefusalKind::Denied:
            // RefusalOf gives Denied when the Yama scope does not account for the failure. With
            // the capability already held, the setcap line would change nothing, so it is left
            // out.
            if (facts.holdsPtrace) {
                text += "Quellmark already has the CAP_SYS_PTRACE capability, so something else "
                        "keeps it out: a security module, or the game runs in a sandbox.";
            } else {
                text += "If the game runs as you, run once in a terminal:\n\n" + setcap +
                        "\n\nand start Quellmark again.";
            }
            return text;
        case RefusalKind::None:
        case RefusalKind::Gone:
        case RefusalKind::Reused:
        case RefusalKind::Failed: break;
    }
    return std::nullopt;
}

std::optional<std::string> PermissionNotice::Take(const OpenRefusal& refusal,
                                                  const PermissionFacts& facts) {
    if (shown_) return std::nullopt;
    std::optional<std::string> advice = PermissionAdvice(refusal, facts);
    // A failure without advice leaves the notice unused: after a Gone, the first PtraceRestricted
    // still gets its text.
    if (advice) shown_ = true;
    return advice;
}

}  // namespace quellmark
