// quellmark_linux_bench: the native Linux transfer cycle against the Windows
// build's cycle under Wine on the same simulator, each keeping nothing between
// cycles and keeping what its platform can (natively the window mirror and
// the game's descriptor, under Wine the process handle), beside a bare pread
// and pwrite on a kept /proc/PID/mem descriptor; the cost of one window
// search, afresh and from the mirror, with 1 and with 50 other top-level
// windows open; and the level snapshot's take and restore natively, both
// ways, beside the sectors' values moved as one process_vm_readv or
// process_vm_writev per sector. Run on the display and in the Wine prefix of
// tests/harness/wine-env; prints figures, judges no timing.
//
//   quellmark_linux_bench --gamesim PATH --wine-cycle PATH
//       [--window-manager openbox|none] [--others N] [--quick]
//       [--repetitions R] [--operation-repetitions R] [--transfers K]
//       [--sectors N,N,...]
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_options.h"
#include "bench_report.h"
#include "bench_view.h"
#include "child_process.h"
#include "e2e_session.h"
#include "game/game_access.h"
#include "game_sim_process.h"
#include "ops/operations.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/unique_fd.h"
#include "test_display.h"

namespace {

using namespace quellmark;
using namespace quellmark::bench;
using namespace quellmark::linuxtest;
using Clock = std::chrono::steady_clock;

// Printed ahead of kCommonUsage, which completes the "[options]" named here.
constexpr char kUsage[] =
    "usage: quellmark_linux_bench --gamesim PATH --wine-cycle PATH\n"
    "           [--window-manager openbox|none] [--others N] [options]\n";

// The native platform's switch between keeping nothing from one cycle to the
// next (a search afresh, a descriptor opened and closed, at every transfer)
// and keeping what it can: the window mirror and the game's descriptor.
constexpr bool kNativeKeeps = true;
// Sets both together, so that a side is never half kept. The setting stays in the platform until
// the next call, which is why each section ends by calling this with kNativeKeeps.
void KeepBetweenCycles(LinuxPlatform& platform, bool keep) {
    platform.UseWindowMirror(keep);
    platform.KeepGameMemory(keep);
}

// Untimed, after a switch: the first cycle loads the mirror (two round
// trips) and opens the game, as once per run in the program.
void WarmUp(GameAccess& game) { game.ReadGameLong(game.ActiveProfile().levelPointerAddress); }

// The largest level whose take and restore are timed keeping nothing: at some
// 150 us a transfer they take about 2 s at 1000 sectors, a minute at 32767.
constexpr std::int32_t kLargestUnkeptLevel = 1000;

// Reads the clock when called, so it has to come straight after the timed work and before any
// printing.
double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Spread {
    double median, low, high;
};

// The list must hold at least one value, since both ends are read through iterators into it.
Spread SpreadOf(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

// The count covers reads and writes together, so a flawless block of 2000 transfers reports 4000.
struct CycleTimes {
    double read;   // microseconds per cycle
    double write;
    std::uint64_t reached;
};

// Times a run of reads and then a run of writes of the same level pointer. The writes put back the
// value last read, so the game keeps its level. The count of reached transfers is the difference
// of the game's own counter, so failed ones show up as a shortfall in MeasureCycles. Needs at
// least one transfer, as both times are divided by the number.
CycleTimes NativeCycles(GameAccess& game, int transfers) {
    const std::uint32_t pointer = game.ActiveProfile().levelPointerAddress;
    const std::uint64_t before = game.Counts().reached;
    std::int32_t value = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < transfers; ++i) value = game.ReadGameLong(pointer);
    const double read = MicrosSince(start) / transfers;
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < transfers; ++i) game.WriteGameLong(pointer, value);
    const double write = MicrosSince(middle) / transfers;
    return {read, write, game.Counts().reached - before};
}

struct WineTimes {
    CycleTimes plain;  // the process handle not kept between cycles
    CycleTimes kept;   // kept, as quellmark.exe runs
};

