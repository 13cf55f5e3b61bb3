#include "platform/win32/win32_snapshot_files.h"
#include "platform_snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<Win32SnapshotFiles>();
}

}  // namespace quellmark::testing
