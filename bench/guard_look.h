// One look of the guard of the level (ops/level_guard.h) timed over any game
// access: at a level untouched since its snapshot, the look's steady cost,
// 10 of which every second are the cost of guarding; and after a flood of
// every sector's flags, the look that puts them back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game_access.h"

namespace quellmark::bench {

struct GuardLookFigures {
    std::int32_t sectors = 0;
    std::uint64_t transfers = 0;       // of one untouched look
    double millis = 0;                 // median
    double low = 0;
    double high = 0;
    std::uint64_t floodTransfers = 0;  // of one look that puts back a flood
    double floodMillis = 0;            // median
    // The untouched looks' share of one core at 10 looks a second.
    double PerSecondMillis() const { return millis * 10; }
};

// Writes bytes into the game's memory in one go, by the target's own means
// and apart from what is timed: the cheater's part.
using BlockWriter = std::function<void(std::uint32_t address, const std::vector<std::uint8_t>&)>;

// The guard over `game`, whose running level must have `sectors` sectors:
// a snapshot made from what the level holds, then `repetitions` looks at it
// untouched and `floods` after a flood each. What does not come out as the
// guard's description says (25 transfers, and 2 + n + 2 per 256 values more
// when it puts back n) goes into `failures`.
GuardLookFigures MeasureGuardLook(GameAccess& game, std::int32_t sectors, int repetitions,
                                  int floods, const BlockWriter& write,
                                  std::vector<std::string>& failures);

// The transfers of a look that puts back `values`: 25, 2 for the check
// before writing, 1 per value, 2 after every 256 values but the last.
constexpr std::uint64_t GuardLookTransfers(std::uint64_t values) {
    return values == 0 ? 25 : 25 + 2 + values + 2 * ((values - 1) / 256);
}

}  // namespace quellmark::bench
