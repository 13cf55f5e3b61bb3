// Snapshot files on Windows, through the ANSI file routines, so that a path
// in the system's 8-bit code page reaches the file system as it stands.
#pragma once

#include "ops/snapshot_files.h"

namespace quellmark {

class Win32SnapshotFiles final : public SnapshotFiles {
public:
    FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) override;
    FileWriteResult WriteWholeFile(std::string_view path,
                                   std::span<const std::uint8_t> bytes) override;
    // By the rules of the system's 8-bit code page.
    std::string UpperCasePath(std::string_view path) const override;
};

}  // namespace quellmark
