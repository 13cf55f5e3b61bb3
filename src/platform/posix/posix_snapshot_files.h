// Snapshot files on POSIX systems. Paths are the system's own, joined with
// "/"; a "\" is an ordinary character of a file name here.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ops/snapshot_files.h"

namespace quellmark {

// Reads like ::read, which a test can replace by one that fails.
using ReadRoutine = ssize_t (*)(int fd, void* buffer, std::size_t size);

class PosixSnapshotFiles final : public SnapshotFiles {
public:
    // `read` reads a file, `temporaryNames` names a save's temporary files:
    // parameters so that tests can hand in ones that misbehave.
    explicit PosixSnapshotFiles(ReadRoutine read = ::read,
                                TemporaryNameSource temporaryNames = FreshTemporarySaveName)
        : read_(read), temporaryNames_(temporaryNames) {}

    PathRules Paths() const override { return kPosixPaths; }
    FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) override;
    FileWriteResult WriteWholeFile(std::string_view path,
                                   std::span<const std::uint8_t> bytes) override;
    // By the rules of the locale's character set (LC_CTYPE); bytes that are no
    // character of it stay as they are.
    std::string UpperCasePath(std::string_view path) const override;

private:
    ReadRoutine read_;
    TemporaryNameSource temporaryNames_;
};

// Writes all of `bytes` to `fd` through `write`, taking a short write up where
// it stopped and an interrupted one again; empty, or why not. A write that
// moves nothing ends it, as it would end no other way. `write` is a parameter
// so that tests can hand it one that misbehaves.
using WriteRoutine = ssize_t (*)(int fd, const void* buffer, std::size_t size);
std::string WriteAll(int fd, std::span<const std::uint8_t> bytes, WriteRoutine write = ::write);

}  // namespace quellmark
