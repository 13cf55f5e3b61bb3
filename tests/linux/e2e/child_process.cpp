/*
 * Starts programs with fork and exec and keeps hold of each until it has been reaped. Waiting goes
 * through Running(), the one place that calls waitpid: it stores the status and marks the process
 * reaped, after which Kill and End send no signal and Wait returns the stored status. Destruction
 * and move assignment close the input pipe first, then end a process that still runs.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace quellmark::linuxtest {

ChildProcess ChildProcess::Start(const std::vector<std::string>& arguments,
                                 const std::string& outputFile, bool inputPipe,
                                 const std::string& workingDirectory) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Both ends close at exec, but the copy dup2 makes on descriptor 0 does not carry the flag, so
    // the program keeps its input. If it inherited the write end too, it would never see the end
    // of its input after CloseInput.
    if (inputPipe && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int input = inputPipe ? pipeFds[0] : open("/dev/null", O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || out < 0) _exit(126);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        dup2(input, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Its own process group, so that a terminal's signals meant for the
        // test do not reach it unasked.
        setpgid(0, 0);
        execvp(argv[0], argv.data());
        // _exit leaves the parent's exit handlers and unflushed output alone. A failed exec shows
        // only in the status: code 127, which Wait returns as 32512 (127 * 256).
        _exit(127);
    }
    ChildProcess child;
    child.pid_ = pid;
    if (inputPipe) {
        close(pipeFds[0]);
        child.input_ = pipeFds[1];
    }
    return child;
}

ChildProcess::~ChildProcess() {
    CloseInput();
    if (pid_ > 0) End();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      status_(other.status_),
      input_(std::exchange(other.input_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        CloseInput();
        if (pid_ > 0) End();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = other.reaped_;
        status_ = other.status_;
        input_ = std::exchange(other.input_, -1);
    }
    return *this;
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

bool ChildProcess::Running() {
    // Once reaped, the id may belong to another process, so it must not be waited for or signalled
    // again.
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t result = waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
        status_ = status;
        reaped_ = true;
        return false;
    }
    return result == 0;
}

int ChildProcess::Wait(Milliseconds timeout) {
    if (!WaitUntil([this] { return !Running(); }, timeout)) {
        throw std::runtime_error("process " + std::to_string(pid_) + " did not end in time");
    }
    return status_;
}

void ChildProcess::Kill() {
    if (!Running()) return;
    kill(pid_, SIGKILL);
    if (!WaitUntil([this] { return !Running(); }, Milliseconds(5000))) {
        throw std::runtime_error("a killed process did not end");
    }
}

void ChildProcess::End(Milliseconds grace) {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (WaitUntil([this] { return !Running(); }, grace)) return;
    // A process that outlasts this wait is not reported by a throw, unlike in Kill: the destructor
    // and the noexcept move assignment call End, and an exception there would terminate the test
    // program.
    kill(pid_, SIGKILL);
    WaitUntil([this] { return !Running(); }, Milliseconds(5000));
}

int RunToEnd(const std::vector<std::string>& arguments, Milliseconds timeout,
             const std::string& outputFile) {
    ChildProcess child = ChildProcess::Start(arguments, outputFile);
    try {
        return child.Wait(timeout);
    } catch (const std::runtime_error&) {
        child.End();
        return -1;
    }
}

}  // namespace quellmark::linuxtest
