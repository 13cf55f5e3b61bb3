// The portable core's own instructions per transfer, counted by callgrind
// over the flat fake: each block runs once between two client requests, and
// the core's share is a primitive's or an operation's count less that of the
// bare cycles that make the same transfers.
#pragma once

#include <cstdio>
#include <string>

#include "bench_core.h"

namespace quellmark::bench {

// Whether callgrind's client requests were compiled in.
bool CanCountInstructions();

// Runs under `valgrind --tool=callgrind --callgrind-out-file=OUT`, with OUT as
// `outFile`, and prints the table. Returns false, having said why, when not
// run so.
bool CountInstructions(const std::string& outFile, const BenchOptions& options, std::FILE* out);

}  // namespace quellmark::bench
