// An XCB connection that runs through a relay in this process, which counts
// the round trips: every time the client speaks after the server did (or
// first), a new exchange begins. A search that waits once for the server's
// answers makes one. It counts the bytes of the client's requests too.
#pragma once

#include <atomic>
#include <thread>

#include "platform/linux/unique_fd.h"
#include "platform/linux/xcb_handles.h"

namespace quellmark::linuxtest {

class CountingRelay {
public:
    // Connects to the server of $DISPLAY (a local display ":N").
    CountingRelay();
    ~CountingRelay();
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    // The client's end, once; the connection setup counts as one exchange.
    XcbConnection Connect();
    int Exchanges() const { return exchanges_.load(); }
    // Waits until everything the server has sent by now is passed on to the
    // client: an event the server sent before a reply that the test had on
    // its own connection may still be on its way here.
    void WaitUntilForwarded() const;
    long long RequestBytes() const { return requestBytes_.load(); }

private:
    void Run();

    UniqueFd client_;  // the end the relay serves; the other goes to XCB
    UniqueFd peer_;
    UniqueFd server_;
    UniqueFd stop_;     // written to end the relay
    UniqueFd stopped_;  // the relay's end of that pipe
    std::atomic<int> exchanges_{0};
    std::atomic<long long> requestBytes_{0};
    std::atomic<bool> forwarding_{false};  // between a poll that found the server's bytes and
                                           // their end on the client's side
    std::thread thread_;
};

}  // namespace quellmark::linuxtest
