/*
 * Stands between an XCB client and the X server: a thread passes bytes both ways between a socket
 * pair and the server's socket, and counts on the client's side as it goes. The constructor opens
 * every descriptor before it starts the thread, since Run polls them at once. Run ends when either
 * side closes or fails, or when the destructor writes to the stop pipe.
 */
#include "counting_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"

namespace quellmark::linuxtest {
namespace {

bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        // The client may be gone while the server still has events for it.
        const ssize_t written = send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

CountingRelay::CountingRelay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':') throw std::runtime_error("DISPLAY is not local");
    // The screen number is cut off: ":0.1" gives "0", and so the socket /tmp/.X11-unix/X0.
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + number;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    server_ = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!server_ ||
        connect(server_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("the relay cannot reach " + path);
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    client_ = UniqueFd(pair[0]);
    peer_ = UniqueFd(pair[1]);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    stopped_ = UniqueFd(pipeFds[0]);
    stop_ = UniqueFd(pipeFds[1]);
    thread_ = std::thread([this] { Run(); });
}

CountingRelay::~CountingRelay() {
    const char byte = 0;
    // The byte makes stopped_ readable, which wakes a poll that has no timeout. The join must come
    // before the members are destroyed, as Run uses their descriptors until it returns.
    while (write(stop_.Get(), &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

XcbConnection CountingRelay::Connect() {
    // XCB owns the descriptor it is given and closes it at disconnect.
    XcbConnection connection(xcb_connect_to_fd(peer_.Release(), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        throw std::runtime_error("XCB could not connect through the relay");
    }
    return connection;
}

void CountingRelay::WaitUntilForwarded() const {
    const bool forwarded = WaitUntil(
        [&] {
            int unread = 0;
            // Bytes under way are either unread in the server's socket or in Run's buffer with
            // forwarding_ set. The unread count alone would be zero while Run still holds them.
            return !forwarding_ && ioctl(server_.Get(), FIONREAD, &unread) == 0 && unread == 0;
        },
        Milliseconds(10000));
    if (!forwarded) throw std::runtime_error("the relay kept the server's bytes");
}

void CountingRelay::Run() {
    bool serverSpokeLast = true;
    char buffer[65536];
    for (;;) {
        pollfd fds[3] = {{client_.Get(), POLLIN, 0}, {server_.Get(), POLLIN, 0},
                         {stopped_.Get(), POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Set before the read below empties the socket, and cleared only after the whole buffer
        // has been written to the client.
        if (fds[1].revents != 0) forwarding_ = true;
        if (fds[2].revents != 0) return;
        if (fds[0].revents != 0) {
            const ssize_t count = read(client_.Get(), buffer, sizeof buffer);
            if (count <= 0) return;
            // Several reads in a row from the client count once: request, request, answer, request
            // makes two exchanges. The flag starts true so that the first bytes count.
            if (serverSpokeLast) ++exchanges_;
            serverSpokeLast = false;
            requestBytes_ += count;
            if (!WriteAll(server_.Get(), buffer, count)) return;
        }
        if (fds[1].revents != 0) {
            const ssize_t count = read(server_.Get(), buffer, sizeof buffer);
            if (count <= 0) return;
            serverSpokeLast = true;
            if (!WriteAll(client_.Get(), buffer, count)) return;
            forwarding_ = false;
        }
    }
}

}  // namespace quellmark::linuxtest
