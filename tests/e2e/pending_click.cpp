/*
 * Finds and answers the message boxes of another process, also while a click that opened them is
 * still being handled. A PendingClick's thread blocks in the send, and the calling thread
 * meanwhile polls for boxes and presses OK, since a handler waiting in a modal box cannot return
 * otherwise. The two threads share only the atomics done_ and handled_.
 */
#include "pending_click.h"

#include <chrono>

namespace quellmark::e2e {
namespace {

// The id Windows gives the static text of a message box. Class #32770 is shared by all standard
// dialogs, so this child tells a message box from the others.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr driver::Milliseconds kCleanupTimeout{20000};

}  // namespace

std::vector<driver::MessageBoxWindow> OpenMessageBoxes(std::uint32_t processId) {
    std::vector<driver::MessageBoxWindow> boxes;
    for (const driver::Window& window : driver::TopLevelWindows(processId)) {
        if (window.ClassName() == "#32770" &&
            GetDlgItem(window.Handle(), kMessageBoxTextId) != nullptr) {
            boxes.emplace_back(window);
        }
    }
    return boxes;
}

std::vector<ShownMessage> AnswerMessageBoxes(std::uint32_t processId) {
    std::vector<ShownMessage> shown;
    for (const driver::MessageBoxWindow& box : OpenMessageBoxes(processId)) {
        shown.push_back({box.Title(), box.Text()});
        box.PressOk();
    }
    return shown;
}

PendingClick::PendingClick(const driver::Window& control, std::uint32_t processId)
    : processId_(processId) {
    const HWND handle = control.Handle();
    // The handle is copied into the lambda, as `control` is a reference that may not outlive the
    // constructor.
    sender_ = std::thread([this, handle] {
        DWORD_PTR result = 0;
        handled_ = SendMessageTimeoutW(handle, BM_CLICK, 0, 0, SMTO_NORMAL,
                                       static_cast<UINT>(kHandlerTimeout.count()), &result) != 0;
        // Set after handled_, so whoever sees done_ true also reads the final handled_.
        done_ = true;
    });
}

PendingClick::~PendingClick() {
    try {
        if (!done_) Finish(kCleanupTimeout);
    } catch (const driver::DriverError&) {
    }
    if (done_) {
        sender_.join();
    } else {
        sender_.detach();
    }
}

std::vector<ShownMessage> PendingClick::Finish(driver::Milliseconds timeout) {
    std::vector<ShownMessage> shown;
    driver::WaitUntil(
        [&] {
            // A box that appears as the handler returns is answered too.
            const bool returned = done_;
            for (ShownMessage& message : AnswerMessageBoxes(processId_)) {
                shown.push_back(std::move(message));
            }
            return returned;
        },
        "the click's handler to return", timeout, [&] {
            std::string seen;
            for (const ShownMessage& message : shown) {
                seen += message.title + ": " + message.text + "; ";
            }
            return "boxes answered: " + seen;
        });
    // False when the send failed or ran into kHandlerTimeout.
    if (!handled_) throw driver::DriverError("the click was not handled");
    return shown;
}

}  // namespace quellmark::e2e
