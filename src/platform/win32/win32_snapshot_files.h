// Snapshot files on Windows, through the ANSI file routines, so that a path
// in the system's 8-bit code page reaches the file system as it stands.
#pragma once

#include <windows.h>

#include "ops/snapshot_files.h"

namespace quellmark {

// Reads like ReadFile, which a test can replace by one that fails.
using ReadRoutine = decltype(&::ReadFile);

class Win32SnapshotFiles final : public SnapshotFiles {
public:
    // `read` reads a file, `temporaryNames` names a save's temporary files:
    // parameters so that tests can hand in ones that misbehave.
    explicit Win32SnapshotFiles(ReadRoutine read = ::ReadFile,
                                TemporaryNameSource temporaryNames = FreshTemporarySaveName)
        : read_(read), temporaryNames_(temporaryNames) {}

    FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) override;
    FileWriteResult WriteWholeFile(std::string_view path,
                                   std::span<const std::uint8_t> bytes) override;
    // By the rules of the system's 8-bit code page.
    std::string UpperCasePath(std::string_view path) const override;

private:
    ReadRoutine read_;
    TemporaryNameSource temporaryNames_;
};

}  // namespace quellmark
