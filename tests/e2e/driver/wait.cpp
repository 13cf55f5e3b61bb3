/*
 * Polls a caller's condition against a deadline and converts text between UTF-8 and UTF-16 in two
 * passes, one to measure and one to fill.
 */
#include "wait.h"

#include <windows.h>

#include <thread>

namespace quellmark::driver {
namespace {

constexpr Milliseconds kPollInterval{10};

}  // namespace

void WaitUntil(const std::function<bool()>& condition, const std::string& what,
               Milliseconds timeout, const std::function<std::string()>& describe) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so a zero timeout still tests it once. An
    // exception it throws ends the wait and reaches the caller.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::string message = "timed out after " + std::to_string(timeout.count()) +
                                  " ms waiting for " + what;
            if (describe) message += "; " + describe();
            throw DriverError(message);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::wstring Utf8ToWide(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text returns before the call.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With the size passed explicitly no terminator is counted: "é" is 2 bytes and gives length 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace quellmark::driver
