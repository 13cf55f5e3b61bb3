/*
 * Counts instructions for two kinds of work over a flat fake game: single transfer primitives,
 * then whole takes and restores at each sector count. Each is run bare and through Quellmark, and
 * both counts are divided by the same number of transfers, so their difference is the cost per
 * transfer of the code in between. Every count passes through one DumpReader, which zeroes
 * callgrind's counters, runs the block, asks for a dump and reads the total back from the file.
 * Outside valgrind nothing is measured and the caller gets false.
 */
#include "instruction_count.h"

#include <fstream>
#include <stdexcept>

#include "native_targets.h"

#if QUELLMARK_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

namespace quellmark::bench {
namespace {

#if QUELLMARK_HAVE_CALLGRIND
// The macro tells how many valgrinds the program runs under, 0 when it runs natively.
bool UnderCallgrind() { return RUNNING_ON_VALGRIND != 0; }
void ZeroCounts() { CALLGRIND_ZERO_STATS; }
void DumpCounts(const char* label) { CALLGRIND_DUMP_STATS_AT(label); }
#else
// Stand in when the header is absent: the answer is always no, so CountInstructions returns before
// it would need the two empty functions.
bool UnderCallgrind() { return false; }
void ZeroCounts() {}
void DumpCounts(const char*) {}
#endif

// Callgrind writes the n-th dump that a client request asks for to OUT.n; its
// "summary:" line holds the instructions counted since the last zeroing.
class DumpReader {
public:
    // Its own tally of dumps must keep step with callgrind's numbering. Use one reader for the
    // whole run: a second would begin again at OUT.1 and read an old dump.
    explicit DumpReader(std::string outFile) : outFile_(std::move(outFile)) {}

