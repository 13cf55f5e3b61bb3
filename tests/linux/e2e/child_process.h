// Programs a test starts, each ended by its own process id: terminated, then
// killed if it does not end in time, and always waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quellmark::linuxtest {

using Milliseconds = std::chrono::milliseconds;

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts `arguments[0]` (looked up in PATH) with standard input from
    // /dev/null, or from a pipe this object holds if `inputPipe`, and its
    // output into `outputFile`, made anew (empty: /dev/null), in
    // `workingDirectory` (empty: the test's). Throws on failure.
    static ChildProcess Start(const std::vector<std::string>& arguments,
                              const std::string& outputFile = {}, bool inputPipe = false,
                              const std::string& workingDirectory = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::uint32_t Id() const { return static_cast<std::uint32_t>(pid_); }
    bool Running();
    // Waits for the end on its own; the exit status (as waitpid gives it), or
    // throws on timeout.
    int Wait(Milliseconds timeout);
    // SIGTERM, then SIGKILL after `grace`; waits until it is gone.
    void End(Milliseconds grace = Milliseconds(5000));
    // SIGKILL at once, as a crash ends it; waits until it is gone.
    void Kill();
    // Closes the standard input pipe.
    void CloseInput();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    int input_ = -1;
};

// Runs a command to its end within `timeout`; its exit status, or -1 on timeout.
int RunToEnd(const std::vector<std::string>& arguments, Milliseconds timeout,
             const std::string& outputFile = {});

// Polls `done` every `interval` until it holds; false once `timeout` has
// passed.
template <typename Done>
bool WaitUntil(Done done, Milliseconds timeout, Milliseconds interval = Milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(interval);
    }
}

// The same, and throws once `timeout` has passed, naming `what` it waited
// for and, if `seen` is given, what it found instead.
template <typename Done>
void WaitUntil(Done done, const std::string& what, Milliseconds timeout,
               const std::function<std::string()>& seen = {}) {
    if (WaitUntil(done, timeout)) return;
    throw std::runtime_error("timed out after " + std::to_string(timeout.count()) +
                             " ms waiting for " + what + (seen ? "; " + seen() : ""));
}

}  // namespace quellmark::linuxtest
