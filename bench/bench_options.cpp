/*
 * Turns the benchmark's command line into BenchOptions. ParseArguments first picks one set of
 * defaults, then walks the flags from left to right and lets ToInt or ToSectorCounts write each
 * value straight into the options. The first bad or missing value ends the walk with an error
 * text, which leaves the options half filled, so callers must look at the error first. Flags it
 * doesn't know are passed on in their order for the program to judge.
 */
#include "bench_options.h"

#include <algorithm>
#include <charconv>

namespace quellmark::bench {
namespace {

// The whole text must be one number: the test on stop refuses "10x", and from_chars itself takes
// neither a leading space nor a plus sign. A number outside low to high is already stored in value
// when false comes back.
bool ToInt(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= low && value <= high;
}

// The loop runs while start <= size so that a trailing comma still yields a last, empty piece,
// which ToInt refuses. For "5," the pieces are "5" and "", so the list is refused; an empty text
// fails the same way.
bool ToSectorCounts(const std::string& text, std::vector<std::int32_t>& counts) {
    counts.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        int count = 0;
        if (!ToInt(text.substr(start, comma - start), 0, kMaxSectorCount, count)) return false;
        counts.push_back(count);
        start = comma + 1;
    }
    return !counts.empty();
}

}  // namespace

const char kCommonUsage[] =
    "  --quick              a smoke run: one repetition, short blocks, n = 0 and 100\n"
    "  --repetitions R      repetitions of every timed block, 1 to 1000\n"
    "  --operation-repetitions R   only those of the operations\n"
    "  --transfers K        transfers per primitive block, 1 to 10000000\n"
    "  --sectors N,N,...    sector counts of the levels, 0 to 32767 each\n"
    "  --guard-sectors N,N,...   those of the guard's looks, 1 to 32767 each\n";

ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const BenchOptions& full,
                               const BenchOptions& quick) {
    ParsedArguments parsed;
    // Looked up before the walk, so that --quick may stand anywhere: in "--sectors 5 --quick" the
    // 5 still overrides the quick defaults.
    const bool isQuick = std::find(arguments.begin(), arguments.end(), "--quick") != arguments.end();
    parsed.options = isQuick ? quick : full;
    bool repetitionsGiven = false;
    bool operationRepetitionsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--quick") continue;
        const bool takesValue = flag == "--repetitions" || flag == "--operation-repetitions" ||
                                flag == "--transfers" || flag == "--sectors" ||
                                flag == "--guard-sectors";
        if (!takesValue) {
            parsed.others.push_back(flag);
            continue;
        }
        if (i + 1 == arguments.size()) {
            parsed.error = flag + " needs a value";
            return parsed;
        }
        const std::string& value = arguments[++i];
        bool ok = false;
        if (flag == "--repetitions") {
            ok = ToInt(value, 1, 1000, parsed.options.repetitions);
            repetitionsGiven = true;
        } else if (flag == "--operation-repetitions") {
            ok = ToInt(value, 1, 1000, parsed.options.operationRepetitions);
            operationRepetitionsGiven = true;
        } else if (flag == "--transfers") {
            ok = ToInt(value, 1, 10000000, parsed.options.transfersPerBlock);
        } else if (flag == "--guard-sectors") {
            // ToSectorCounts lets 0 through, which the guard's list may not hold, so the finished
            // list is searched for it.
            ok = ToSectorCounts(value, parsed.options.guardSectorCounts) &&
                 std::find(parsed.options.guardSectorCounts.begin(),
                           parsed.options.guardSectorCounts.end(),
                           0) == parsed.options.guardSectorCounts.end();
        } else {
            ok = ToSectorCounts(value, parsed.options.sectorCounts);
        }
        if (!ok) {
            parsed.error = "bad value for " + flag + ": " + value;
            return parsed;
        }
    }
    // Settled after the walk, so the order of the two flags doesn't matter. "--repetitions 4"
    // alone gives 4 for both counts.
    if (repetitionsGiven && !operationRepetitionsGiven) {
        parsed.options.operationRepetitions = parsed.options.repetitions;
    }
    return parsed;
}

}  // namespace quellmark::bench
