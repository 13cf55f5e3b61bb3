// The time that the guard of the level keeps its reports apart by; the tests
// hand in a clock of their own.
#pragma once

#include <chrono>

namespace quellmark {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

class SteadyClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace quellmark
