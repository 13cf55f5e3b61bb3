// The benchmark's core, the same for every target: the bare platform cycle
// against each of Quellmark's primitives, block by block and interleaved so
// that drift in the machine's speed hits both alike, and the level snapshot's
// two operations against the very same sequence of bare cycles.
//
// A target offers:
//   PlatformRoutines& Routines();                  what GameAccess runs over, keeping
//                                                  nothing from one cycle to the next
//   void BareRead(address, unsigned char*, size);  one find, pid, open, read, close
//   void BareWrite(address, const unsigned char*, size);   the same with a write
//   GameVersion Version() const;
//   BenchPlaces Places();                          where the timed values lie
//   void SetSectorCount(std::int32_t);             untimed: n of the running level
//   void Settle();                                 untimed: between timed blocks
// and, when its platform can keep something between cycles (a process handle,
// a window mirror), the same platform with that switched on beside it:
//   PlatformRoutines& KeptRoutines();
// Then every primitive and operation is also timed over KeptRoutines, in the
// same run and in turns with the other sides, and set against Routines.
// The bare cycles must be defined out of line, as Quellmark's primitives are,
// so that neither side gains from inlining.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_view.h"
#include "game/game_access.h"
#include "guard_look.h"
#include "ops/level_snapshot.h"
#include "ops/operations.h"