// Both sides in one run of quellmark_wine_cycle.exe, in turns every 10
// transfers.
WineTimes WineCycles(const std::string& wineCycle, int transfers) {
    const std::string output = Session::ScratchFile("wine-cycle.txt");
    // A file left from an earlier run must not be taken for this run's result if the program
    // writes nothing.
    std::remove(output.c_str());
    // Ten minutes at most, for starting Wine and for both sides' transfers together.
    const int status = RunToEnd({"wine", wineCycle, "--transfers", std::to_string(transfers)},
                                Milliseconds(600000), output);
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    std::remove(output.c_str());
    WineTimes times{};
    // The scan's %llu needs exactly this type, which std::uint64_t need not be on Linux, hence the
    // detour through two locals.
    unsigned long long reached = 0, keptReached = 0;
    // All six numbers must be read: a line that is cut short, or whose labels differ, counts as a
    // failure just like a bad exit status. The labels and their order are an agreement with
    // quellmark_wine_cycle.exe.
    if (status != 0 ||
        std::sscanf(line.c_str(),
                    "read_us=%lf write_us=%lf reached=%llu kept_read_us=%lf kept_write_us=%lf "
                    "kept_reached=%llu",
                    &times.plain.read, &times.plain.write, &reached, &times.kept.read,
                    &times.kept.write, &keptReached) != 6) {
        throw std::runtime_error("quellmark_wine_cycle.exe failed: " + line);
    }
    times.plain.reached = reached;
    times.kept.reached = keptReached;
    return times;
}

// Microseconds per search (the window and its process, as a cycle asks),
// over `searches` searches after one that brings the lists up to date.
// `trips` gets the mirror's round trips in the timed searches.
double SearchMicros(LinuxPlatform& platform, xcb_window_t game, int searches, bool& found,
                    std::uint64_t& trips) {
    // This first search is checked but not timed. It does the loading that follows a switch of
    // KeepBetweenCycles, so callers need no WarmUp before it.
    found = platform.FindGameWindow("Jedi Knight") == game;
    const std::uint64_t before = platform.Mirror().RoundTrips();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < searches; ++i) {
        const WindowId window = platform.FindGameWindow("Jedi Knight");
        // The earlier result stands last, so the process is looked up in every round even after a
        // miss, and one miss leaves the answer false for good.
        found = platform.ProcessIdOfWindow(window) != 0 && window == game && found;
    }
    const double micros = MicrosSince(start) / searches;
    // Added, not assigned: Run passes the same counter to every block and prints the sum.
    trips += platform.Mirror().RoundTrips() - before;
    return micros;
}

// Gives the search figures a yardstick: what one question to the X server costs with no search
// attached.
double RoundTripMicros(const TestDisplay& display, int count) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) display.Sync();
    return MicrosSince(start) / count;
}

// The floor under a native transfer: the same reads and writes of the level
// pointer as bare pread and pwrite calls on a descriptor of the game's
// /proc/PID/mem opened once, with no search, no open and no check.
CycleTimes BareDescriptorCycles(int memory, std::uint32_t pointer, int transfers) {
    unsigned char bytes[4] = {};
    std::uint64_t reached = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < transfers; ++i) {
        // The file offset in /proc/PID/mem is the address in the process. The comparison adds 1
        // for a full transfer and 0 otherwise; an error's -1 is not 4 either.
        reached += pread(memory, bytes, sizeof bytes, pointer) == sizeof bytes;
    }
    const double read = MicrosSince(start) / transfers;
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < transfers; ++i) {
        // Writes back the four bytes the last read left in the buffer, so the level pointer keeps
        // its value.
        reached += pwrite(memory, bytes, sizeof bytes, pointer) == sizeof bytes;
    }
    const double write = MicrosSince(middle) / transfers;
    return {read, write, reached};
}

