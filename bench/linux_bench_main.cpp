// quellmark_linux_bench: the native Linux transfer cycle against the Windows
// build's cycle under Wine on the same simulator, and the cost of one window
// search with 1 and with 50 other top-level windows open. Run on the display
// and in the Wine prefix of tests/harness/wine-env; prints figures, judges no
// timing.
//
//   quellmark_linux_bench --gamesim PATH --wine-cycle PATH
//       [--window-manager openbox|none] [--others N] [--quick]
//       [--repetitions R] [--transfers K]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_options.h"
#include "bench_report.h"
#include "child_process.h"
#include "e2e_session.h"
#include "game/game_access.h"
#include "game_sim_process.h"
#include "platform/linux/linux_platform.h"
#include "test_display.h"

namespace {

using namespace quellmark;
using namespace quellmark::bench;
using namespace quellmark::linuxtest;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: quellmark_linux_bench --gamesim PATH --wine-cycle PATH\n"
    "           [--window-manager openbox|none] [--others N] [options]\n";

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

struct CycleTimes {
    double read;   // microseconds per cycle
    double write;
    std::uint64_t reached;
};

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

CycleTimes WineCycles(const std::string& wineCycle, int transfers) {
    const std::string output = Session::ScratchFile("wine-cycle.txt");
    std::remove(output.c_str());
    const int status = RunToEnd({"wine", wineCycle, "--transfers", std::to_string(transfers)},
                                Milliseconds(600000), output);
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    std::remove(output.c_str());
    CycleTimes times{0, 0, 0};
    unsigned long long reached = 0;
    if (status != 0 || std::sscanf(line.c_str(), "read_us=%lf write_us=%lf reached=%llu",
                                   &times.read, &times.write, &reached) != 3) {
        throw std::runtime_error("quellmark_wine_cycle.exe failed: " + line);
    }
    times.reached = reached;
    return times;
}

// Microseconds per search (the window and its process, as a cycle asks),
// over `searches` searches after one that brings the lists up to date.
double SearchMicros(LinuxPlatform& platform, xcb_window_t game, int searches, bool& found) {
    found = platform.FindGameWindow("Jedi Knight") == game;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < searches; ++i) {
        const WindowId window = platform.FindGameWindow("Jedi Knight");
        found = platform.ProcessIdOfWindow(window) != 0 && window == game && found;
    }
    return MicrosSince(start) / searches;
}

double RoundTripMicros(const TestDisplay& display, int count) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) display.Sync();
    return MicrosSince(start) / count;
}

