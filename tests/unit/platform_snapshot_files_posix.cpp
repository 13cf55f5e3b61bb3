#include "platform/posix/posix_directory_listing.h"
#include "platform/posix/posix_snapshot_files.h"
#include "platform_snapshot_files.h"

#include <clocale>
#include <cstdio>

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<PosixSnapshotFiles>();
}

std::unique_ptr<DirectoryListing> MakePlatformDirectoryListing() {
    return std::make_unique<PosixDirectoryListing>("", "");
}

// A dot at the start of the name.
std::string Hide(const std::string& directory, const std::string& name) {
    const std::string hidden = "." + name;
    std::rename((directory + "/" + name).c_str(), (directory + "/" + hidden).c_str());
    return hidden;
}

CapitalsCase AccentedPath() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return {"/jeux/\xC3\xA9t\xC3\xA9.snp", "/JEUX/\xC3\x89T\xC3\x89.SNP"};  // été, ÉTÉ
}

}  // namespace quellmark::testing
