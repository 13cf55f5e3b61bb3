// quellmark_wine_cycle.exe: the Windows build's transfer cycle on a game that
// already runs, timed inside the Windows process, for the Linux benchmark to
// set beside the native cycle on the same simulator. GameAccess over
// Win32Platform, as quellmark.exe runs it, or with its process handle not kept
// between cycles:
//   quellmark_wine_cycle.exe --transfers K [--version jk100|jk101|mots]
//                            [--keep-handle yes|no]
// K reads of the level pointer, then K writes of its value back; prints
//   read_us=R write_us=W reached=N
// (microseconds per cycle, transfers that reached the game).
#include <chrono>
#include <cstdio>
#include <string>

#include "game/game_access.h"
#include "platform/win32/win32_platform.h"

int main(int argc, char** argv) {
    using namespace quellmark;
    int transfers = 0;
    GameVersion version = GameVersion::JkV100;
    bool keepHandle = true;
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
        } else if (flag == "--keep-handle" && (value == "yes" || value == "no")) {
            keepHandle = value == "yes";
        } else {
            understood = false;
        }
    }
    if (transfers <= 0 || !understood) {
        std::fprintf(stderr,
                     "usage: quellmark_wine_cycle.exe --transfers K [--version jk100|jk101|mots] "
                     "[--keep-handle yes|no]\n");
        return 2;
    }
    Win32Platform platform;
    platform.KeepProcessHandle(keepHandle);
    GameAccess game(platform);
    game.SelectGameVersion(version == GameVersion::JkV100, version == GameVersion::JkV101);
    const std::uint32_t pointer = game.ActiveProfile().levelPointerAddress;
    using Clock = std::chrono::steady_clock;
    std::int32_t value = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < transfers; ++i) value = game.ReadGameLong(pointer);
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < transfers; ++i) game.WriteGameLong(pointer, value);
    const Clock::time_point end = Clock::now();
    const auto micros = [transfers](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / transfers;
    };
    std::printf("read_us=%.3f write_us=%.3f reached=%llu\n", micros(middle - start),
                micros(end - middle), static_cast<unsigned long long>(game.Counts().reached));
    return 0;
}
