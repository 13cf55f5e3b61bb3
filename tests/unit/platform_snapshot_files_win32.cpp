#include <windows.h>

#include "platform/win32/win32_directory_listing.h"
#include "platform/win32/win32_snapshot_files.h"
#include "platform_snapshot_files.h"

namespace quellmark::testing {

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<Win32SnapshotFiles>();
}

std::unique_ptr<DirectoryListing> MakePlatformDirectoryListing() {
    return std::make_unique<Win32DirectoryListing>();
}

// The hidden attribute; the name stays.
std::string Hide(const std::string& directory, const std::string& name) {
    SetFileAttributesA((directory + "\\" + name).c_str(), FILE_ATTRIBUTE_HIDDEN);
    return name;
}

// In the Western code page (1252), which the test session runs in.
CapitalsCase AccentedPath() { return {"c:\\jeux\\\xE9t\xE9.snp", "C:\\JEUX\\\xC9T\xC9.SNP"}; }

}  // namespace quellmark::testing
