// quellmark_bench.exe: the benchmark's core under Windows or Wine, against a
// game simulator that it starts and ends itself.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_options.h"
#include "bench_report.h"
#include "game_sim.h"
#include "win32_target.h"

namespace {

using namespace quellmark;
using namespace quellmark::bench;

constexpr char kUsage[] =
    "usage: quellmark_bench.exe --program gamesim=PATH [--version jk100|jk101|mots] [options]\n";

// Changes only the transfers per block; everything else keeps BenchOptions' own defaults.
BenchOptions FullRun() {
    BenchOptions options;
    options.transfersPerBlock = 1000;
    return options;
}

// Explicit options still override these. The guard's list has no 0, in line with what
// --guard-sectors accepts.
BenchOptions QuickRun() {
    BenchOptions options;
    options.repetitions = 1;
    options.operationRepetitions = 1;
    options.transfersPerBlock = 20;
    options.sectorCounts = {0, 100};
    options.guardSectorCounts = {100};
    return options;
}

// The match is exact, including case. On an unknown name version stays as it was.
bool ToVersion(const std::string& name, GameVersion& version) {
    const std::pair<const char*, GameVersion> names[] = {
        {"jk100", GameVersion::JkV100}, {"jk101", GameVersion::JkV101}, {"mots", GameVersion::Mots}};
    for (const auto& [text, named] : names) {
        if (name == text) {
            version = named;
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns 0 when the run had no failures, 1 when it had some, and 2 for bad arguments or an
// exception.
int main(int argc, char** argv) {
    try {
        // Neither ParseArguments nor the loop below knows --program and the loop would refuse it,
        // so this has to come before argv is copied.
        driver::TakeProgramArguments(argc, argv);
        const ParsedArguments parsed =
            ParseArguments(std::vector<std::string>(argv + 1, argv + argc), FullRun(), QuickRun());
        std::string error = parsed.error;
        driver::GameSimSettings settings;
        for (std::size_t i = 0; i < parsed.others.size() && error.empty(); ++i) {
            // The name is consumed only when ToVersion knows it. A missing or unknown name
            // therefore reports "--version" itself as the unknown argument, and the loop ends
            // there.
            if (parsed.others[i] == "--version" && i + 1 < parsed.others.size() &&
                ToVersion(parsed.others[i + 1], settings.version)) {
                ++i;
            } else {
                error = "unknown argument " + parsed.others[i];
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "quellmark_bench: %s\n%s%s", error.c_str(), kUsage, kCommonUsage);
            return 2;
        }
        const BenchOptions& options = parsed.options;
        // Set before the start, because the settings are handed to the simulator there, and the
        // level has to suit the sector counts asked for.
        settings.sectors = LevelCapacity(options);

        driver::GameSim game = driver::GameSim::Start(settings);
        // Declared after game, so it is destroyed before it.
        Win32Target target(game);
        const BenchFigures figures = RunBench(target, options);
        const std::string caption(game.Version().windowTitle);
        // The true marks a real platform, so the line on the largest ratio appears from three
        // repetitions on; a plain --quick run has one and omits it.
        PrintFigures(stdout,
                     {"Win32: Quellmark's primitives over Win32Platform against gamesim.exe \"" +
                          caption + "\"",
                      "FindWindowExA(0, 0, NULL, \"" + caption +
                          "\"), GetWindowThreadProcessId, OpenProcess(0x001F0FFF), "
                          "Read/WriteProcessMemory, CloseHandle, called directly",
                      true,
                      "the process handle kept while the search finds the same window and "
                      "process (Win32Platform::KeepProcessHandle)"},
                     options, figures);
        // An exception above skips this line, and unwinding destroys game instead.
        game.Quit();
        return figures.failures.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quellmark_bench: %s\n", error.what());
        return 2;
    }
}