namespace quellmark::bench {

template <typename Target>
concept KeepsBetweenCycles = requires(Target& target) {
    { target.KeptRoutines() } -> std::convertible_to<PlatformRoutines&>;
};

struct BenchOptions {
    int repetitions = 7;           // of every primitive's block
    int operationRepetitions = 3;  // of each operation at each n
    int transfersPerBlock = 200;  // per primitive and repetition; a text counts each byte
    // Bare and Quellmark calls alternate in runs of this many transfers, so
    // that a change in the machine's speed, even a brief one, falls on both
    // sides. Short runs suit a slow platform; over a fake the clock's own
    // cost would weigh on short ones.
    int transfersPerRun = 10;
    std::vector<std::int32_t> sectorCounts = {0, 100, 1000, 5000, 32767};
    // The levels at which one look of the guard is timed.
    std::vector<std::int32_t> guardSectorCounts = {100, 1000, 32767};
};

// The most sectors that any level of the run has: what a target must hold.
inline std::int32_t LevelCapacity(const BenchOptions& options) {
    std::int32_t largest = 0;
    for (const std::int32_t n : options.sectorCounts) largest = std::max(largest, n);
    for (const std::int32_t n : options.guardSectorCounts) largest = std::max(largest, n);
    return largest;
}

// Addresses in the game at which the primitives are timed. Writes put back the
// value that the field holds, so the game is left as it was.
struct BenchPlaces {
    std::uint32_t longAddress;  // a 32-bit field, also timed as a Single
    std::int32_t longValue;
    std::uint32_t byteAddress;
    std::uint8_t byteValue;
    std::uint32_t nameAddress;       // a player's name slot: 32 bytes
    std::uint32_t levelNameAddress;  // the running level's name: 21 bytes
};

struct PrimitiveFigures {
    std::string name;
    int transfersPerCall;
    double bareMicros;       // per transfer, median over the repetitions
    double quellmarkMicros;  // per transfer, median
    double ownMicros;        // per transfer, median of the repetitions' Quellmark - bare
    double ratio;            // median of the repetitions' Quellmark / bare
    double ratioLow;
    double ratioHigh;
    // Over KeptRoutines, for a target that has them; 0 otherwise.
    double keptMicros = 0;   // per transfer, median
    double keptRatio = 0;    // median of the repetitions' kept / Quellmark
    double keptRatioLow = 0;
    double keptRatioHigh = 0;
};

struct OperationFigures {
    std::string name;
    std::int32_t sectors;
    std::uint64_t transfers;  // counted by GameAccess
    std::uint64_t expected;   // TakeSnapshotTransfers(n) or RestoreLevelTransfers(n)
    double millis;            // median
    double bareMillis;        // the same transfers as bare cycles, median
    double ratio;             // median of the repetitions' operation / bare
    double ratioLow;
    double ratioHigh;
    // Over KeptRoutines, for a target that has them; 0 otherwise.
    double keptMillis = 0;    // median
    double keptRatio = 0;     // median of the repetitions' kept / operation
    double keptRatioLow = 0;
    double keptRatioHigh = 0;
};

struct BenchFigures {
    std::vector<PrimitiveFigures> primitives;
    std::vector<OperationFigures> operations;
    std::vector<GuardLookFigures> guardLooks;
    std::vector<GuardLookFigures> keptGuardLooks;  // over KeptRoutines
    std::vector<std::string> failures;  // wrong counts or outcomes: the figures are void
};

double Median(std::vector<double> values);

// Keeps a value alive without the compiler seeing through it.
void Consume(std::uint32_t value);

namespace detail {

using Clock = std::chrono::steady_clock;

template <typename Run>
double MicrosOf(Run&& run) {
    const Clock::time_point start = Clock::now();
    run();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

inline std::uint32_t Decode32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline float FloatOf(std::int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename Target>
std::uint32_t BareLong(Target& target, std::uint32_t address) {
    unsigned char buffer[4] = {};
    target.BareRead(address, buffer, sizeof buffer);
    return Decode32(buffer);
}

}  // namespace detail

// One primitive timed against the bare cycles that move the same bytes.
template <typename Target>
struct PrimitiveCase {
    const char* name;
    int transfersPerCall;
    void (*bare)(Target&, const BenchPlaces&, int calls);
    void (*quellmark)(GameAccess&, const BenchPlaces&, int calls);
};

template <typename Target>
struct PrimitiveBlocks {
    static void BareReadByte(Target& target, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) {
            unsigned char buffer[1] = {};
            target.BareRead(at.byteAddress, buffer, sizeof buffer);
            Consume(buffer[0]);
        }
    }
    static void BareReadLong(Target& target, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) Consume(detail::BareLong(target, at.longAddress));
    }
    static void BareWriteByte(Target& target, const BenchPlaces& at, int calls) {
        const unsigned char buffer[1] = {at.byteValue};
        for (int i = 0; i < calls; ++i) target.BareWrite(at.byteAddress, buffer, sizeof buffer);
    }
    static void BareWriteLong(Target& target, const BenchPlaces& at, int calls) {
        const auto bits = static_cast<std::uint32_t>(at.longValue);
        const unsigned char buffer[4] = {
            static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        for (int i = 0; i < calls; ++i) target.BareWrite(at.longAddress, buffer, sizeof buffer);
    }
    template <int kBytes>
    static void BareReadBytes(Target& target, std::uint32_t address, int calls) {
        for (int i = 0; i < calls; ++i) {
            unsigned char text[kBytes] = {};
            for (int b = 0; b < kBytes; ++b) {
                target.BareRead(address + static_cast<std::uint32_t>(b), text + b, 1);
            }
            Consume(text[0]);
        }
    }
    static void BareReadName(Target& target, const BenchPlaces& at, int calls) {
        BareReadBytes<32>(target, at.nameAddress, calls);
    }
    static void BareReadLevelName(Target& target, const BenchPlaces& at, int calls) {
        BareReadBytes<21>(target, at.levelNameAddress, calls);
    }

    static void ReadGameByte(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) Consume(game.ReadGameByte(at.byteAddress));
    }
    static void ReadGameLong(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) {
            Consume(static_cast<std::uint32_t>(game.ReadGameLong(at.longAddress)));
        }
    }
    static void ReadGameSingle(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) {
            Consume(static_cast<std::uint32_t>(game.ReadGameSingle(at.longAddress) != 0.0f));
        }
    }
    static void WriteGameByte(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) game.WriteGameByte(at.byteAddress, at.byteValue);
    }
    static void WriteGameLong(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) game.WriteGameLong(at.longAddress, at.longValue);
    }
    static void WriteGameSingle(GameAccess& game, const BenchPlaces& at, int calls) {
        const float value = detail::FloatOf(at.longValue);
        for (int i = 0; i < calls; ++i) game.WriteGameSingle(at.longAddress, value);
    }
    static void ReadGameText(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) Consume(game.ReadGameText(at.nameAddress, 32)[0]);
    }
    static void ReadGameAnsiText(GameAccess& game, const BenchPlaces& at, int calls) {
        for (int i = 0; i < calls; ++i) {
            Consume(static_cast<unsigned char>(
                game.ReadGameAnsiText(at.levelNameAddress, kLevelNameCount)[0]));
        }
    }
};