// The sides of a native figure: keeping nothing between cycles, and keeping
// what the platform can once it can.
std::vector<bool> NativeSides() {
    // The order matters for indexing by side: false is the side that keeps nothing and true the
    // one that keeps. With kNativeKeeps off, the second side does not exist and its samples stay
    // empty.
    return kNativeKeeps ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

const char* KeptName(bool kept) { return kept ? "kept" : "nothing kept"; }

// In each pair, index 0 holds the side that keeps nothing and index 1 the kept one, so a bool
// serves as the index. One value is added per repetition and side, which lets the same position in
// two lists stand for the same repetition.
struct TurnSamples {
    std::vector<double> nativeRead[2], nativeWrite[2], wineRead[2], wineWrite[2];
    std::vector<double> bareRead, bareWrite;
};

bool MeasureCycles(const BenchOptions& options, const std::string& wineCycle,
                   const GameSimProcess& sim, LinuxPlatform& platform, GameAccess& game) {
    const int transfers = options.transfersPerBlock;
    const std::uint32_t pointer = game.ActiveProfile().levelPointerAddress;
    // Opened for reading and writing because the bare side does both, and kept open for all
    // repetitions, since that side must not include the cost of opening.
    const UniqueFd memory(
        open(("/proc/" + std::to_string(sim.Id()) + "/mem").c_str(), O_RDWR | O_CLOEXEC));
    if (!memory) throw std::runtime_error("cannot open the simulator's /proc/PID/mem");
    bool ok = true;
    // A shortfall is printed and remembered, but the run goes on so that the table still appears.
    // With 2000 transfers per block the expected number is 4000, reads and writes together.
    auto check = [&](const char* side, const CycleTimes& times) {
        const auto expected = static_cast<std::uint64_t>(2 * transfers);
        if (times.reached == expected) return;
        std::printf("FAILED: %llu of %llu transfers of %s reached the game\n",
                    static_cast<unsigned long long>(times.reached),
                    static_cast<unsigned long long>(expected), side);
        ok = false;
    };
    // A short block whose times are thrown away, so that first-use costs do not land in the first
    // sample.
    NativeCycles(game, 10);
    // Every side in every repetition, the first to go changing from one
    // repetition to the next, so that a change in the machine's speed falls
    // on all of them.
    TurnSamples samples;
    const std::vector<bool> nativeSides = NativeSides();
    for (int r = 0; r < options.repetitions; ++r) {
        std::vector<std::function<void()>> sides;
        for (const bool kept : nativeSides) {
            // The side is captured by value, because the function runs after the loop variable is
            // gone; everything else outlives the list and is captured by reference.
            sides.push_back([&, kept] {
                KeepBetweenCycles(platform, kept);
                // Each side pays for its switch here, ahead of the clock. Without it the kept
                // side's first timed read would include loading the mirror and opening the game.
                WarmUp(game);
                const CycleTimes times = NativeCycles(game, transfers);
                check(kept ? "the native cycle, kept" : "the native cycle", times);
                samples.nativeRead[kept].push_back(times.read);
                samples.nativeWrite[kept].push_back(times.write);
            });
        }
        sides.push_back([&] {
            // One run of the program returns both Wine sides, so this single entry fills two pairs
            // of samples.
            const WineTimes times = WineCycles(wineCycle, transfers);
            for (const bool kept : {false, true}) {
                const CycleTimes& side = kept ? times.kept : times.plain;
                check(kept ? "the Wine cycle, kept" : "the Wine cycle", side);
                samples.wineRead[kept].push_back(side.read);
                samples.wineWrite[kept].push_back(side.write);
            }
        });
        sides.push_back([&] {
            const CycleTimes times = BareDescriptorCycles(memory.Get(), pointer, transfers);
            check("the bare descriptor", times);
            samples.bareRead.push_back(times.read);
            samples.bareWrite.push_back(times.write);
        });
        for (std::size_t i = 0; i < sides.size(); ++i) {
            // Rotates the starting point: with four entries, repetition 0 runs 0, 1, 2, 3 and
            // repetition 1 runs 1, 2, 3, 0.
            sides[(static_cast<std::size_t>(r) + i) % sides.size()]();
        }
    }
    KeepBetweenCycles(platform, kNativeKeeps);

    std::printf("== One transfer cycle: GameAccess over LinuxPlatform natively, over Win32Platform "
                "under Wine; %d transfers per block, every side in turn; medians, range in "
                "parentheses\n", transfers);
    std::printf("| cycle | side | nothing kept us | kept us | nothing kept / kept |\n"
                "|---|---|---:|---:|---:|\n");
    auto row = [](const char* cycle, const char* side, const std::vector<double>& none,
                  const std::vector<double>& kept) {
        const Spread a = SpreadOf(none);
        // Happens for the native side when kNativeKeeps is off; the row then has no second time
        // and no ratio.
        if (kept.empty()) {
            std::printf("| %s | %s | %.1f (%.1f-%.1f) | nothing to keep | |\n", cycle, side,
                        a.median, a.low, a.high);
            return;
        }
        // The two sides of one repetition ran in turns: their ratio is
        // steadier than the ratio of the medians.
        std::vector<double> ratios;
        for (std::size_t i = 0; i < none.size() && i < kept.size(); ++i) {
            // Above 1 means that keeping pays: 150 us against 50 us gives 3.
            ratios.push_back(none[i] / kept[i]);
        }
        const Spread b = SpreadOf(kept), ratio = SpreadOf(ratios);
        std::printf("| %s | %s | %.1f (%.1f-%.1f) | %.1f (%.1f-%.1f) | %.3f (%.3f-%.3f) |\n",
                    cycle, side, a.median, a.low, a.high, b.median, b.low, b.high, ratio.median,
                    ratio.low, ratio.high);
    };
    for (const bool read : {true, false}) {
        const char* cycle = read ? "ReadGameLong" : "WriteGameLong";
        row(cycle, "native", read ? samples.nativeRead[0] : samples.nativeWrite[0],
            read ? samples.nativeRead[1] : samples.nativeWrite[1]);
        row(cycle, "Wine", read ? samples.wineRead[0] : samples.wineWrite[0],
            read ? samples.wineRead[1] : samples.wineWrite[1]);
    }
    const Spread bareRead = SpreadOf(samples.bareRead), bareWrite = SpreadOf(samples.bareWrite);
    std::printf("bare pread / pwrite of 4 bytes on a kept /proc/PID/mem descriptor: %.2f / %.2f us "
                "(%.2f-%.2f / %.2f-%.2f)\n",
                bareRead.median, bareWrite.median, bareRead.low, bareRead.high, bareWrite.low,
                bareWrite.high);
    // The closing comparison uses the kept native side if it was measured and otherwise the other
    // one, and the bool picks the matching samples. KeptName puts the choice into the printed
    // line.
    const bool nativeKept = !samples.nativeRead[1].empty();
    const std::vector<double>& nativeRead = samples.nativeRead[nativeKept];
    const std::vector<double>& nativeWrite = samples.nativeWrite[nativeKept];
    std::printf("native (%s) against the bare descriptor: read %.2f, write %.2f times; "
                "Wine (kept) against native (%s): read %.2f, write %.2f times\n\n",
                KeptName(nativeKept), Median(nativeRead) / bareRead.median,
                Median(nativeWrite) / bareWrite.median, KeptName(nativeKept),
                Median(samples.wineRead[1]) / Median(nativeRead),
                Median(samples.wineWrite[1]) / Median(nativeWrite));
    return ok;
}

// The six values of each of n sectors with nothing of Quellmark's around
// them: one process_vm_readv per sector, as a take would read them, or one
// process_vm_writev that puts them back as they are, as a restore would.
double VectoredMillis(const GameSimProcess& sim, std::int32_t sectors, bool write, bool& ok) {
    // Offset and size of each value within a sector's record. The sizes add up to 5 * 4 + 1 = 21
    // bytes, the number each call below is checked against; a change here changes that number too.
    constexpr std::uint32_t kFields[6][2] = {{kSectorPair0Offset, 4},   {kSectorPair1Offset, 4},
                                             {kSectorTriple0Offset, 4}, {kSectorTriple1Offset, 4},
                                             {kSectorTriple2Offset, 4}, {kSectorByteOffset, 1}};
    const auto n = static_cast<std::size_t>(sectors);
    const std::uint32_t first = sim.SectorAddress(0);
    std::vector<std::vector<std::uint8_t>> records(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Whole records are fetched before the clock starts. They give the local side its buffers
        // and, for a write, the bytes the game already holds, so writing them changes nothing.
        records[i] = sim.Memory().Read(first + kSectorRecordSize * static_cast<std::uint32_t>(i),
                                       kSectorRecordSize);
    }
    const auto pid = static_cast<pid_t>(sim.Id());
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t sector = first + kSectorRecordSize * static_cast<std::uint32_t>(i);
        // Built inside the timed loop, so the figure includes preparing the twelve ranges as well
        // as the system call.
        iovec local[6], remote[6];
        for (int f = 0; f < 6; ++f) {
            local[f] = {records[i].data() + kFields[f][0], kFields[f][1]};
            // An address in the game's process, not in this one: the pointer is only handed to the
            // kernel and must never be followed here.
            remote[f] = {reinterpret_cast<void*>(
                             static_cast<std::uintptr_t>(sector + kFields[f][0])),
                         kFields[f][1]};
        }
        const ssize_t moved = write ? process_vm_writev(pid, local, 6, remote, 6, 0)
                                    : process_vm_readv(pid, local, 6, remote, 6, 0);
        // The calls return the bytes moved, which may be fewer than asked, or -1. Anything but 21
        // marks the run as failed, and an earlier failure is kept.
        ok = moved == 21 && ok;
    }
    return MicrosSince(start) / 1000;
}