int Run(const BenchOptions& options, const std::string& wineCycle, int others) {
    const int repetitions = options.repetitions;
    const int transfers = options.transfersPerBlock;
    bool ok = true;
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display, {.sectors = 100});
    std::printf("gamesim.exe \"Jedi Knight\" under Wine, %s; %d repetitions\n\n",
                Session::WithManager() ? "openbox managing the display" : "no window manager",
                repetitions);

    // The native cycle and the Wine cycle take turns, each going first in
    // turn, so that a change in the machine's speed falls on both.
    LinuxPlatform platform;
    GameAccess game(platform);
    NativeCycles(game, 10);
    std::vector<double> nativeRead, nativeWrite, wineRead, wineWrite, readRatio, writeRatio;
    for (int r = 0; r < repetitions; ++r) {
        CycleTimes native{}, wine{};
        if (r % 2 == 0) {
            native = NativeCycles(game, transfers);
            wine = WineCycles(wineCycle, transfers);
        } else {
            wine = WineCycles(wineCycle, transfers);
            native = NativeCycles(game, transfers);
        }
        const auto expected = static_cast<std::uint64_t>(2 * transfers);
        if (native.reached != expected || wine.reached != expected) {
            std::printf("FAILED: %llu native and %llu Wine transfers of %llu reached the game\n",
                        static_cast<unsigned long long>(native.reached),
                        static_cast<unsigned long long>(wine.reached),
                        static_cast<unsigned long long>(expected));
            ok = false;
        }
        nativeRead.push_back(native.read);
        nativeWrite.push_back(native.write);
        wineRead.push_back(wine.read);
        wineWrite.push_back(wine.write);
        readRatio.push_back(wine.read / native.read);
        writeRatio.push_back(wine.write / native.write);
    }
    const Spread rr = SpreadOf(readRatio), wr = SpreadOf(writeRatio);
    std::printf("== One transfer cycle: GameAccess over LinuxPlatform natively, over Win32Platform "
                "under Wine; %d transfers per block\n", transfers);
    std::printf(
        "| cycle | native us | Wine us | Wine / native | range |\n|---|---:|---:|---:|---|\n");
    std::printf("| ReadGameLong | %.1f | %.1f | %.2f | %.2f-%.2f |\n", Median(nativeRead),
                Median(wineRead), rr.median, rr.low, rr.high);
    std::printf("| WriteGameLong | %.1f | %.1f | %.2f | %.2f-%.2f |\n\n", Median(nativeWrite),
                Median(wineWrite), wr.median, wr.low, wr.high);

    // The search with 1 and with `others` other top-level windows, in turns.
    const int searches = std::max(20, transfers / 4);
    std::vector<std::unique_ptr<TestWindow>> windows;
    windows.push_back(std::make_unique<TestWindow>(display, "Other 1"));
    std::vector<double> one, many, ratios, roundTrips;
    std::size_t childrenOne = 0, childrenMany = 0, managedOne = 0, managedMany = 0;
    for (int r = 0; r < repetitions; ++r) {
        bool foundOne = false, foundMany = false;
        windows.resize(1);
        display.WaitUntilSettled();
        childrenOne = display.RootChildren().size();
        managedOne = display.ManagedStacking().size();
        roundTrips.push_back(RoundTripMicros(display, searches));
        const double a = SearchMicros(platform, sim.Window(), searches, foundOne);
        for (int i = 1; i < others; ++i) {
            windows.push_back(
                std::make_unique<TestWindow>(display, "Other " + std::to_string(i + 1)));
        }
        display.WaitUntilSettled();
        childrenMany = display.RootChildren().size();
        managedMany = display.ManagedStacking().size();
        const double b = SearchMicros(platform, sim.Window(), searches, foundMany);
        if (!foundOne || !foundMany) {
            std::printf("FAILED: a search did not find the game\n");
            ok = false;
        }
        one.push_back(a);
        many.push_back(b);
        ratios.push_back(b / a);
    }
    const Spread ratio = SpreadOf(ratios);
    std::printf("== One window search (FindGameWindow and ProcessIdOfWindow), %d per block; "
                "the windows as before, so one round trip each\n", searches);
    std::printf(
        "| other top-level windows | root's children | manager's clients | us per search |\n"
        "|---:|---:|---:|---:|\n");
    std::printf("| 1 | %zu | %zu | %.1f |\n", childrenOne, managedOne, Median(one));
    std::printf("| %d | %zu | %zu | %.1f |\n", others, childrenMany, managedMany, Median(many));
    std::printf("%d windows against 1: %.3f (range %.3f-%.3f); one bare round trip "
                "(GetInputFocus): %.1f us\n",
                others, ratio.median, ratio.low, ratio.high, Median(roundTrips));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions full;
    full.repetitions = 7;
    full.transfersPerBlock = 2000;
    BenchOptions quick;
    quick.repetitions = 1;
    quick.transfersPerBlock = 50;
    const ParsedArguments parsed =
        ParseArguments(std::vector<std::string>(argv + 1, argv + argc), full, quick);
    std::string error = parsed.error;
    std::string wineCycle;
    int others = 50;
    for (std::size_t i = 0; i < parsed.others.size() && error.empty(); ++i) {
        const std::string& flag = parsed.others[i];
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
        if (Session::WithManager()) {
            Session::SetWineManaged(true);
            Session::StartManager();
        }
        const int status = Run(parsed.options, wineCycle, others);
        if (Session::WithManager()) Session::StopManager();
        return status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quellmark_linux_bench: %s\n", failure.what());
        return 2;
    }
}
