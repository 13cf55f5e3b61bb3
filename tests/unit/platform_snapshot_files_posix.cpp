/*
 * Builds the POSIX snapshot files and directory listing for the tests, swapping in a failing read
 * or chosen temporary names where asked. The failing read keeps its budget in two globals, which
 * its factory sets anew on each call.
 */
#include "platform/posix/posix_directory_listing.h"
#include "platform/posix/posix_snapshot_files.h"
#include "platform_snapshot_files.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>

namespace quellmark::testing {
namespace {

std::size_t gReadable = 0;  // what the failing reads still give
std::size_t gGiven = 0;

// With 10 readable bytes, reads of 8 give 8, then 2, then -1 with EIO.
ssize_t FailingRead(int fd, void* buffer, std::size_t size) {
    if (gGiven >= gReadable) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = ::read(fd, buffer, std::min(size, gReadable - gGiven));
    // An error's -1 must not reach the unsigned count, where it would wrap.
    if (got > 0) gGiven += static_cast<std::size_t>(got);
    return got;
}

}  // namespace

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFiles() {
    return std::make_unique<PosixSnapshotFiles>();
}

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesFailingAfter(std::size_t readable) {
    gReadable = readable;
    gGiven = 0;
    return std::make_unique<PosixSnapshotFiles>(FailingRead);
}

std::unique_ptr<SnapshotFiles> MakePlatformSnapshotFilesNamedBy(TemporaryNameSource names) {
    return std::make_unique<PosixSnapshotFiles>(::read, names);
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
    // The capitals differ in the second UTF-8 byte, A9 against 89, so capitalizing ASCII letters
    // alone would not match.
    return {"/jeux/\xC3\xA9t\xC3\xA9.snp", "/JEUX/\xC3\x89T\xC3\x89.SNP"};  // été, ÉTÉ
}

}  // namespace quellmark::testing
