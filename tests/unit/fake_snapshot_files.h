// Snapshot files kept in memory by path, with failures on request.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ops/snapshot_files.h"

namespace quellmark::testing {

// Stands in for the disk in unit tests: a write stores a copy of its bytes under the path, and a
// read looks the same map up, so what was written can be read back. Both record the path before
// the outcome is decided, so `reads` and `writes` hold failed attempts too. Tests fill and inspect
// the public fields directly, and set `writeFailure` before the write it should stop.
class FakeSnapshotFiles final : public SnapshotFiles {
public:
    PathRules Paths() const override { return paths; }

    FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) override {
        reads.emplace_back(path);
        FileReadResult result;
        const auto found = files.find(std::string(path));
        if (found == files.end()) {
            result.reason = "the file cannot be opened (not found)";
        } else if (found->second.size() > maxSize) {
            // A file of exactly maxSize bytes is still read; only a larger one is refused.
            result.reason = "the file is too large";
        } else {
            result.ok = true;
            result.bytes = found->second;
        }
        return result;
    }

    FileWriteResult WriteWholeFile(std::string_view path,
                                   std::span<const std::uint8_t> bytes) override {
        writes.emplace_back(path);
        FileWriteResult result;
        if (!writeFailure.empty()) {
            result.reason = writeFailure;
            return result;
        }
        // A requested failure has returned before this, so the earlier bytes under the path stay
        // as they were.
        files[std::string(path)] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        result.ok = true;
        return result;
    }

    PathRules paths = kWindowsPaths;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::string writeFailure;  // when set, every write fails with it
    std::vector<std::string> reads;
    std::vector<std::string> writes;
};

}  // namespace quellmark::testing