// Milliseconds with three or four significant digits.
std::string Millis(double millis) {
    char text[32];
    // Fewer decimals as the number grows: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
    std::snprintf(text, sizeof text, "%.*f", millis >= 100 ? 0 : millis >= 10 ? 1 : 2, millis);
    return text;
}

std::string MillisCell(const std::vector<double>& millis) {
    // A side that was left out for a large level has no samples, and SpreadOf must not be given an
    // empty list.
    if (millis.empty()) return "-";
    const Spread spread = SpreadOf(millis);
    return Millis(spread.median) + " (" + Millis(spread.low) + "-" + Millis(spread.high) + ")";
}

// The level snapshot's take and restore of n sectors, natively, through the
// Operations facade as the program runs them.
bool MeasureLevels(const BenchOptions& options, const GameSimProcess& sim,
                   LinuxPlatform& platform, GameAccess& game) {
    SilentView view;
    NoSnapshotFiles files;
    Operations operations(game, view, files);
    // The level's size is changed by overwriting its sector count in the simulator. That only
    // works up to the number of sectors Run had it start with.
    const std::uint32_t countAddress = sim.LevelRecordAddress() + kSectorCountOffset;
    bool ok = true;
    std::string perSector;
    std::printf("== The level snapshot natively: TakeSnapshot and RestoreLevel through "
                "Operations; %d repetitions, every side in turn; medians, range in "
                "parentheses; nothing kept up to %d sectors\n",
                options.operationRepetitions, kLargestUnkeptLevel);
    std::printf("| operation | n | transfers | nothing kept ms | kept ms | nothing kept / kept "
                "| limit ms |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const std::int32_t n : options.sectorCounts) {
        std::vector<bool> sides;
        for (const bool kept : NativeSides()) {
            // Leaves out only the side that keeps nothing, and only above 1000 sectors: at 32767
            // the kept side runs alone.
            if (kept || n <= kLargestUnkeptLevel) sides.push_back(kept);
        }
        // Possible only with kNativeKeeps off, when a large level has no side left to run.
        if (sides.empty()) {
            std::printf("| TakeSnapshot, RestoreLevel | %d | | over %d sectors only kept | | "
                        "| |\n",
                        static_cast<int>(n), kLargestUnkeptLevel);
            continue;
        }
        const auto count = static_cast<std::uint32_t>(n);
        // The count as four bytes, lowest first, with the upper two zero: 1000 is 0x03E8 and goes
        // out as E8 03 00 00. Enough for any count up to 65535.
        sim.Memory().Write(countAddress, {static_cast<std::uint8_t>(count),
                                          static_cast<std::uint8_t>(count >> 8), 0, 0});
        std::vector<double> take[2], restore[2], readLimit, writeLimit;
        std::uint64_t takeTransfers = 0, restoreTransfers = 0;
        for (int r = 0; r < options.operationRepetitions; ++r) {
            for (std::size_t i = 0; i < sides.size(); ++i) {
                // With two sides, every second repetition starts with the kept one, so neither
                // always runs first.
                const bool kept = sides[(static_cast<std::size_t>(r) + i) % sides.size()];
                KeepBetweenCycles(platform, kept);
                WarmUp(game);
                TransferCounts before = game.Counts();
                const std::size_t messages = view.MessageCount();
                const Clock::time_point takeStart = Clock::now();
                operations.TakeSnapshot();
                take[kept].push_back(MicrosSince(takeStart) / 1000);
                // Overwritten each time, so the table shows the last run's number, from whichever
                // side ran last.
                takeTransfers = game.Counts().Total() - before.Total();
                // A good take reaches every value and says nothing, hence the comparison of the
                // message count with the one read before it. A restore, in contrast, has to end
                // with its success prompt.
                ok = game.Counts().Unreached() == before.Unreached() &&
                     view.MessageCount() == messages && ok;
                // Read again, so that the restore's transfers and failures are not mixed with the
                // take's.
                before = game.Counts();
                const Clock::time_point restoreStart = Clock::now();
                operations.RestoreLevel();
                restore[kept].push_back(MicrosSince(restoreStart) / 1000);
                restoreTransfers = game.Counts().Total() - before.Total();
                ok = game.Counts().Unreached() == before.Unreached() &&
                     view.LastPrompt() == "Level Has Been Restored!" && ok;
                if (view.LastPrompt() != "Level Has Been Restored!") {
                    std::printf("FAILED: RestoreLevel at n = %d said \"%s\"\n",
                                static_cast<int>(n), view.LastPrompt().c_str());
                }
            }
            // Taken once per repetition, whichever sides ran, because these calls go straight to
            // the process and do not depend on what the platform keeps.
            readLimit.push_back(VectoredMillis(sim, n, false, ok));
            writeLimit.push_back(VectoredMillis(sim, n, true, ok));
        }
        KeepBetweenCycles(platform, kNativeKeeps);
        auto rowOf = [&](const char* name, std::uint64_t transfers,
                         const std::vector<double>* millis, const std::vector<double>& limit) {
            std::string speedUp;
            // The ratio needs both sides; where one was left out the cell stays empty.
            if (!millis[0].empty() && !millis[1].empty()) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f", Median(millis[0]) / Median(millis[1]));
                speedUp = text;
            }
            std::printf("| %s | %d | %llu | %s | %s | %s | %s |\n", name, static_cast<int>(n),
                        static_cast<unsigned long long>(transfers), MillisCell(millis[0]).c_str(),
                        MillisCell(millis[1]).c_str(), speedUp.c_str(),
                        MillisCell(limit).c_str());
        };
        rowOf("TakeSnapshot", takeTransfers, take, readLimit);
        rowOf("RestoreLevel", restoreTransfers, restore, writeLimit);
        char line[160];
        // Turns milliseconds per level into microseconds per sector: 2 ms at 1000 sectors is 2 us.
        std::snprintf(line, sizeof line,
                      "at n = %d, one process_vm_readv / process_vm_writev of a sector's six "
                      "values: %.2f / %.2f us\n",
                      static_cast<int>(n), Median(readLimit) * 1000 / std::max(1, n),
                      Median(writeLimit) * 1000 / std::max(1, n));
        // Collected and printed after the loop, since a line of text between two rows would break
        // the table.
        perSector += line;
    }
    std::printf("limit: the sectors' six values alone, one process_vm_readv (take) or "
                "process_vm_writev (restore) per sector\n%s",
                perSector.c_str());
    if (!ok) std::printf("FAILED: an operation did not reach every value or said otherwise\n");
    std::printf("\n");
    return ok;
}

