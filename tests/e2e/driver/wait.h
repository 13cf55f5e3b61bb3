// Failures and bounded waits of the end-to-end driver. Every wait ends after
// its timeout with a DriverError that says what was awaited, so a hung or
// missing window fails one test instead of hanging the run.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace quellmark::driver {

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Milliseconds = std::chrono::milliseconds;

// Long enough for a cold Wine to start a GUI program, which takes under 1 s.
inline constexpr Milliseconds kDefaultTimeout{10000};

// Polls `condition` until it holds; throws DriverError naming `what` when it
// has not held within `timeout`. `describe`, if given, adds what was seen.
void WaitUntil(const std::function<bool()>& condition, const std::string& what,
               Milliseconds timeout = kDefaultTimeout,
               const std::function<std::string()>& describe = {});

// Text conversions between the driver's UTF-8 and the W routines' UTF-16.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace quellmark::driver
