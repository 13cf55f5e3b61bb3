// LinuxPlatform, with every process id it was asked to open written down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/linux/linux_platform.h"

namespace quellmark::linuxtest {

// Stands between the code under test and a borrowed LinuxPlatform: each call is forwarded
// unchanged, and OpenGameProcess also leaves its process id in a public set that a test can read
// afterwards.
class RecordingPlatform : public PlatformRoutines {
public:
    explicit RecordingPlatform(LinuxPlatform& inner) : inner_(inner) {}

    WindowId FindGameWindow(std::string_view caption) override {
        return inner_.FindGameWindow(caption);
    }
    std::uint32_t ProcessIdOfWindow(WindowId window) override {
        return inner_.ProcessIdOfWindow(window);
    }
    ProcessHandle OpenGameProcess(std::uint32_t processId) override {
        // Noted before forwarding, so an attempt that fails is in the set too; repeated attempts
        // on one id leave a single entry.
        opened.insert(processId);
        return inner_.OpenGameProcess(processId);
    }
    bool ReadMemory(ProcessHandle p, std::uint32_t a, void* b, std::size_t s) override {
        return inner_.ReadMemory(p, a, b, s);
    }
    bool WriteMemory(ProcessHandle p, std::uint32_t a, const void* b, std::size_t s) override {
        return inner_.WriteMemory(p, a, b, s);
    }
    void CloseProcess(ProcessHandle p) override { inner_.CloseProcess(p); }
    std::string OpenFailureReason() const override { return inner_.OpenFailureReason(); }

    std::set<std::uint32_t> opened;

private:
    // Borrowed: the wrapped platform has to outlive this object.
    LinuxPlatform& inner_;
};

}  // namespace quellmark::linuxtest