// The eight primitives, each beside the bare cycles that move what it moves.
template <typename Target>
std::array<PrimitiveCase<Target>, 8> PrimitiveCases() {
    using B = PrimitiveBlocks<Target>;
    return {{
        {"ReadGameByte", 1, &B::BareReadByte, &B::ReadGameByte},
        {"ReadGameLong", 1, &B::BareReadLong, &B::ReadGameLong},
        {"ReadGameSingle", 1, &B::BareReadLong, &B::ReadGameSingle},
        {"WriteGameByte", 1, &B::BareWriteByte, &B::WriteGameByte},
        {"WriteGameLong", 1, &B::BareWriteLong, &B::WriteGameLong},
        {"WriteGameSingle", 1, &B::BareWriteLong, &B::WriteGameSingle},
        {"ReadGameText(32)", 32, &B::BareReadName, &B::ReadGameText},
        {"ReadGameAnsiText(20)", 21, &B::BareReadLevelName, &B::ReadGameAnsiText},
    }};
}

// The transfers of an undisturbed take and restore of n sectors, as
// ops/level_snapshot.h documents them: 6n + 24 and 6n + 25 for the values and the name, and
// two reads for each check of the running level, after every 256 sectors and
// once at the end, one check where the two coincide.
constexpr std::uint64_t LevelChecks(std::uint64_t n) { return n == 0 ? 1 : (n + 255) / 256; }
constexpr std::uint64_t TakeSnapshotTransfers(std::uint64_t n) {
    return 6 * n + 24 + 2 * LevelChecks(n);
}
constexpr std::uint64_t RestoreLevelTransfers(std::uint64_t n) {
    return 6 * n + 25 + 2 * LevelChecks(n);
}

// TakeSnapshot and RestoreLevel done with bare cycles: the same transfers at
// the same addresses in the same order, with nothing of Quellmark around them.
template <typename Target>
class BareLevelReplay {
public:
    BareLevelReplay(Target& target, std::int32_t capacity)
        : target_(target),
          levelPointer_(ProfileFor(target.Version()).levelPointerAddress),
          sectors_(static_cast<std::size_t>(capacity) * kValuesPerSector) {}

    // 3 + 6n + 21 reads, and 2 after every 256 sectors but the last and at
    // the end.
    void Take() {
        const Level level = ReadLevel();
        for (std::int32_t i = 0; i < level.sectorCount; ++i) {
            const std::uint32_t sector = SectorAt(level, i);
            unsigned char* values = Values(i);
            for (std::size_t f = 0; f < kLongFields.size(); ++f) {
                target_.BareRead(sector + kLongFields[f], values + 4 * f, 4);
            }
            target_.BareRead(sector + kSectorByteOffset, values + 20, 1);
            if (CheckDue(i + 1) && i + 1 < level.sectorCount) CheckLevel(level);
        }
        ReadName(level.record);
        CheckLevel(level);
        takenSectors_ = level.sectorCount;
    }

    // 3 + 1 + 21 reads, then 6n writes of what Take read, with 2 reads after
    // every 256 sectors and after the last.
    void Restore() {
        const Level level = ReadLevel();
        ReadName(detail::BareLong(target_, levelPointer_));
        for (std::int32_t i = 0; i < level.sectorCount; ++i) {
            const std::uint32_t sector = SectorAt(level, i);
            const unsigned char* values = Values(i);
            for (std::size_t f = 0; f < kLongFields.size(); ++f) {
                target_.BareWrite(sector + kLongFields[f], values + 4 * f, 4);
            }
            target_.BareWrite(sector + kSectorByteOffset, values + 20, 1);
            if (CheckDue(i + 1) || i + 1 == level.sectorCount) CheckLevel(level);
        }
        if (level.sectorCount == 0) CheckLevel(level);
    }

    std::int32_t TakenSectors() const { return takenSectors_; }
    std::string Name() const { return std::string(name_.begin(), name_.end()); }

private:
    static constexpr std::size_t kValuesPerSector = 21;  // five words and a byte
    static constexpr std::array<std::uint32_t, 5> kLongFields = {
        kSectorPair0Offset, kSectorPair1Offset, kSectorTriple0Offset, kSectorTriple1Offset,
        kSectorTriple2Offset};

    struct Level {
        std::uint32_t record;
        std::int32_t sectorCount;  // within the replay's capacity
        std::uint32_t firstSector;
    };

