// libFuzzer target for the ".snp" file: every input is decoded on its own and
// then loaded and saved again through the operations, over a fake game and
// files kept in memory, once with no snapshot held and once with one taken
// from the game. On every input:
//   - nothing is allocated beyond what the input's size justifies;
//   - an accepted file re-encodes to exactly the bytes that were decoded (the
//     prefix its counts and lengths announce; trailing bytes are ignored), and
//     a load of it followed by a save writes those bytes;
//   - a refused file leaves the held snapshot, its flag and both labels as
//     they were, with one "ERROR" message and the dialog open;
//   - a load refuses a file larger than kMaxSnapshotFileSize (the largest
//     that decodes) whatever it holds, and takes every other file that
//     decodes, trailing bytes and all.
// A broken invariant aborts with a line saying which, so libFuzzer keeps the
// input as a crash.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fake_snapshot_files.h"
#include "fake_view.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "ops/snapshot_codec.h"
#include "ops/snapshot_file.h"

namespace quellmark {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kDirectory[] = "C:\\snapshots";
constexpr char kLoadedName[] = "traded.snp";
constexpr char kSavedName[] = "saved.snp";

// What the code under test may allocate while it handles one input: a few
// copies of the input (the file read, the decoded arrays, the encoding, the
// file written; under 4 at the peak), plus messages and bookkeeping that do
// not grow with it (about 1 KB). A count or a length believed before its bytes
// were found exceeds this by far: 32767 sectors announce 950 KB, a name up to
// 32 KB.
constexpr std::size_t kAllowedCopiesOfInput = 5;
constexpr std::size_t kAllowedFixedBytes = 8 * 1024;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "snapshot_fuzzer: invariant broken: %s\n", what);
    std::abort();
}

// Bytes live on the heap, and their peak, while armed. Fed by the sanitizer
// allocator's hooks, which see every malloc and operator new.
struct AllocationMeter {
    bool armed = false;
    long long live = 0;
    long long peak = 0;
};

AllocationMeter meter;

void OnMalloc(const volatile void*, std::size_t size) {
    if (!meter.armed) return;
    meter.live += static_cast<long long>(size);
    if (meter.live > meter.peak) meter.peak = meter.live;
}

