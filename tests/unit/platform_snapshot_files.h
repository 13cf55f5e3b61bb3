// The snapshot files and the directory listing of the platform the tests run
// on, over real files.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ops/directory_listing.h"
#include "ops/snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles();
// Files whose reads give the first `readable` bytes of a file and then fail,
// as a disk that cannot be read further does. One such at a time.
std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesFailingAfter(std::size_t readable);
// Files whose saves take their temporary names from `names`.
std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesNamedBy(TemporaryNameSource names);
std::unique_ptr<DirectoryListing> MakePlatformDirectoryListing();
// Makes a file of `path` hidden as the platform hides one; returns the path
// it then has.
std::string Hide(const std::string& directory, const std::string& name);

// A path with letters beyond ASCII, in the text the platform's files take,
// and the same path in the system's capitals.
struct CapitalsCase {
    std::string path;
    std::string capitals;
};
// On POSIX this switches LC_CTYPE to UTF-8 for the rest of the run, as the
// program's users have it.
CapitalsCase AccentedPath();

}  // namespace quellmark::testing
