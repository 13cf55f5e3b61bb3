// The snapshot files of the platform the tests run on, over real files.
#pragma once

#include <memory>
#include <string>

#include "ops/snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles();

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
