// The benchmark's target under Windows (or Wine): Quellmark's primitives over
// Win32Platform, once keeping nothing between cycles (as every cycle was
// before the process handle was kept) and once keeping the process handle,
// and the bare cycle as direct calls of the five routines, all against a
// running game simulator.
#pragma once

#include <cstdint>
#include <string>

#include "bench_core.h"
#include "game_sim.h"
#include "platform/win32/win32_platform.h"

namespace quellmark::bench {

class Win32Target {
public:
    // The simulator's level must hold as many sector records as the largest n.
    explicit Win32Target(const driver::GameSim& game);

    PlatformRoutines& Routines() { return platform_; }
    PlatformRoutines& KeptRoutines() { return keptPlatform_; }
    void BareRead(std::uint32_t address, unsigned char* buffer, std::size_t size);
    void BareWrite(std::uint32_t address, const unsigned char* buffer, std::size_t size);
    GameVersion Version() const { return game_.Version().version; }
    BenchPlaces Places();
    // Sets the running level's sector count in the simulator's memory.
    void SetSectorCount(std::int32_t count);
    void Settle() {}

private:
    const driver::GameSim& game_;
    std::string caption_;  // the caption in the 8-bit code page, ready for FindWindowExA
    Win32Platform platform_;       // the process handle not kept
    Win32Platform keptPlatform_;  // kept, as quellmark.exe runs it
};

}  // namespace quellmark::bench
