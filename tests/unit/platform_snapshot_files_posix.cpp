#include "platform/posix/posix_snapshot_files.h"
#include "platform_snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<PosixSnapshotFiles>();
}

}  // namespace quellmark::testing
