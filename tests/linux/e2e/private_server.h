// An X server of the test's own (Xvfb on a display number that no other
// server holds), which a test may kill; and, once it has gone, listeners in
// its place on every socket a client of that display would try (the
// abstract and the path socket, and TCP port 6000 + N), counting who
// connects. Its display number stays the test's until the object ends: the
// lock file names the test's process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/linux/unique_fd.h"

namespace quellmark::linuxtest {

class PrivateXServer {
public:
    // Starts Xvfb with these arguments besides its own and waits until it
    // takes clients; throws if it does not.
    explicit PrivateXServer(const std::vector<std::string>& extraArguments = {},
                            const std::string& logName = "private-xvfb.log");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Name() const { return name_; }  // ":N"

    // Kills the server at once and, before anything could connect in its
    // place, listens on its sockets; throws if a socket cannot be taken.
    void KillAndListen();

    // The connections the listeners took, each closed at once, by the
    // connecting process (0 for TCP, which does not tell it).
    std::map<pid_t, int> Connections() const;
    // Whether TCP port 6000 + N could be listened on.
    bool ListensOnTcp() const { return tcp_.Get() >= 0; }

private:
    void Listen();

    int number_ = -1;
    std::string name_;
    ChildProcess server_;
    bool killed_ = false;
    UniqueFd abstract_, path_, tcp_;
    UniqueFd stop_, stopped_;
    std::thread listener_;
    mutable std::mutex mutex_;
    std::map<pid_t, int> connections_;
};

// $DISPLAY set to another display for the life of the object, for the
// programs the test starts and the test's own connections made meanwhile.
class DisplayOverride {
public:
    explicit DisplayOverride(const std::string& name);
    ~DisplayOverride();
    DisplayOverride(const DisplayOverride&) = delete;
    DisplayOverride& operator=(const DisplayOverride&) = delete;

private:
    std::string previous_;
    bool had_ = false;
};

}  // namespace quellmark::linuxtest
