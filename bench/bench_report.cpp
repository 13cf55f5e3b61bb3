/*
 * Prints the benchmark's figures as text tables and holds two small helpers for the measuring
 * code, a median and a sink for values. PrintFigures writes the heading, the primitives, the
 * operations, the guard's looks and the failures, in that order. One time unit, chosen from the
 * primitives, serves the per-transfer columns of both the primitives and the operations. Likewise
 * one test on the primitives decides whether these two tables get their kept columns, while the
 * guard's table goes by its own kept list.
 */
#include "bench_report.h"

#include <algorithm>
#include <cmath>

namespace quellmark::bench {
namespace {

// Volatile makes each store an observable effect, so the compiler can't drop the store in Consume,
// nor the work of finding the value stored.
volatile std::uint32_t consumed;

// Times as small as a fake's routines read better in nanoseconds.
struct TimeUnit {
    const char* name;
    double perMicro;
};

// A single primitive at 1 microsecond or more keeps the whole report in microseconds, because the
// columns share one unit. With no primitives all_of is true and the unit is nanoseconds.
TimeUnit UnitFor(const BenchFigures& figures) {
    const bool small = std::all_of(figures.primitives.begin(), figures.primitives.end(),
                                   [](const PrimitiveFigures& p) { return p.bareMicros < 1.0; });
    return small ? TimeUnit{"ns", 1000.0} : TimeUnit{"us", 1.0};
}

// Three or four significant digits, without an exponent.
std::string Number(double value) {
    // Larger values get fewer decimals: 1234.6 prints as 1235, 123.46 as 123.5, 12.346 as 12.35
    // and 1.2346 as 1.235. Negative values would land in the last case whatever their size, which
    // is why Signed passes the magnitude.
    const int decimals = value >= 1000 ? 0 : value >= 100 ? 1 : value >= 10 ? 2 : 3;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The sign is written apart from the digits, so that a gain and a loss of the same size get the
// same decimals: -12.346 becomes -12.35. Zero shows as +0.000.
std::string Signed(double value) {
    std::string text(1, value < 0 ? '-' : '+');
    text += Number(std::fabs(value));
    return text;
}

std::string Range(double low, double high) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f-%.3f", low, high);
    return text;
}

// Least squares of time over transfers through the origin, and how far the
// rows' time per transfer strays from it: a cost linear in n keeps every row
// close.
struct Fit {
    double perTransfer;
    double largestDeviation;  // relative, over the rows with sectors
};

// The member pointer lets one routine fit both millis and keptMillis; scale turns milliseconds
// into the printed unit. Take rows of 100 and 200 transfers with 1 and 2.2 ms and a scale of 1000:
// sxx is 50000, sxy is 540000 and the slope 10.8. The rows cost 10 and 11 per transfer, so the
// largest deviation is 0.8 / 10.8, about 7.4%.
Fit FitLine(const std::vector<const OperationFigures*>& rows, double scale,
            double OperationFigures::*millis) {
    double sxx = 0, sxy = 0;
    for (const OperationFigures* row : rows) {
        const auto x = static_cast<double>(row->transfers);
        sxx += x * x;
        sxy += x * (row->*millis) * scale;
    }
    // With no rows, or none that made a transfer, there is no slope to divide out.
    if (sxx == 0) return {0, 0};
    const double slope = sxy / sxx;
    double deviation = 0;
    for (const OperationFigures* row : rows) {
        // A row with n = 0 has no sectors to spread the fixed transfers over, so it is left out of
        // the deviation, although it did count in the sums above. The second test guards the
        // division below.
        if (row->sectors == 0 || row->transfers == 0) continue;
        const double perTransfer =
            (row->*millis) * scale / static_cast<double>(row->transfers);
        deviation = std::max(deviation, std::fabs(perTransfer - slope) / slope);
    }
    return {slope, deviation};
}

}  // namespace

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the two
// middle values: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Consume(std::uint32_t value) { consumed = value; }

void PrintFigures(std::FILE* out, const ReportHeading& heading, const BenchOptions& options,
                  const BenchFigures& figures) {
    const TimeUnit unit = UnitFor(figures);
    std::fprintf(out, "\n== %s\n", heading.title.c_str());
    std::fprintf(out, "bare cycle: %s\n", heading.bare.c_str());
    // One primitive with a kept time is enough to switch on the kept columns for every row, here
    // and in the operations table, so that headings and rows stay in step.
    const bool withKept = std::any_of(figures.primitives.begin(), figures.primitives.end(),
                                      [](const PrimitiveFigures& p) { return p.keptMicros > 0; });
    if (withKept) {
        std::fprintf(out,
                     "Quellmark keeps nothing between cycles; kept = Quellmark with %s, in the "
                     "same run and in turns;\nsaved = Quellmark less kept; kept/not = kept / "
                     "Quellmark\n",
                     heading.kept.c_str());
    }
    std::fprintf(out,
                 "primitives: medians of %d repetitions of %d transfers each, the sides taking "
                 "turns every %d;\noperations: medians of %d repetitions, each beside the "
                 "same transfers as bare cycles;\nown = Quellmark less bare; range = the lowest "
                 "and highest repetition's ratio\n\n",
                 options.repetitions, options.transfersPerBlock, options.transfersPerRun,
                 options.operationRepetitions);

    const std::string per = std::string(unit.name) + "/tr";
    // The range column is padded only when the kept columns follow it.
    const char* const rangeColumn = withKept ? "  %-11s" : "  %s";
    std::fprintf(out, "%-22s %9s %12s %15s %12s %7s", "primitive", "transfers",
                 ("bare " + per).c_str(), ("Quellmark " + per).c_str(), ("own " + per).c_str(),
                 "ratio");
    std::fprintf(out, rangeColumn, "range");
    if (withKept) {
        std::fprintf(out, " %12s %13s %8s  %s", ("kept " + per).c_str(), ("saved " + per).c_str(),
                     "kept/not", "range");
    }
    std::fprintf(out, "\n");
    double largestRatio = 0;
    std::string largestName;
    for (const PrimitiveFigures& p : figures.primitives) {
        std::fprintf(out, "%-22s %9d %12s %15s %12s %7.3f", p.name.c_str(), p.transfersPerCall,
                     Number(p.bareMicros * unit.perMicro).c_str(),
                     Number(p.quellmarkMicros * unit.perMicro).c_str(),
                     Signed(p.ownMicros * unit.perMicro).c_str(), p.ratio);
        std::fprintf(out, rangeColumn, Range(p.ratioLow, p.ratioHigh).c_str());
        if (withKept) {
            std::fprintf(out, " %12s %13s %8.3f  %s", Number(p.keptMicros * unit.perMicro).c_str(),
                         Signed((p.quellmarkMicros - p.keptMicros) * unit.perMicro).c_str(),
                         p.keptRatio, Range(p.keptRatioLow, p.keptRatioHigh).c_str());
        }
        std::fprintf(out, "\n");
        // The strict comparison keeps the first of several equal ratios, and starting from 0 lets
        // the first positive ratio in.
        if (p.ratio > largestRatio) {
            largestRatio = p.ratio;
            largestName = p.name;
        }
    }
    // One repetition of a smoke run is too short to judge.
    if (heading.realPlatform && options.repetitions >= 3 && !figures.primitives.empty()) {
        // The verdict is only printed; it adds nothing to the failures. It compares the unrounded
        // ratio, so 1.0504 reads "1.050" and yet "ABOVE".
        std::fprintf(out, "largest primitive ratio: %.3f (%s), %s %.2f\n", largestRatio,
                     largestName.c_str(), largestRatio <= kRatioLimit ? "within" : "ABOVE",
                     kRatioLimit);
    }

    if (!figures.operations.empty()) {
        std::fprintf(out, "\n%-13s %6s %9s %9s %11s %8s %11s %7s", "operation", "n",
                     "transfers", "expected", "ms", per.c_str(), "bare ms", "ratio");
        std::fprintf(out, rangeColumn, "range");
        if (withKept) {
            std::fprintf(out, " %11s %9s %8s  %s", "kept ms", ("kept " + std::string(unit.name) +
                                                                "/tr").c_str(),
                         "kept/not", "range");
        }
        std::fprintf(out, "\n");
        for (const OperationFigures& o : figures.operations) {
            // Milliseconds times 1000 are microseconds, and perMicro takes them to the report's
            // unit: 2 ms over 400 transfers is 5 us or 5000 ns. A row without transfers shows 0
            // instead of dividing by it.
            const double perTransfer =
                o.transfers == 0 ? 0 : o.millis * 1000 * unit.perMicro / static_cast<double>(o.transfers);
            std::fprintf(out, "%-13s %6d %9llu %9llu %11s %8s %11s %7.3f", o.name.c_str(),
                         static_cast<int>(o.sectors), static_cast<unsigned long long>(o.transfers),
                         static_cast<unsigned long long>(o.expected), Number(o.millis).c_str(),
                         Number(perTransfer).c_str(), Number(o.bareMillis).c_str(), o.ratio);
            std::fprintf(out, rangeColumn, Range(o.ratioLow, o.ratioHigh).c_str());
            if (withKept) {
                const double keptPerTransfer =
                    o.transfers == 0 ? 0
                                     : o.keptMillis * 1000 * unit.perMicro /
                                           static_cast<double>(o.transfers);
                std::fprintf(out, " %11s %9s %8.3f  %s", Number(o.keptMillis).c_str(),
                             Number(keptPerTransfer).c_str(), o.keptRatio,
                             Range(o.keptRatioLow, o.keptRatioHigh).c_str());
            }
            std::fprintf(out, "\n");
        }
        // Rows are picked by exact name, so an operation renamed where the figures are made would
        // silently lose its fitted line here.
        for (const char* name : {"TakeSnapshot", "RestoreLevel"}) {
            std::vector<const OperationFigures*> rows;
            for (const OperationFigures& o : figures.operations) {
                if (o.name == name) rows.push_back(&o);
            }
            // A line through the origin meets a single row exactly, so a deviation says something
            // only from two rows on.
            if (rows.size() < 2) continue;
            // The same scale as in the per-transfer column, so that the fitted slope can be read
            // against the rows above.
            const Fit fit = FitLine(rows, 1000 * unit.perMicro, &OperationFigures::millis);
            std::fprintf(out, "%s: %s %s per transfer fitted over n; every n > 0 within %.1f%%\n",
                         name, Number(fit.perTransfer).c_str(), unit.name,
                         100 * fit.largestDeviation);
            if (withKept) {
                const Fit kept = FitLine(rows, 1000 * unit.perMicro, &OperationFigures::keptMillis);
                std::fprintf(out,
                             "%s, kept: %s %s per transfer fitted over n; every n > 0 within "
                             "%.1f%%\n",
                             name, Number(kept.perTransfer).c_str(), unit.name,
                             100 * kept.largestDeviation);
            }
        }
    }

    if (!figures.guardLooks.empty()) {
        std::fprintf(out,
                     "\nguard of the level, one look (ops/level_guard.h): medians of %d "
                     "repetitions;\nuntouched = nothing to put back (25 transfers), the "
                     "per-second cost at 10 looks a second;\nflood = every sector's flags byte "
                     "to put back\n",
                     options.operationRepetitions);
        std::fprintf(out, "%-6s %9s %11s %-19s %11s %10s %12s", "n", "transfers", "ms/look",
                     "range", "ms/second", "flood tr", "flood ms");
        if (!figures.keptGuardLooks.empty()) {
            std::fprintf(out, " %13s %15s %14s", "kept ms/look", "kept ms/second",
                         "kept flood ms");
        }
        std::fprintf(out, "\n");
        for (std::size_t i = 0; i < figures.guardLooks.size(); ++i) {
            const GuardLookFigures& g = figures.guardLooks[i];
            std::fprintf(out, "%-6d %9llu %11s %-19s %11s %10llu %12s",
                         static_cast<int>(g.sectors),
                         static_cast<unsigned long long>(g.transfers), Number(g.millis).c_str(),
                         Range(g.low, g.high).c_str(), Number(g.PerSecondMillis()).c_str(),
                         static_cast<unsigned long long>(g.floodTransfers),
                         Number(g.floodMillis).c_str());
            // Kept looks are paired with the others by position alone, so both lists must hold the
            // same sector counts in the same order. Where the kept list is shorter, the row ends
            // early.
            if (i < figures.keptGuardLooks.size()) {
                const GuardLookFigures& k = figures.keptGuardLooks[i];
                std::fprintf(out, " %13s %15s %14s", Number(k.millis).c_str(),
                             Number(k.PerSecondMillis()).c_str(), Number(k.floodMillis).c_str());
            }
            std::fprintf(out, "\n");
        }
    }

    for (const std::string& failure : figures.failures) {
        std::fprintf(out, "FAILED: %s\n", failure.c_str());
    }
    // Hands the buffered table to the system before the caller goes on.
    std::fflush(out);
}

}  // namespace quellmark::bench
