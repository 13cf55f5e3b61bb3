// quellmark_bench, native: the benchmark's core over the fakes, so that the
// portable core's own cost shows without Windows or Wine; with --instructions,
// under callgrind, its instructions per transfer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_options.h"
#include "bench_report.h"
#include "instruction_count.h"
#include "native_targets.h"

namespace {

using namespace quellmark::bench;

constexpr char kUsage[] =
    "usage: quellmark_bench [options] [--fake flat|recording|both]\n"
    "       valgrind --tool=callgrind --callgrind-out-file=OUT \\\n"
    "           quellmark_bench --instructions --callgrind-out OUT [--transfers K] [--sectors ...]\n";

// A run holds whole calls only: for the 32-byte text, 2000 / 32 gives 62 calls, or 1984 transfers,
// and 200000 / 1984 gives 100 runs, so the block times 198400 transfers.
BenchOptions FullRun() {
    BenchOptions options;
    options.operationRepetitions = 5;
    options.transfersPerBlock = 200000;
    options.transfersPerRun = 2000;
    return options;
}

// With a single repetition, the median, low and high of each ratio are the same number.
BenchOptions QuickRun() {
    BenchOptions options;
    options.repetitions = 1;
    options.operationRepetitions = 1;
    options.transfersPerBlock = 2000;
    options.transfersPerRun = 200;
    options.sectorCounts = {0, 100};
    options.guardSectorCounts = {100};
    return options;
}

BenchOptions InstructionRun() {
    BenchOptions options;
    options.transfersPerBlock = 10000;
    options.sectorCounts = {0, 100, 1000, 32767};
    return options;
}

// Prints the figures even when a count or outcome was wrong; the false result is what tells main
// that they are void.
template <typename Target>
bool Run(Target& target, const BenchOptions& options, const ReportHeading& heading) {
    const BenchFigures figures = RunBench(target, options);
    PrintFigures(stdout, heading, options, figures);
    return figures.failures.empty();
}

// Sizes a fake for both sector lists, since the same target serves the operations and the guard
// looks.
std::int32_t Largest(const BenchOptions& options) { return LevelCapacity(options); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Looked for ahead of parsing, because it decides which defaults ParseArguments starts from.
    const bool instructions =
        std::find(arguments.begin(), arguments.end(), "--instructions") != arguments.end();
    const ParsedArguments parsed =
        ParseArguments(arguments, instructions ? InstructionRun() : FullRun(), QuickRun());
    std::string fake = "both";
    std::string callgrindOut;
    std::string error = parsed.error;
    // An error from ParseArguments skips this loop, and the first error found here ends it.
    for (std::size_t i = 0; i < parsed.others.size() && error.empty(); ++i) {
        const std::string& flag = parsed.others[i];
        if (flag == "--instructions") continue;
        // A value flag that comes last has no value and falls through to the unknown argument
        // error.
        const bool hasValue = i + 1 < parsed.others.size();
        if (flag == "--fake" && hasValue) {
            fake = parsed.others[++i];
            if (fake != "flat" && fake != "recording" && fake != "both") error = "bad --fake " + fake;
        } else if (flag == "--callgrind-out" && hasValue) {
            callgrindOut = parsed.others[++i];
        } else {
            error = "unknown argument " + flag;
        }
    }
    if (instructions && callgrindOut.empty()) error = "--instructions needs --callgrind-out OUT";
    if (!error.empty()) {
        std::fprintf(stderr, "quellmark_bench: %s\n%s%s", error.c_str(), kUsage, kCommonUsage);
        return 2;
    }
    const BenchOptions& options = parsed.options;
    // Returns before the fakes below are built, so --fake has no effect in this mode.
    if (instructions) return CountInstructions(callgrindOut, options, stdout) ? 0 : 1;

    bool ok = true;
    // "both" matches neither this test nor the one below, so both blocks run.
    if (fake != "recording") {
        FlatTarget target(Largest(options));
        ok = Run(target, options,
                  {"native: Quellmark's primitives against the flat fake (routines cost almost "
                   "nothing)",
                   "the flat fake's six routines, called through the platform interface"}) &&
             ok;
    }
    if (fake != "flat") {
        RecordingTarget target(Largest(options));
        // Run stands left of && so that the recording fake is still timed and reported after the
        // flat one has failed.
        ok = Run(target, options,
                  {"native: Quellmark's primitives against the unit tests' fake process, which "
                   "logs every call",
                   "FakePlatform's six routines, called through the platform interface"}) &&
             ok;
    }
    // Exit status 1 means failed measurements; bad arguments give 2.
    return ok ? 0 : 1;
}
