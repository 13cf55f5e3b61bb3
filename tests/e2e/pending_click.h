// A click whose handler may run for seconds and show message boxes: sent from
// a thread of its own, so that the test can act while the handler runs (kill
// the game, repaint, press keys) and then answer every box it shows.
//
//   PendingClick restore(app.Control("Command10"), app.Process().Id());
//   ... restore.Done() is false while the restore runs ...
//   const std::vector<ShownMessage> shown = restore.Finish();
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "wait.h"
#include "window.h"

namespace quellmark::e2e {

struct ShownMessage {
    std::string title;
    std::string text;
    bool operator==(const ShownMessage&) const = default;
};

// The message boxes that the process shows now.
std::vector<driver::MessageBoxWindow> OpenMessageBoxes(std::uint32_t processId);

// Answers every box the process shows now with OK; returns what they said.
std::vector<ShownMessage> AnswerMessageBoxes(std::uint32_t processId);

class PendingClick {
public:
    // Bounds the handler, message boxes included; a longer one is a hang.
    static constexpr driver::Milliseconds kHandlerTimeout{1200000};

    // Sends BM_CLICK to `control`, a control of process `processId`.
    PendingClick(const driver::Window& control, std::uint32_t processId);
    // Answers boxes until the handler returns, for a bounded time; a sender
    // still blocked then is left to end with the test program.
    ~PendingClick();
    PendingClick(const PendingClick&) = delete;
    PendingClick& operator=(const PendingClick&) = delete;

    // The handler has returned.
    bool Done() const { return done_; }
    // Answers the message boxes as they appear until the handler has returned;
    // the boxes' texts in order. Throws DriverError after `timeout`.
    std::vector<ShownMessage> Finish(driver::Milliseconds timeout = driver::kDefaultTimeout);

private:
    std::uint32_t processId_;
    std::atomic<bool> done_{false};
    std::atomic<bool> handled_{false};  // the send did not time out
    std::thread sender_;
};

}  // namespace quellmark::e2e
