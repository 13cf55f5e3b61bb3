// What a player waits for, in figures, as both builds' end-to-end tests
// report it: the spread, and how many came within the quarter of a second
// that a player does not notice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace quellmark::testfigures {

inline std::string Distribution(std::vector<double> milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    const std::size_t count = milliseconds.size();
    const auto at = [&](std::size_t percent) { return milliseconds[(count - 1) * percent / 100]; };
    const auto within = std::count_if(milliseconds.begin(), milliseconds.end(),
                                      [](double ms) { return ms <= 250; });
    char text[200];
    std::snprintf(text, sizeof text,
                  "min %.0f, median %.0f, 90%% %.0f, max %.0f ms; %ld of %zu within 250 ms",
                  milliseconds.front(), at(50), at(90), milliseconds.back(),
                  static_cast<long>(within), count);
    return text;
}

}  // namespace quellmark::testfigures
