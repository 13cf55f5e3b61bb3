// The benchmark programs' common command line:
//   --quick              a smoke run: one repetition, short blocks, n = 0 and 100
//   --repetitions R      repetitions of every timed block (medians are taken)
//   --operation-repetitions R   only those of the operations
//   --transfers K        transfers per primitive block
//   --sectors N,N,...    the levels' sector counts for the operations (0 to 32767)
//   --guard-sectors N,N,...   those of the guard's looks (1 to 32767)
#pragma once

#include <string>
#include <vector>

#include "bench_core.h"

namespace quellmark::bench {

struct ParsedArguments {
    BenchOptions options;
    std::vector<std::string> others;  // left for the program itself
    std::string error;                // empty when understood
};

// `full` are the program's defaults, `quick` those of --quick; explicit
// options override either.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const BenchOptions& full,
                               const BenchOptions& quick);

extern const char kCommonUsage[];

}  // namespace quellmark::bench