// One look of the guard natively at the guard's levels: untouched, and
// putting back a flood of every sector's flags.
bool MeasureGuardLooks(const BenchOptions& options, const GameSimProcess& sim,
                       LinuxPlatform& platform, GameAccess& game) {
    const std::uint32_t countAddress = sim.LevelRecordAddress() + kSectorCountOffset;
    std::vector<std::string> failures;
    std::printf("== The guard of the level natively: one look, %d repetitions; medians, range "
                "in parentheses; the flood's look over %d sectors once when nothing is kept\n",
                options.operationRepetitions, kLargestUnkeptLevel);
    std::printf("| n | side | transfers | ms per look | ms per second at 10 looks | flood "
                "transfers | flood ms |\n|---:|---|---:|---:|---:|---:|---:|\n");
    // Goes through the simulator's own memory access, not through GameAccess, so a flood never
    // shows up in the transfer counts that MeasureGuardLook checks.
    const BlockWriter write = [&sim](std::uint32_t address,
                                     const std::vector<std::uint8_t>& bytes) {
        sim.Memory().Write(address, bytes);
    };
    for (const std::int32_t n : options.guardSectorCounts) {
        const auto count = static_cast<std::uint32_t>(n);
        sim.Memory().Write(countAddress, {static_cast<std::uint8_t>(count),
                                          static_cast<std::uint8_t>(count >> 8), 0, 0});
        for (const bool kept : NativeSides()) {
            KeepBetweenCycles(platform, kept);
            // Putting back a flood costs at least one transfer per sector. At 32767 sectors that
            // makes 25 + 2 + 32767 + 2 * 127 = 33048 transfers, some 5 s at 150 us each, so it is
            // done once. Unlike in MeasureLevels, no side is left out.
            const int floods =
                kept || n <= kLargestUnkeptLevel ? options.operationRepetitions : 1;
            const GuardLookFigures look = MeasureGuardLook(
                game, n, options.operationRepetitions, floods, write, failures);
            std::printf("| %d | %s | %llu | %.2f (%.2f-%.2f) | %.1f | %llu | %.1f |\n",
                        static_cast<int>(n), KeptName(kept),
                        static_cast<unsigned long long>(look.transfers), look.millis, look.low,
                        look.high, look.PerSecondMillis(),
                        static_cast<unsigned long long>(look.floodTransfers), look.floodMillis);
        }
    }
    // Failures are printed after the table and decide the result; the rows themselves appear
    // either way.
    KeepBetweenCycles(platform, kNativeKeeps);
    for (const std::string& failure : failures) std::printf("FAILED: %s\n", failure.c_str());
    std::printf("\n");
    return failures.empty();
}

