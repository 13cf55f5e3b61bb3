// Quellmark keeps no capability it does not use: after the drop at start only
// CAP_SYS_PTRACE stays permitted (if it was), none is effective, and a scope
// holds CAP_SYS_PTRACE effective for its life only. Checked in a child
// process, against what the kernel shows in /proc/self/status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/linux/capabilities.h"

namespace quellmark {
namespace {

constexpr std::uint64_t kPtrace = std::uint64_t{1} << 19;  // CAP_SYS_PTRACE

// A line "CapEff:\t0000000000080000" as a number.
std::uint64_t StatusSet(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key)) {
            return std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
        }
    }
    return ~std::uint64_t{0};
}

TEST(Capabilities, OnlyPtraceStaysAndIsEffectiveOnlyInTheScope) {
    const std::uint64_t permittedBefore = StatusSet("CapPrm:");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each failed check gives its own exit code.
        if (!DropUnusedCapabilities()) _exit(10);
        if (StatusSet("CapPrm:") != (permittedBefore & kPtrace)) _exit(11);
        if (StatusSet("CapEff:") != 0) _exit(12);
        if (StatusSet("CapInh:") != 0) _exit(13);
        if (StatusSet("CapAmb:") != 0) _exit(14);
        if (MayRaisePtraceCapability() != ((permittedBefore & kPtrace) != 0)) _exit(15);
        {
            const PtraceCapabilityScope scope;
            if (StatusSet("CapEff:") != (permittedBefore & kPtrace)) _exit(16);
        }
        if (StatusSet("CapEff:") != 0) _exit(17);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
    if ((permittedBefore & kPtrace) == 0) {
        GTEST_SKIP() << "CAP_SYS_PTRACE was not permitted here: the scope could raise nothing";
    }
}

}  // namespace
}  // namespace quellmark
