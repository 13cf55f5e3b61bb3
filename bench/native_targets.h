// The benchmark's targets without Windows: the level and the timed fields in
// a fake process, and the bare cycle over that fake's routines.
//   FlatTarget       over FlatGame, whose routines cost almost nothing
//   RecordingTarget  over the unit tests' FakePlatform, which logs every call
#pragma once

#include <cstdint>
#include <string_view>

#include "bare_cycle.h"
#include "bench_core.h"
#include "fake_platform.h"
#include "flat_game.h"

namespace quellmark::bench {

inline constexpr const GameProfile& kNativeProfile = kJkV100Profile;

// Where both fakes keep the level: above the profiles' fixed addresses, with
// room for the largest level.
inline constexpr std::uint32_t kNativeRecord = 0x00A00000;
inline constexpr std::uint32_t kNativeFirstSector = 0x00A01000;

class FlatTarget {
public:
    // Room for levels of up to `capacity` sectors.
    explicit FlatTarget(std::int32_t capacity);

    PlatformRoutines& Routines() { return game_; }
    void BareRead(std::uint32_t address, unsigned char* buffer, std::size_t size) {
        BareReadCycle(game_, kNativeProfile.windowTitle, address, buffer, size);
    }
    void BareWrite(std::uint32_t address, const unsigned char* buffer, std::size_t size) {
        BareWriteCycle(game_, kNativeProfile.windowTitle, address, buffer, size);
    }
    GameVersion Version() const { return kNativeProfile.version; }
    BenchPlaces Places() const;
    void SetSectorCount(std::int32_t count);
    void Settle() {}

private:
    FlatGame game_;
};

class RecordingTarget {
public:
    explicit RecordingTarget(std::int32_t capacity);

    PlatformRoutines& Routines() { return platform_; }
    void BareRead(std::uint32_t address, unsigned char* buffer, std::size_t size) {
        BareReadCycle(platform_, kNativeProfile.windowTitle, address, buffer, size);
    }
    void BareWrite(std::uint32_t address, const unsigned char* buffer, std::size_t size) {
        BareWriteCycle(platform_, kNativeProfile.windowTitle, address, buffer, size);
    }
    GameVersion Version() const { return kNativeProfile.version; }
    BenchPlaces Places();
    void SetSectorCount(std::int32_t count);
    // The fake logs every call; the log is emptied between timed blocks so it
    // does not grow through the whole run.
    void Settle() { platform_.ClearCalls(); }

private:
    testing::FakeProcess& Process() { return platform_.Process(processId_); }

    testing::FakePlatform platform_;
    std::uint32_t processId_;
};

}  // namespace quellmark::bench