// Runs the sections one after another on a single simulator, platform and GameAccess: transfer
// cycles, window searches, snapshots, guard looks. A failed check is carried in one flag to the
// exit status, 0 or 1, while the later sections still run. The display is declared first because
// the simulator and the test windows are made on it, and so it is also the last to go.
int Run(const BenchOptions& options, const std::string& wineCycle, int others) {
    const int repetitions = options.repetitions;
    const int transfers = options.transfersPerBlock;
    const std::int32_t largest = LevelCapacity(options);
    const TestDisplay display;
    // Sized once for the largest level of any section, and never below 100 sectors, since later
    // sections only lower or raise the count within it.
    const GameSimProcess sim =
        GameSimProcess::Start(display, {.sectors = std::max<std::int32_t>(100, largest)});
    std::printf("gamesim.exe \"Jedi Knight\" under Wine, %s; %d repetitions\n\n",
                Session::WithManager() ? "openbox managing the display" : "no window manager",
                repetitions);

    LinuxPlatform platform;
    GameAccess game(platform);
    bool ok = MeasureCycles(options, wineCycle, sim, platform, game);

    // The search with 1 and with `others` other top-level windows, in turns,
    // from the mirror and afresh.
    const int searches = std::max(20, transfers / 4);
    std::vector<std::unique_ptr<TestWindow>> windows;
    // This window stays open through every repetition and is the "1 other window" of the table.
    windows.push_back(std::make_unique<TestWindow>(display, "Other 1"));
    std::vector<double> one[2], many[2], ratios[2], roundTrips;
    std::size_t childrenOne = 0, childrenMany = 0, managedOne = 0, managedMany = 0;
    std::uint64_t mirrorTrips = 0;
    // Between the timed blocks, the events of the windows made are taken as
    // Quellmark's event loop takes them, so that the first search of a block
    // finds them in.
    auto settle = [&] { display.WaitUntilSettled([&] { platform.TakeEvents(); }); };
    for (int r = 0; r < repetitions; ++r) {
        // Destroys what the previous repetition added and leaves "Other 1"; in the first
        // repetition there is nothing to remove.
        windows.resize(1);
        settle();
        childrenOne = display.RootChildren().size();
        managedOne = display.ManagedStacking().size();
        roundTrips.push_back(RoundTripMicros(display, searches));
        // The order turns around with each repetition, the mirror first in even ones. The block
        // with many windows uses the opposite order, so that neither way gains from its place.
        for (const bool mirrored : {r % 2 == 0, r % 2 != 0}) {
            KeepBetweenCycles(platform, mirrored);
            bool found = false;
            one[mirrored].push_back(
                SearchMicros(platform, sim.Window(), searches, found, mirrorTrips));
            ok = found && ok;
        }
        // Starts at 1 because "Other 1" is already open: 50 asked for means 49 made here, and 1
        // means none.
        for (int i = 1; i < others; ++i) {
            windows.push_back(
                std::make_unique<TestWindow>(display, "Other " + std::to_string(i + 1)));
            // Takes the events after every window, so that they do not pile up while all of them
            // are being made.
            platform.TakeEvents();
        }
        settle();
        childrenMany = display.RootChildren().size();
        managedMany = display.ManagedStacking().size();
        for (const bool mirrored : {r % 2 != 0, r % 2 == 0}) {
            KeepBetweenCycles(platform, mirrored);
            bool found = false;
            many[mirrored].push_back(
                SearchMicros(platform, sim.Window(), searches, found, mirrorTrips));
            ok = found && ok;
            // Both figures come from the same repetition and the same way of searching. A ratio
            // near 1 means that the number of windows hardly matters; 2 means the search takes
            // twice as long among many.
            ratios[mirrored].push_back(many[mirrored].back() / one[mirrored].back());
        }
    }
    KeepBetweenCycles(platform, kNativeKeeps);
    if (!ok) std::printf("FAILED: a search did not find the game\n");
    std::printf("== One window search (FindGameWindow and ProcessIdOfWindow), %d per block, "
                "afresh (a round trip each) and from the mirror (none while the windows stay "
                "as they are); medians\n",
                searches);
    std::printf("| other top-level windows | root's children | manager's clients | afresh us | "
                "mirror us | afresh / mirror |\n|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| 1 | %zu | %zu | %.1f | %.3f | %.0f |\n", childrenOne, managedOne,
                Median(one[0]), Median(one[1]), Median(one[0]) / Median(one[1]));
    std::printf("| %d | %zu | %zu | %.1f | %.3f | %.0f |\n", others, childrenMany, managedMany,
                Median(many[0]), Median(many[1]), Median(many[0]) / Median(many[1]));
    const Spread afreshRatio = SpreadOf(ratios[0]), mirrorRatio = SpreadOf(ratios[1]);
    std::printf("%d windows against 1: afresh %.3f (range %.3f-%.3f), from the mirror %.3f "
                "(%.3f-%.3f); the mirror's round trips in its timed searches: %llu; "
                "one bare round trip (GetInputFocus): %.1f us\n",
                others, afreshRatio.median, afreshRatio.low, afreshRatio.high,
                mirrorRatio.median, mirrorRatio.low, mirrorRatio.high,
                static_cast<unsigned long long>(mirrorTrips), Median(roundTrips));
    std::printf("\n");
    // The extra windows are closed and the display is left to settle, so that their going does not
    // disturb the level timings.
    windows.clear();
    display.WaitUntilSettled();
    // The measurement stands before the flag, so it runs even when an earlier section has failed.
    ok = MeasureLevels(options, sim, platform, game) && ok;
    ok = MeasureGuardLooks(options, sim, platform, game) && ok;
    return ok ? 0 : 1;
}


}  // namespace