    template <typename Run>
    std::uint64_t Count(const char* label, Run&& run) {
        ZeroCounts();
        run();
        DumpCounts(label);
        const std::string path = outFile_ + "." + std::to_string(++dumps_);
        std::ifstream dump(path);
        std::string line;
        while (std::getline(dump, line)) {
            // Asks whether the line begins with the nine characters that substr then skips:
            // "summary: 1234" gives 1234.
            if (line.rfind("summary: ", 0) == 0) return std::stoull(line.substr(9));
        }
        throw std::runtime_error("no callgrind dump with a summary at " + path);
    }

private:
    std::string outFile_;
    int dumps_ = 0;
};

double PerTransfer(double instructions, std::uint64_t transfers) {
    return transfers == 0 ? 0 : instructions / static_cast<double>(transfers);
}

// Converted before subtracting, so that 90 less 100 gives -10 and does not wrap to a huge unsigned
// number.
double Difference(std::uint64_t quellmark, std::uint64_t bare) {
    return static_cast<double>(quellmark) - static_cast<double>(bare);
}

}  // namespace

// The macro is used as a value here, so the build must define it as a number, 0 included.
bool CanCountInstructions() { return QUELLMARK_HAVE_CALLGRIND != 0; }

bool CountInstructions(const std::string& outFile, const BenchOptions& options, std::FILE* out) {
    if (!UnderCallgrind()) {
        std::fprintf(out, "--instructions runs under valgrind --tool=callgrind%s\n",
                     CanCountInstructions() ? "" : ", and this build lacks valgrind/callgrind.h");
        return false;
    }
    // Needs at least one sector count. The target is made for the largest, and the loop further
    // down only sets counts up to it.
    const std::int32_t largest =
        *std::max_element(options.sectorCounts.begin(), options.sectorCounts.end());
    FlatTarget target(largest);
    const BenchPlaces places = target.Places();
    GameAccess game(target.Routines());
    DumpReader reader(outFile);
    const int transfers = options.transfersPerBlock;

    std::fprintf(out, "\n== Instructions per transfer of the portable core (callgrind, flat fake)\n");
    std::fprintf(out, "bare = the six routines of the flat fake called as one cycle; core = Quellmark "
                      "less bare\n\n");
    std::fprintf(out, "%-22s %10s %10s %10s %10s\n", "primitive", "transfers", "bare", "Quellmark",
                 "core");
    for (const PrimitiveCase<FlatTarget>& primitive : PrimitiveCases<FlatTarget>()) {
        // Whole calls rarely add up to the transfers asked for, so the true number is worked out
        // again and used as the divisor: 2000 asked at 6 per call make 333 calls and 1998
        // transfers. A primitive larger than the block still runs once.
        const int calls = std::max(1, transfers / primitive.transfersPerCall);
        const auto moved = static_cast<std::uint64_t>(calls) * primitive.transfersPerCall;
        // One uncounted call on each side keeps first-use work out of the counts.
        primitive.bare(target, places, 1);
        primitive.quellmark(game, places, 1);
        const std::uint64_t bare =
            reader.Count(primitive.name, [&] { primitive.bare(target, places, calls); });
        const std::uint64_t quellmark =
            reader.Count(primitive.name, [&] { primitive.quellmark(game, places, calls); });
        std::fprintf(out, "%-22s %10llu %10.1f %10.1f %10.1f\n", primitive.name,
                     static_cast<unsigned long long>(moved), PerTransfer(static_cast<double>(bare), moved),
                     PerTransfer(static_cast<double>(quellmark), moved),
                     PerTransfer(Difference(quellmark, bare), moved));
    }

    SilentView view;
    NoSnapshotFiles files;
    Operations operations(game, view, files);
    BareLevelReplay<FlatTarget> replay(target, largest);
    std::fprintf(out, "\n%-13s %6s %10s %10s %10s %10s\n", "operation", "n", "transfers", "bare",
                 "Quellmark", "core");
    for (const std::int32_t n : options.sectorCounts) {
        target.SetSectorCount(n);
        // Once untimed: the first take of a size grows the allocator's pools.
        operations.TakeSnapshot();
        operations.RestoreLevel();
        struct Row {
            const char* name;
            std::uint64_t bare;
            std::uint64_t quellmark;
            std::uint64_t transfers;
        };
        Row rows[2] = {{"TakeSnapshot", 0, 0, 0}, {"RestoreLevel", 0, 0, 0}};
        rows[0].bare = reader.Count("bare take", [&] { replay.Take(); });
        // The game's counter is read around Quellmark's run only. The bare count is divided by the
        // same number, so the replay has to make the same transfers.
        std::uint64_t before = game.Counts().Total();
        rows[0].quellmark = reader.Count("TakeSnapshot", [&] { operations.TakeSnapshot(); });
        rows[0].transfers = game.Counts().Total() - before;
        rows[1].bare = reader.Count("bare restore", [&] { replay.Restore(); });
        before = game.Counts().Total();
        rows[1].quellmark = reader.Count("RestoreLevel", [&] { operations.RestoreLevel(); });
        rows[1].transfers = game.Counts().Total() - before;
        for (const Row& row : rows) {
            std::fprintf(out, "%-13s %6d %10llu %10.1f %10.1f %10.1f\n", row.name,
                         static_cast<int>(n), static_cast<unsigned long long>(row.transfers),
                         PerTransfer(static_cast<double>(row.bare), row.transfers),
                         PerTransfer(static_cast<double>(row.quellmark), row.transfers),
                         PerTransfer(Difference(row.quellmark, row.bare), row.transfers));
        }
        // Checked after the rows are printed, so the figures of the failing size can still be
        // seen; larger sizes are not run.
        if (view.LastPrompt() != "Level Has Been Restored!") {
            std::fprintf(out, "FAILED: RestoreLevel said \"%s\" at n = %d\n",
                         view.LastPrompt().c_str(), static_cast<int>(n));
            return false;
        }
    }
    std::fflush(out);
    return true;
}

}  // namespace quellmark::bench
