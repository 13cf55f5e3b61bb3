#include "platform/posix/posix_snapshot_files.h"
#include "platform_snapshot_files.h"

#include <clocale>

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<PosixSnapshotFiles>();
}

CapitalsCase AccentedPath() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return {"/jeux/\xC3\xA9t\xC3\xA9.snp", "/JEUX/\xC3\x89T\xC3\x89.SNP"};  // été, ÉTÉ
}

}  // namespace quellmark::testing