int main(int argc, char** argv) {
    // Fields not set here, such as the repetitions of whole operations and the guard's levels,
    // keep the defaults of BenchOptions; the quick set below replaces those as well.
    BenchOptions full;
    full.repetitions = 7;
    full.transfersPerBlock = 2000;
    full.sectorCounts = {1000, 32767};
    BenchOptions quick;
    quick.repetitions = 1;
    quick.operationRepetitions = 1;
    quick.transfersPerBlock = 50;
    quick.sectorCounts = {100};
    quick.guardSectorCounts = {100};
    // Handles the options shared between the benches and hands back what it does not know in
    // `others`, which the loop below reads as pairs of flag and value.
    const ParsedArguments parsed =
        ParseArguments(std::vector<std::string>(argv + 1, argv + argc), full, quick);
    std::string error = parsed.error;
    std::string wineCycle;
    int others = 50;
    for (std::size_t i = 0; i < parsed.others.size() && error.empty(); ++i) {
        const std::string& flag = parsed.others[i];
        // Each flag here needs a value, so one standing last is reported as unknown. A window
        // manager other than the two names ends in the same message, through the last branch.
        if (i + 1 == parsed.others.size()) {
            error = "unknown argument " + flag;
            break;
        }
        const std::string& value = parsed.others[++i];
        if (flag == "--gamesim") {
            GameSimProcess::SetPath(value);
        } else if (flag == "--wine-cycle") {
            wineCycle = value;
        } else if (flag == "--window-manager" && (value == "openbox" || value == "none")) {
            SessionOptions::Get().windowManager = value;
        } else if (flag == "--others") {
            // At least 1, since Run opens its first extra window in any case.
            others = std::max(1, std::stoi(value));
        } else {
            error = "unknown argument " + flag;
        }
    }
    if (error.empty() && wineCycle.empty()) error = "--wine-cycle PATH is needed";
    if (!error.empty()) {
        std::fprintf(stderr, "quellmark_linux_bench: %s\n%s%s", error.c_str(), kUsage,
                     kCommonUsage);
        return 2;
    }
    try {
        // The manager has to be running before Run opens the display and starts the game, so that
        // their windows are managed from the beginning.
        if (Session::WithManager()) {
            Session::SetWineManaged(true);
            Session::StartManager();
        }
        // The status is held back so that the manager can be stopped first. 0 and 1 come from Run,
        // while 2 stands for wrong arguments or a run that broke off.
        const int status = Run(parsed.options, wineCycle, others);
        if (Session::WithManager()) Session::StopManager();
        return status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quellmark_linux_bench: %s\n", failure.what());
        return 2;
    }
}
