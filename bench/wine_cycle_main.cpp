// quellmark_wine_cycle.exe: the Windows build's transfer cycle on a game that
// already runs, timed inside the Windows process, for the Linux benchmark to
// set beside the native cycle on the same simulator. GameAccess over a
// Win32Platform that keeps nothing between cycles and over one that keeps the
// process handle, as quellmark.exe runs it, taking turns every 10 transfers so
// that a change in the machine's speed falls on both:
//   quellmark_wine_cycle.exe --transfers K [--version jk100|jk101|mots]
// K reads of the level pointer on each side, then K writes of its value back;
// prints
//   read_us=R write_us=W reached=N kept_read_us=R kept_write_us=W kept_reached=N
// (microseconds per cycle, transfers that reached the game).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "game/game_access.h"
#include "platform/win32/win32_platform.h"

namespace {

using namespace quellmark;
using Clock = std::chrono::steady_clock;

constexpr int kTransfersPerRun = 10;

struct Side {
    explicit Side(bool keep) : game(platform) { platform.KeepProcessHandle(keep); }

    Win32Platform platform;
    GameAccess game;
    Clock::duration reading{};
    Clock::duration writing{};
    std::uint64_t reachedBefore = 0;  // by the untimed first read
};

}  // namespace

int main(int argc, char** argv) {
    int transfers = 0;
    GameVersion version = GameVersion::JkV100;
    bool understood = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--transfers") {
            transfers = std::stoi(value);
        } else if (flag == "--version") {
            version = value == "mots" ? GameVersion::Mots
                      : value == "jk101" ? GameVersion::JkV101
                                         : GameVersion::JkV100;
        } else {
            understood = false;
        }
    }
    if (transfers <= 0 || !understood || argc % 2 == 0) {
        std::fprintf(
            stderr, "usage: quellmark_wine_cycle.exe --transfers K [--version jk100|jk101|mots]\n");
        return 2;
    }
    Side sides[2] = {Side(false), Side(true)};
    for (Side& side : sides) {
        side.game.SelectGameVersion(version == GameVersion::JkV100,
                                    version == GameVersion::JkV101);
    }
    const std::uint32_t pointer = sides[0].game.ActiveProfile().levelPointerAddress;
    std::int32_t value = sides[0].game.ReadGameLong(pointer);
    sides[1].game.ReadGameLong(pointer);
    for (Side& side : sides) side.reachedBefore = side.game.Counts().reached;
    const int runs = (transfers + kTransfersPerRun - 1) / kTransfersPerRun;
    for (const bool reading : {true, false}) {
        for (int run = 0; run < runs; ++run) {
            const int calls = std::min(kTransfersPerRun, transfers - run * kTransfersPerRun);
            for (int turn = 0; turn < 2; ++turn) {
                Side& side = sides[(run + turn) % 2];
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < calls; ++i) {
                    if (reading) {
                        value = side.game.ReadGameLong(pointer);
                    } else {
                        side.game.WriteGameLong(pointer, value);
                    }
                }
                (reading ? side.reading : side.writing) += Clock::now() - start;
            }
        }
    }
    const auto micros = [transfers](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / transfers;
    };
    const auto reached = [](const Side& side) {
        return static_cast<unsigned long long>(side.game.Counts().reached - side.reachedBefore);
    };
    std::printf("read_us=%.3f write_us=%.3f reached=%llu kept_read_us=%.3f kept_write_us=%.3f "
                "kept_reached=%llu\n",
                micros(sides[0].reading), micros(sides[0].writing), reached(sides[0]),
                micros(sides[1].reading), micros(sides[1].writing), reached(sides[1]));
    return 0;
}
