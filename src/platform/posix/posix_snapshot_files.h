// Snapshot files on POSIX systems. Paths are the system's own, joined with
// "/"; a "\" is an ordinary character of a file name here.
#pragma once

#include "ops/snapshot_files.h"

namespace quellmark {

class PosixSnapshotFiles final : public SnapshotFiles {
public:
    PathRules Paths() const override { return kPosixPaths; }
    FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) override;
    FileWriteResult WriteWholeFile(std::string_view path,
                                   std::span<const std::uint8_t> bytes) override;
    // By the rules of the locale's character set (LC_CTYPE); bytes that are no
    // character of it stay as they are.
    std::string UpperCasePath(std::string_view path) const override;
};

}  // namespace quellmark
