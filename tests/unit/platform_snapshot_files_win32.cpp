#include "platform/win32/win32_snapshot_files.h"
#include "platform_snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<Win32SnapshotFiles>();
}

// In the Western code page (1252), which the test session runs in.
CapitalsCase AccentedPath() { return {"c:\\jeux\\\xE9t\xE9.snp", "C:\\JEUX\\\xC9T\xC9.SNP"}; }

}  // namespace quellmark::testing