void OnFree(const volatile void* pointer) {
    if (!meter.armed || !pointer) return;
    meter.live -=
        static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

// Measures the peak heap use above the level at its construction.
class MeteredSpan {
public:
    MeteredSpan() {
        meter.live = 0;
        meter.peak = 0;
        meter.armed = true;
    }
    ~MeteredSpan() { meter.armed = false; }
    MeteredSpan(const MeteredSpan&) = delete;
    MeteredSpan& operator=(const MeteredSpan&) = delete;

    std::size_t Peak() const { return static_cast<std::size_t>(meter.peak); }
};

void RequireBoundedPeak(const MeteredSpan& span, std::size_t inputSize, const char* what) {
    const std::size_t allowed = kAllowedCopiesOfInput * inputSize + kAllowedFixedBytes;
    if (span.Peak() <= allowed) return;
    std::fprintf(stderr,
                 "snapshot_fuzzer: %s allocated %zu bytes at its peak for %zu input bytes\n", what,
                 span.Peak(), inputSize);
    Require(false, "allocation beyond what the input's size justifies");
}

// The bytes a decoded snapshot was read from.
std::size_t DecodedLength(const LevelSnapshot& snapshot) {
    return SnapshotFileSize(static_cast<std::size_t>(snapshot.SectorCount[0]),
                            snapshot.LevelName[0].size(), snapshot.LevelName[1].size());
}

void CheckDecoding(std::span<const std::uint8_t> input) {
    MeteredSpan span;
    {
        const SnapshotDecoding decoding = DecodeSnapshot(input);
        if (decoding.ok) {
            Require(decoding.snapshot.SectorCount[0] >= 0, "accepted a negative sector count");
            const std::size_t decoded = DecodedLength(decoding.snapshot);
            Require(decoded <= input.size(), "accepted a file shorter than its fields");
            const SnapshotEncoding encoding = EncodeSnapshot(decoding.snapshot);
            Require(encoding.ok, "a decoded snapshot does not encode");
            Require(encoding.bytes.size() == decoded &&
                        std::equal(encoding.bytes.begin(), encoding.bytes.end(), input.begin()),
                    "the re-encoding differs from the bytes decoded");
        } else {
            Require(!decoding.problem.empty(), "a refusal names no problem");
        }
    }
    RequireBoundedPeak(span, input.size(), "decoding and re-encoding");
}

// A game with one window and two blocks of memory: the level pointer, and a
// level record of three sectors followed by their records. Kept this small so
// that most of each run is spent in the code under test.
class TinyGame final : public PlatformRoutines {
public:
    static constexpr std::uint32_t kRecord = 0x00700000;
    static constexpr std::uint32_t kSectors = 3;
    static constexpr WindowId kWindow = 0x10010;
    static constexpr std::uint32_t kProcessId = 0x100;
    static constexpr ProcessHandle kHandle = 0x40;

    explicit TinyGame(const GameProfile& profile)
        : caption_(profile.windowTitle), pointerAddress_(profile.levelPointerAddress) {
        PutLong(pointer_, 0, kRecord);
        const std::string name = "canyon_oasis.jkl";
        std::copy(name.begin(), name.end(), level_.begin() + kLevelNameOffset);
        PutLong(level_, kSectorCountOffset, kSectors);
        PutLong(level_, kFirstSectorOffset, kRecord + kLevelBytes);
        for (std::size_t i = kLevelBytes; i < level_.size(); ++i) {
            level_[i] = static_cast<std::uint8_t>(0x21 + 7 * i);
        }
    }

    WindowId FindGameWindow(std::string_view caption) override {
        return caption == caption_ ? kWindow : 0;
    }
    std::uint32_t ProcessIdOfWindow(WindowId window) override {
        return window == kWindow ? kProcessId : 0;
    }
    ProcessHandle OpenGameProcess(std::uint32_t processId) override {
        return processId == kProcessId ? kHandle : 0;
    }
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override {
        std::uint8_t* at = Find(process, address, size);
        if (at) std::memcpy(buffer, at, size);
        return at != nullptr;
    }
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override {
        std::uint8_t* at = Find(process, address, size);
        if (at) std::memcpy(at, buffer, size);
        return at != nullptr;
    }
    void CloseProcess(ProcessHandle) override {}

private:
    static constexpr std::uint32_t kLevelBytes = 256;

    static void PutLong(std::span<std::uint8_t> block, std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    std::uint8_t* Find(ProcessHandle process, std::uint32_t address, std::size_t size) {
        if (process != kHandle) return nullptr;
        if (address >= pointerAddress_ && size <= pointer_.size() &&
            address - pointerAddress_ <= pointer_.size() - size) {
            return pointer_.data() + (address - pointerAddress_);
        }
        if (address >= kRecord && size <= level_.size() &&
            address - kRecord <= level_.size() - size) {
            return level_.data() + (address - kRecord);
        }
        return nullptr;
    }

    std::string_view caption_;
    std::uint32_t pointerAddress_;
    std::array<std::uint8_t, 4> pointer_{};
    std::array<std::uint8_t, kLevelBytes + kSectorRecordSize * kSectors> level_{};
};

// One run of Quellmark's operations over the tiny game, with the traded file
// in the directory the Load dialog shows.
struct Session {
    explicit Session(std::span<const std::uint8_t> input)
        : platform(kJkV100Profile), game(platform), ops(game, view, files) {
        files.files[SnapshotPath(kWindowsPaths, kDirectory, kLoadedName)] = Bytes(input.begin(), input.end());
    }

    TinyGame platform;
    GameAccess game;
    testing::FakeView view;
    testing::FakeSnapshotFiles files;
    Operations ops;
};

void CheckLoadThenSave(std::span<const std::uint8_t> input, bool snapshotHeld) {
    Session session(input);
    if (snapshotHeld) {
        session.ops.TakeSnapshot();
        Require(session.ops.snapshotPresent(), "the fake game gave no snapshot");
    }
    const LevelSnapshot before = session.ops.Snapshot();
    const bool presentBefore = session.ops.snapshotPresent();
    const std::string label14 = session.view.label14;
    const std::string label15 = session.view.label15;
    session.view.messages.clear();
    session.view.dialogCloses = 0;

    // The load reads no file larger than the largest that decodes, so a valid
    // file with enough bytes after it is refused all the same.
    const bool tooLarge = input.size() > kMaxSnapshotFileSize;
    const SnapshotDecoding expected = tooLarge ? SnapshotDecoding{} : DecodeSnapshot(input);
    MeteredSpan span;
    session.ops.LoadSnapshotFile(kDirectory, kLoadedName);
    if (!expected.ok) {
        Require(session.ops.Snapshot() == before, "a refused file changed the held snapshot");
        Require(session.ops.snapshotPresent() == presentBefore,
                "a refused file changed whether a snapshot is held");
        Require(session.view.label14 == label14 && session.view.label15 == label15,
                "a refused file changed a status label");
        Require(session.view.dialogCloses == 0, "a refused file closed the dialog");
        Require(session.view.messages.size() == 1 && session.view.messages[0].title == "ERROR",
                "a refused file was not reported as one error");
        RequireBoundedPeak(span, input.size(), "a refused load");
        return;
    }
    Require(session.ops.snapshotPresent(), "an accepted file left no snapshot held");
    Require(session.ops.Snapshot() == expected.snapshot,
            "the held snapshot is not the one the file holds");
    Require(session.view.dialogCloses == 1, "an accepted file did not close the dialog");
    Require(session.view.messages.size() == 1 && session.view.messages[0].title == "Success",
            "an accepted file was not reported as one success");
    Require(session.view.label14 == std::string(CaptionText(expected.snapshot.LevelName[0])),
            "Label14 does not show the loaded name");

    session.ops.SaveSnapshotFile(kDirectory, kSavedName);
    const auto saved = session.files.files.find(SnapshotPath(kWindowsPaths, kDirectory, kSavedName));
    Require(saved != session.files.files.end(), "a loaded snapshot was not saved");
    const std::size_t decoded = DecodedLength(expected.snapshot);
    Require(saved->second.size() == decoded &&
                std::equal(saved->second.begin(), saved->second.end(), input.begin()),
            "the saved file differs from the bytes loaded");
    RequireBoundedPeak(span, input.size(), "a load and a save");
}

}  // namespace
}  // namespace quellmark

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (__sanitizer_install_malloc_and_free_hooks(quellmark::OnMalloc, quellmark::OnFree) == 0) {
        std::fprintf(stderr, "snapshot_fuzzer: the allocator hooks could not be installed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    quellmark::CheckDecoding(input);
    quellmark::CheckLoadThenSave(input, false);
    quellmark::CheckLoadThenSave(input, true);
    return 0;
}