    Level ReadLevel() {
        const std::uint32_t record = detail::BareLong(target_, levelPointer_);
        const auto count =
            static_cast<std::int32_t>(detail::BareLong(target_, record + kSectorCountOffset));
        const std::uint32_t first = detail::BareLong(target_, record + kFirstSectorOffset);
        const auto capacity = static_cast<std::int32_t>(sectors_.size() / kValuesPerSector);
        return {record, std::clamp(count, 0, capacity), first};
    }

    static bool CheckDue(std::int32_t done) {
        return done % static_cast<std::int32_t>(kLevelCheckInterval) == 0;
    }

    // The level pointer and the sector count again; the replay goes on
    // whatever they say, as Quellmark does when nothing changed.
    void CheckLevel(const Level& level) {
        const std::uint32_t record = detail::BareLong(target_, levelPointer_);
        checked_ ^= record ^ detail::BareLong(target_, level.record + kSectorCountOffset);
    }

    void ReadName(std::uint32_t record) {
        for (std::size_t i = 0; i < name_.size(); ++i) {
            target_.BareRead(record + kLevelNameOffset + static_cast<std::uint32_t>(i),
                             &name_[i], 1);
        }
    }

    static std::uint32_t SectorAt(const Level& level, std::int32_t i) {
        return level.firstSector + kSectorRecordSize * static_cast<std::uint32_t>(i);
    }
    unsigned char* Values(std::int32_t i) {
        return sectors_.data() + static_cast<std::size_t>(i) * kValuesPerSector;
    }

    Target& target_;
    std::uint32_t levelPointer_;
    std::vector<unsigned char> sectors_;
    std::array<unsigned char, kLevelNameCount + 1> name_{};
    std::int32_t takenSectors_ = 0;
    std::uint32_t checked_ = 0;  // keeps the checks' reads from being optimised away
};

