/*
 * Reads and writes the calling thread's capability sets, and builds on that a permanent reduction
 * and a temporary raising of CAP_SYS_PTRACE. Each change reads all three sets, edits them and
 * writes all three back. DropUnusedCapabilities leaves the capability permitted but not effective,
 * the state from which PtraceCapabilityScope can raise it.
 */
#include "platform/linux/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quellmark {
namespace {

constexpr std::uint64_t kPtraceBit = std::uint64_t{1} << CAP_SYS_PTRACE;

// The raw system calls: version 3 carries the 64 bits of each set in two
// 32-bit halves.
bool Capget(__user_cap_data_struct (&data)[2]) {
    // The 0 stands for the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Capset(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

std::uint64_t Join(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(high) << 32 | low;
}

bool WriteCapabilities(const CapabilitySets& sets) {
    __user_cap_data_struct data[2] = {};
    // Half 0 takes bits 0 to 31 and half 1 the rest, so capability 40 becomes bit 8 of data[1].
    for (int half = 0; half < 2; ++half) {
        const int shift = 32 * half;
        data[half].effective = static_cast<std::uint32_t>(sets.effective >> shift);
        data[half].permitted = static_cast<std::uint32_t>(sets.permitted >> shift);
        data[half].inheritable = static_cast<std::uint32_t>(sets.inheritable >> shift);
    }
    return Capset(data);
}

}  // namespace

bool ReadCapabilities(CapabilitySets& sets) {
    __user_cap_data_struct data[2] = {};
    if (!Capget(data)) return false;
    sets.effective = Join(data[0].effective, data[1].effective);
    sets.permitted = Join(data[0].permitted, data[1].permitted);
    sets.inheritable = Join(data[0].inheritable, data[1].inheritable);
    return true;
}

bool DropUnusedCapabilities() {
    CapabilitySets sets;
    if (!ReadCapabilities(sets)) return false;
    // The ambient set would pass capabilities on to programs started from
    // here; Quellmark starts none, and keeps none for them.
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    // Masking rather than setting the bit matters: a thread cannot add to its permitted set, so
    // without the capability this must come to 0.
    sets.permitted &= kPtraceBit;
    sets.effective = 0;
    sets.inheritable = 0;
    return WriteCapabilities(sets);
}

bool MayRaisePtraceCapability() {
    CapabilitySets sets;
    return ReadCapabilities(sets) && (sets.permitted & kPtraceBit) != 0;
}

PtraceCapabilityScope::PtraceCapabilityScope() {
    CapabilitySets sets;
    // If the capability is already effective, raised_ stays false, so a nested scope does not take
    // it away from the outer one.
    if (!ReadCapabilities(sets) || (sets.permitted & kPtraceBit) == 0 ||
        (sets.effective & kPtraceBit) != 0) {
        return;
    }
    sets.effective |= kPtraceBit;
    raised_ = WriteCapabilities(sets);
}

PtraceCapabilityScope::~PtraceCapabilityScope() {
    if (!raised_) return;
    CapabilitySets sets;
    // The sets are read anew and one bit is cleared, so other changes made during the scope
    // survive. The scope must end on the thread that began it.
    if (!ReadCapabilities(sets)) return;
    sets.effective &= ~kPtraceBit;
    WriteCapabilities(sets);
}

}  // namespace quellmark
