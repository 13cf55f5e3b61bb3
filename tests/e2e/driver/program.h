// Programs that a test starts, each ended by its own process handle when the
// Program goes away, and the paths of the programs under test, which ctest
// hands to the test executable as `--program NAME=PATH`.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wait.h"

namespace quellmark::driver {

// A handle closed on destruction.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;

    HANDLE Get() const { return handle_; }
    HANDLE Release();
    void Reset();
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_ = nullptr;
};

// What a program is started with besides its arguments.
struct StartOptions {
    // "NAME=value", set in its environment on top of this process's.
    std::vector<std::string> environment;
    // Where its standard output and error go, appended: a file made if
    // missing; empty for nowhere.
    std::string outputFile;
};

class Program {
public:
    // Starts `path` with `arguments` (UTF-8, quoted as the C runtime splits
    // them) in `workingDirectory` (empty: this process's). Unix paths are
    // taken as Wine's Z: drive paths. Throws DriverError if it cannot start.
    static Program Start(const std::string& path, const std::vector<std::string>& arguments = {},
                         const std::string& workingDirectory = {},
                         const StartOptions& options = {});

    // Ends the process if it still runs and waits for it, bounded.
    ~Program();
    Program(Program&&) noexcept = default;
    Program& operator=(Program&& other) noexcept;

    std::uint32_t Id() const { return id_; }
    HANDLE Handle() const { return process_.Get(); }
    bool IsRunning() const;
    // The exit code once the process has ended; throws on timeout.
    std::uint32_t WaitForExit(Milliseconds timeout = kDefaultTimeout) const;
    // Terminates the process and waits until it is gone.
    void End();

private:
    Program(UniqueHandle process, std::uint32_t id) : process_(std::move(process)), id_(id) {}

    UniqueHandle process_;
    std::uint32_t id_ = 0;
};

// A Unix path (starting with '/') as the Windows path Wine maps it to; any
// other path unchanged.
std::string ToWindowsPath(const std::string& path);

// Keeps the `--program NAME=PATH` arguments and removes them from argv.
void TakeProgramArguments(int& argc, char** argv);
// The path given for NAME; throws DriverError naming the missing argument.
std::string ProgramPath(const std::string& name);

}  // namespace quellmark::driver