namespace detail {

struct Spread {
    double median;
    double low;
    double high;
};

inline Spread SpreadOf(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

// Runs `sides` in turn, the first to go changing from one call to the next,
// so that a trend in the machine's speed favours none of them.
template <typename Run>
void InTurns(int turn, std::size_t sides, Run&& run) {
    for (std::size_t i = 0; i < sides; ++i) run((static_cast<std::size_t>(turn) + i) % sides);
}

// The game access of each side that runs over the platform: Routines, and
// KeptRoutines when the target has them.
struct GameSides {
    GameAccess& game;
    GameAccess* kept;
};

template <typename Target>
void MeasurePrimitives(Target& target, const GameSides& games, const BenchOptions& options,
                       BenchFigures& figures) {
    const BenchPlaces places = target.Places();
    GameAccess& game = games.game;
    const std::size_t sides = games.kept ? 3 : 2;
    for (const PrimitiveCase<Target>& primitive : PrimitiveCases<Target>()) {
        const int callsPerRun = std::max(1, options.transfersPerRun / primitive.transfersPerCall);
        const int runs = std::max(1, options.transfersPerBlock /
                                         (callsPerRun * primitive.transfersPerCall));
        const double transfers =
            static_cast<double>(runs) * callsPerRun * primitive.transfersPerCall;
        // Untimed, so that the first timed run finds everything warm.
        primitive.bare(target, places, 1);
        primitive.quellmark(game, places, 1);
        if (games.kept) primitive.quellmark(*games.kept, places, 1);

        std::vector<double> bare, quellmark, own, ratios, kept, keptRatios;
        for (int repetition = 0; repetition < options.repetitions; ++repetition) {
            const std::uint64_t before = game.Counts().reached;
            const std::uint64_t keptBefore = games.kept ? games.kept->Counts().reached : 0;
            double micros[3] = {0, 0, 0};  // bare, Quellmark, kept
            target.Settle();
            for (int run = 0; run < runs; ++run) {
                InTurns(run, sides, [&](std::size_t side) {
                    micros[side] += MicrosOf([&] {
                        if (side == 0) {
                            primitive.bare(target, places, callsPerRun);
                        } else {
                            primitive.quellmark(side == 1 ? game : *games.kept, places,
                                                callsPerRun);
                        }
                    });
                });
            }
            const auto expected = static_cast<std::uint64_t>(transfers);
            auto check = [&](const char* side, std::uint64_t reached) {
                if (reached == expected) return;
                figures.failures.push_back(std::string(primitive.name) + side + ": " +
                                           std::to_string(reached) + " of " +
                                           std::to_string(expected) +
                                           " transfers reached the game");
            };
            check("", game.Counts().reached - before);
            bare.push_back(micros[0] / transfers);
            quellmark.push_back(micros[1] / transfers);
            own.push_back((micros[1] - micros[0]) / transfers);
            ratios.push_back(micros[1] / micros[0]);
            if (games.kept) {
                check(", kept", games.kept->Counts().reached - keptBefore);
                kept.push_back(micros[2] / transfers);
                keptRatios.push_back(micros[2] / micros[1]);
            }
        }
        const Spread ratio = SpreadOf(ratios);
        PrimitiveFigures row{primitive.name, primitive.transfersPerCall, Median(bare),
                             Median(quellmark), Median(own), ratio.median, ratio.low,
                             ratio.high};
        if (games.kept) {
            const Spread keptRatio = SpreadOf(keptRatios);
            row.keptMicros = Median(kept);
            row.keptRatio = keptRatio.median;
            row.keptRatioLow = keptRatio.low;
            row.keptRatioHigh = keptRatio.high;
        }
        figures.primitives.push_back(row);
    }
}

struct OperationSamples {
    std::vector<double> millis;
    std::vector<double> bareMillis;
    std::vector<double> ratios;
    std::vector<double> keptMillis;
    std::vector<double> keptRatios;
    std::uint64_t transfers = 0;
};

inline OperationFigures FiguresOf(const char* name, std::int32_t sectors, std::uint64_t expected,
                                  const OperationSamples& samples) {
    const Spread ratio = SpreadOf(samples.ratios);
    OperationFigures row{name,
                         sectors,
                         samples.transfers,
                         expected,
                         Median(samples.millis),
                         Median(samples.bareMillis),
                         ratio.median,
                         ratio.low,
                         ratio.high};
    if (!samples.keptMillis.empty()) {
        const Spread kept = SpreadOf(samples.keptRatios);
        row.keptMillis = Median(samples.keptMillis);
        row.keptRatio = kept.median;
        row.keptRatioLow = kept.low;
        row.keptRatioHigh = kept.high;
    }
    return row;
}

// One side's operations: the game access, and the facade with its snapshot.
struct OperationSide {
    OperationSide(GameAccess& access, SnapshotFiles& files) : game(access), ops(game, view, files) {}

    GameAccess& game;
    SilentView view;
    Operations ops;
};

template <typename Target>
void MeasureOperations(Target& target, const GameSides& games, const BenchOptions& options,
                       BenchFigures& figures) {
    const std::int32_t largest =
        *std::max_element(options.sectorCounts.begin(), options.sectorCounts.end());
    BareLevelReplay<Target> replay(target, largest);
    NoSnapshotFiles files;
    OperationSide quellmark(games.game, files);
    std::optional<OperationSide> kept;
    if (games.kept) kept.emplace(*games.kept, files);
    const std::size_t sides = kept ? 3 : 2;

    for (const std::int32_t n : options.sectorCounts) {
        target.SetSectorCount(n);
        const auto sectors = static_cast<std::uint64_t>(n);
        OperationSamples take, restore;
        auto fail = [&](const std::string& what) {
            figures.failures.push_back(what + " at n = " + std::to_string(n));
        };
        // One take or restore of a side; its time, having checked its outcome.
        auto timeTake = [&](OperationSide& side, const char* name) {
            const TransferCounts before = side.game.Counts();
            const std::size_t messages = side.view.MessageCount();
            target.Settle();
            const double micros = MicrosOf([&] { side.ops.TakeSnapshot(); });
            take.transfers = side.game.Counts().Total() - before.Total();
            if (take.transfers != TakeSnapshotTransfers(sectors)) {
                fail(std::string(name) + "'s transfers are not 6n + 24 + 2 per check");
            }
            if (side.game.Counts().Unreached() != before.Unreached() ||
                side.view.MessageCount() != messages) {
                fail(std::string(name) + " did not reach every value");
            }
            return micros;
        };
        auto timeRestore = [&](OperationSide& side, const char* name) {
            const TransferCounts before = side.game.Counts();
            target.Settle();
            const double micros = MicrosOf([&] { side.ops.RestoreLevel(); });
            restore.transfers = side.game.Counts().Total() - before.Total();
            if (restore.transfers != RestoreLevelTransfers(sectors)) {
                fail(std::string(name) + "'s transfers are not 6n + 25 + 2 per check");
            }
            if (side.game.Counts().Unreached() != before.Unreached() ||
                side.view.LastPrompt() != "Level Has Been Restored!") {
                fail(std::string(name) + " said \"" + side.view.LastPrompt() + "\"");
            }
            return micros;
        };

        for (int repetition = 0; repetition < options.operationRepetitions; ++repetition) {
            double takeMicros[3] = {0, 0, 0};  // bare, Quellmark, kept
            double restoreMicros[3] = {0, 0, 0};
            InTurns(repetition, sides, [&](std::size_t side) {
                if (side == 0) {
                    target.Settle();
                    takeMicros[0] = MicrosOf([&] { replay.Take(); });
                } else if (side == 1) {
                    takeMicros[1] = timeTake(quellmark, "TakeSnapshot");
                } else {
                    takeMicros[2] = timeTake(*kept, "TakeSnapshot, kept");
                }
            });
            InTurns(repetition, sides, [&](std::size_t side) {
                if (side == 0) {
                    target.Settle();
                    restoreMicros[0] = MicrosOf([&] { replay.Restore(); });
                } else if (side == 1) {
                    restoreMicros[1] = timeRestore(quellmark, "RestoreLevel");
                } else {
                    restoreMicros[2] = timeRestore(*kept, "RestoreLevel, kept");
                }
            });
            auto sample = [](OperationSamples& samples, const double* micros, bool withKept) {
                samples.bareMillis.push_back(micros[0] / 1000);
                samples.millis.push_back(micros[1] / 1000);
                samples.ratios.push_back(micros[1] / micros[0]);
                if (withKept) {
                    samples.keptMillis.push_back(micros[2] / 1000);
                    samples.keptRatios.push_back(micros[2] / micros[1]);
                }
            };
            sample(take, takeMicros, kept.has_value());
            sample(restore, restoreMicros, kept.has_value());
        }
        if (replay.TakenSectors() != n ||
            replay.Name() != quellmark.ops.Snapshot().LevelName[0] ||
            (kept && kept->ops.Snapshot() != quellmark.ops.Snapshot())) {
            fail("the sides did not see the same level");
        }
        figures.operations.push_back(
            FiguresOf("TakeSnapshot", n, TakeSnapshotTransfers(sectors), take));
        figures.operations.push_back(
            FiguresOf("RestoreLevel", n, RestoreLevelTransfers(sectors), restore));
    }
}

// One look of the guard at each of the guard's sector counts, on each side;
// the flood is written by a bare cycle of the target.
template <typename Target>
void MeasureGuardLooks(Target& target, const GameSides& games, const BenchOptions& options,
                       BenchFigures& figures) {
    const BlockWriter write = [&target](std::uint32_t address,
                                        const std::vector<std::uint8_t>& bytes) {
        target.BareWrite(address, bytes.data(), bytes.size());
    };
    for (const std::int32_t n : options.guardSectorCounts) {
        target.SetSectorCount(n);
        target.Settle();
        const int repetitions = options.operationRepetitions;
        figures.guardLooks.push_back(
            MeasureGuardLook(games.game, n, repetitions, repetitions, write, figures.failures));
        if (games.kept) {
            figures.keptGuardLooks.push_back(MeasureGuardLook(*games.kept, n, repetitions,
                                                              repetitions, write,
                                                              figures.failures));
        }
    }
}

}  // namespace detail

template <typename Target>
BenchFigures RunBench(Target& target, const BenchOptions& options) {
    const GameVersion version = target.Version();
    auto select = [version](GameAccess& game) {
        game.SelectGameVersion(version == GameVersion::JkV100, version == GameVersion::JkV101);
    };
    GameAccess game(target.Routines());
    select(game);
    std::optional<GameAccess> kept;
    if constexpr (KeepsBetweenCycles<Target>) {
        kept.emplace(target.KeptRoutines());
        select(*kept);
    }
    const detail::GameSides games{game, kept ? &*kept : nullptr};
    BenchFigures figures;
    detail::MeasurePrimitives(target, games, options, figures);
    if (!options.sectorCounts.empty()) detail::MeasureOperations(target, games, options, figures);
    detail::MeasureGuardLooks(target, games, options, figures);
    return figures;
}

}  // namespace quellmark::bench
