/*
 * Builds Win32 snapshot file and directory listing objects behind the interfaces that tests work
 * with, passing in a read routine or a temporary name source where a test needs one. The failing
 * variant keeps its byte budget in two globals that its factory resets, so just one such object
 * can be in use at a time. Hide and AccentedPath supply Windows-specific test data.
 */
#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_directory_listing.h"
#include "platform/win32/win32_snapshot_files.h"
#include "platform_snapshot_files.h"

namespace quellmark::testing {
namespace {

DWORD gReadable = 0;  // what the failing reads still give
DWORD gGiven = 0;

BOOL WINAPI FailingRead(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got,
                        LPOVERLAPPED overlapped) {
    if (gGiven >= gReadable) {
        *got = 0;
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    // Cutting the request to the budget left puts the failure at an exact byte: with gReadable 10
    // and reads of 8, the calls give 8, then 2, then fail.
    const BOOL ok = ReadFile(file, buffer, std::min(size, gReadable - gGiven), got, overlapped);
    if (ok) gGiven += *got;
    return ok;
}

}  // namespace

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<Win32SnapshotFiles>();
}

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesFailingAfter(std::size_t readable) {
    gReadable = static_cast<DWORD>(readable);
    gGiven = 0;
    return std::make_unique<Win32SnapshotFiles>(FailingRead);
}

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesNamedBy(TemporaryNameSource names) {
    return std::make_unique<Win32SnapshotFiles>(::ReadFile, names);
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
