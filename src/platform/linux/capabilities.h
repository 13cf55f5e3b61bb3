// Quellmark's Linux capabilities. Installed with the file capability
// cap_sys_ptrace=ep it may open the memory of a game it did not start, which
// the kernel's common ptrace restriction (Yama ptrace_scope 1) otherwise
// refuses. It keeps nothing else: at start it drops every capability but
// CAP_SYS_PTRACE, and holds that one effective only while it opens a game's
// memory.
#pragma once

#include <cstdint>

namespace quellmark {

// The three sets, one bit per capability number.
struct CapabilitySets {
    std::uint64_t effective = 0;
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
};

bool ReadCapabilities(CapabilitySets& sets);

// Keeps CAP_SYS_PTRACE permitted if it was, and nothing else: no effective,
// inheritable or ambient capability. The program calls it first thing in
// main, before any thread is made (capabilities belong to each thread).
// False if the kernel refused.
bool DropUnusedCapabilities();

// Whether CAP_SYS_PTRACE is permitted, so that PtraceCapabilityScope can raise it.
bool MayRaisePtraceCapability();

// CAP_SYS_PTRACE effective for the life of the scope if it is permitted; the
// effective set as it was afterwards.
class PtraceCapabilityScope {
public:
    PtraceCapabilityScope();
    ~PtraceCapabilityScope();
    PtraceCapabilityScope(const PtraceCapabilityScope&) = delete;
    PtraceCapabilityScope& operator=(const PtraceCapabilityScope&) = delete;

private:
    bool raised_ = false;
};

}  // namespace quellmark
