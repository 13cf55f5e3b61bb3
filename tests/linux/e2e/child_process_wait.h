/*
 * Polls a condition every 20 ms, testing it before the clock, so even a zero timeout gives it one
 * try.
 */
#pragma once

#include <thread>

namespace quellmark::linuxtest {

template <typename Done>
bool WaitUntil(Done done, Milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(Milliseconds(20));
    }
}

}  // namespace quellmark::linuxtest
