// Whole-file access for snapshot files. The operations join the path as the
// dialogs give it, `directory`, the separator of the platform's PathRules and
// `fileName`; the path reaches the platform's files as it stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/path_rules.h"

namespace quellmark {

struct FileReadResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // what went wrong, in plain English, when !ok
};

struct FileWriteResult {
    bool ok = false;
    std::string reason;
};

class SnapshotFiles {
public:
    virtual ~SnapshotFiles() = default;

    // The whole file, refused without being read when it holds more than
    // `maxSize` bytes.
    virtual FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) = 0;

    // Replaces the file with exactly `bytes`, or leaves whatever was at `path`
    // as it was: the bytes go to a temporary file in the same directory
    // (named by TemporarySaveName, created exclusively), which then takes the
    // target's place in one step. No temporary file is left behind either way.
    virtual FileWriteResult WriteWholeFile(std::string_view path,
                                           std::span<const std::uint8_t> bytes) = 0;

    // How the paths that these files take are written. Windows' rules unless
    // a platform says otherwise.
    virtual PathRules Paths() const { return kWindowsPaths; }

    // `path` in capital letters by the system's own rules for its text, as the
    // success messages show it. This default knows the ASCII letters only.
    virtual std::string UpperCasePath(std::string_view path) const {
        std::string upper(path);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return upper;
    }
};

// The name of a save's temporary file: "qm", six lower-case letters or digits
// drawn from `random`, ".tmp". Short and of fixed length, so that a target
// whose name or path lies near the system's limit can still be saved over,
// and 8.3-shaped for any file system.
inline std::string TemporarySaveName(std::uint64_t random) {
    static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = "qm";
    for (int i = 0; i < 6; ++i) {
        name += kCharacters[random % 36];
        random /= 36;
    }
    return name + ".tmp";
}

// A name drawn anew for every attempt, so that leftovers of killed saves
// (2 billion names to meet) cannot stop a later save. The clock is mixed in
// should the system's random source ever repeat itself.
inline std::string FreshTemporarySaveName() {
    std::random_device device;
    const std::uint64_t random =
        (static_cast<std::uint64_t>(device()) << 32 | device()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return TemporarySaveName(random);
}

// Names tried for a save's temporary file before the save gives up: a bound,
// not a supply, since every name is drawn at random.
inline constexpr int kTemporaryNameAttempts = 100;

// Where a save's temporary names come from: FreshTemporarySaveName, or in a
// test one whose first names are taken.
using TemporaryNameSource = std::string (*)();

// Why a save could not make its temporary file when every name it tried was
// taken.
inline std::string AllTemporaryNamesTaken() {
    return "the file cannot be created (" + std::to_string(kTemporaryNameAttempts) +
           " names tried for a temporary file beside it were all taken)";
}

}  // namespace quellmark
