// The benchmark's figures as a table.
#pragma once

#include <cstdio>
#include <string>

#include "bench_core.h"

namespace quellmark::bench {

// The highest primitive ratio that counts as adding nothing to the platform.
inline constexpr double kRatioLimit = 1.05;

struct ReportHeading {
    std::string title;  // what ran against what
    std::string bare;   // what one bare cycle is on this target
    // Over the real platform the ratios are held to kRatioLimit; over a fake
    // they only show how small the core's own share is.
    bool realPlatform = false;
    // What the platform keeps between cycles on the "kept" side, for a target
    // that has one; Quellmark's side then keeps nothing.
    std::string kept = {};
};

void PrintFigures(std::FILE* out, const ReportHeading& heading, const BenchOptions& options,
                  const BenchFigures& figures);

}  // namespace quellmark::bench
