// The snapshot files of the platform the tests run on, over real files.
#pragma once

#include <memory>

#include "ops/snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles();

}  // namespace quellmark::testing
