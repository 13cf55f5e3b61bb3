/*
 * Runs an Xvfb on a display number of its own choosing and can later kill it and stand in for it,
 * to count which processes still try to connect. The constructor learns the number from a file
 * Xvfb writes to; KillAndListen then takes over the lock and the sockets of that number, and a
 * thread accepts and drops each connection. That thread and its callers share the counts under a
 * mutex, and a pipe tells it to stop. A separate scoped object points DISPLAY at a server and puts
 * the old value back.
 */
#include "private_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "e2e_session.h"

namespace quellmark::linuxtest {
namespace {

std::string SocketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
std::string LockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

// A listening Unix socket at `path`, abstract when `abstract`.
UniqueFd ListenUnix(const std::string& path, bool abstract) {
    UniqueFd socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte and takes exactly its length.
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // A path counts its ending NUL, an abstract name its leading one: for display 99 both give 2 +
    // 18 + 1 = 21 bytes.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                               (abstract ? 0 : 1));
    if (!socketFd || bind(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(socketFd.Get(), 64) != 0) {
        return {};
    }
    return socketFd;
}

UniqueFd ListenTcp(int port) {
    UniqueFd socketFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int yes = 1;
    // Lets the bind succeed while old connections on the port are still in TIME_WAIT.
    setsockopt(socketFd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!socketFd ||
        bind(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketFd.Get(), 64) != 0) {
        return {};
    }
    return socketFd;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::vector<std::string>& extraArguments,
                               const std::string& logName) {
    const std::string numberFile = Session::ScratchFile(logName + ".display");
    unlink(numberFile.c_str());
    const int fd = open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + numberFile);
    // The descriptor must reach Xvfb: a copy without close-on-exec.
    const int inherited = dup(fd);
    close(fd);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(inherited),
                                          "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    server_ = ChildProcess::Start(arguments, Session::ScratchFile(logName));
    // The child holds its own copy by now.
    close(inherited);
    std::string number;
    const bool up = WaitUntil(
        [&] {
            // An early end of Xvfb fails at once instead of using up the 20 seconds.
            if (!server_.Running()) throw std::runtime_error("Xvfb ended at its start");
            std::ifstream in(numberFile);
            return static_cast<bool>(std::getline(in, number)) && !number.empty();
        },
        Milliseconds(20000));
    unlink(numberFile.c_str());
    if (!up) throw std::runtime_error("Xvfb did not say its display");
    number_ = std::stoi(number);
    name_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    // The thread must be joined before its descriptors and the counts are destroyed; the byte
    // wakes its poll, which has no timeout.
    if (listener_.joinable()) {
        const char byte = 0;
        while (write(stop_.Get(), &byte, 1) < 0 && errno == EINTR) {
        }
        listener_.join();
    }
    if (killed_) {
        // What the killed server left, and the lock that kept its number.
        if (path_) unlink(SocketPath(number_).c_str());
        unlink(LockPath(number_).c_str());
    } else {
        server_.End();
    }
}

void PrivateXServer::KillAndListen() {
    // The lock names the test from now on, so that no other server takes the
    // number once this one is gone.
    {
        char lock[16];
        // The X lock format is the process id in ten columns and a newline: 4321 becomes six
        // spaces, the digits and the newline, 11 bytes. The block closes the file, so the text is
        // written out before the kill.
        std::snprintf(lock, sizeof lock, "%10d\n", static_cast<int>(getpid()));
        std::ofstream out(LockPath(number_), std::ios::trunc);
        out << lock;
    }
    // SIGKILL leaves the server no chance to remove its lock, which now belongs to the test.
    kill(static_cast<pid_t>(server_.Id()), SIGKILL);
    server_.Wait(Milliseconds(10000));
    // Set before the steps that can throw.
    killed_ = true;
    // The socket file outlives its server, and bind fails on a name that exists.
    unlink(SocketPath(number_).c_str());
    abstract_ = ListenUnix(SocketPath(number_), true);
    path_ = ListenUnix(SocketPath(number_), false);
    // X over TCP uses port 6000 plus the number, 6099 for display 99. This listener may be
    // missing; the two Unix ones may not.
    tcp_ = ListenTcp(6000 + number_);
    if (!abstract_ || !path_) throw std::runtime_error("the display's sockets cannot be taken");
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    stopped_ = UniqueFd(pipeFds[0]);
    stop_ = UniqueFd(pipeFds[1]);
    // Started last, since the thread reads the descriptors set above without a lock.
    listener_ = std::thread([this] { Listen(); });
}

void PrivateXServer::Listen() {
    for (;;) {
        pollfd fds[4] = {{stopped_.Get(), POLLIN, 0},
                         {abstract_.Get(), POLLIN, 0},
                         {path_.Get(), POLLIN, 0},
                         {tcp_.Get(), POLLIN, 0}};
        // Without a TCP listener the fourth entry is not polled; its revents stays 0 and the loop
        // below skips it.
        if (poll(fds, tcp_ ? 4 : 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        for (int i = 1; i < 4; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            const UniqueFd peer(accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer) continue;
            // TCP gives no peer process, so those connections count under 0, as does a failed
            // lookup.
            pid_t who = 0;
            if (i < 3) {
                ucred credentials{};
                socklen_t size = sizeof credentials;
                if (getsockopt(peer.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
                    who = credentials.pid;
                }
            }
            const std::lock_guard lock(mutex_);
            ++connections_[who];
        }
    }
}

std::map<pid_t, int> PrivateXServer::Connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

DisplayOverride::DisplayOverride(const std::string& name) {
    if (const char* previous = std::getenv("DISPLAY")) {
        previous_ = previous;
        // Tells a DISPLAY that was set but empty from one that was not set.
        had_ = true;
    }
    setenv("DISPLAY", name.c_str(), 1);
}

DisplayOverride::~DisplayOverride() {
    if (had_) {
        setenv("DISPLAY", previous_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace quellmark::linuxtest
