/*
 * Lists starting places and the contents of folders, through opendir, readdir and stat. Drives()
 * looks for the places afresh and refills captions_ on the way; DriveCaption only looks there, so
 * it knows a prefix's caption only after the Drives() call that found it. As stat follows links, a
 * link to a folder counts as a folder.
 */
#include "platform/posix/posix_directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/wine_prefixes.h"

namespace quellmark {
namespace {

// Owns an open directory stream.
class DirectoryStream {
public:
    explicit DirectoryStream(DIR* stream) : stream_(stream) {}
    ~DirectoryStream() {
        if (stream_) closedir(stream_);
    }
    // A copy would close the same stream a second time.
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    DIR* Get() const { return stream_; }

private:
    DIR* stream_;
};

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The mount points directly inside `folder` (where desktops mount removable
// media), in the order the system lists them.
void AddMountsIn(const std::string& folder, std::vector<std::string>& drives) {
    DirectoryStream stream(::opendir(folder.c_str()));
    // A media folder that does not exist simply adds no drives.
    if (!stream.Get()) return;
    // The folder's own device is the measure for its entries: a leftover mount point with nothing
    // mounted shares it and is left out.
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0) return;
    while (const dirent* entry = ::readdir(stream.Get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        // Another device than the folder's: something is mounted there.
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_dev != parent.st_dev) {
            drives.push_back(path);
        }
    }
}

}  // namespace

PosixDirectoryListing::PosixDirectoryListing(std::string home, std::string user,
                                             std::string winePrefix)
    : home_(std::move(home)), user_(std::move(user)), winePrefix_(std::move(winePrefix)) {}

std::vector<std::string> PosixDirectoryListing::Drives() {
    std::vector<std::string> drives = {"/"};
    // A home of "/" is in the list already.
    if (!home_.empty() && home_ != "/" && IsDirectory(home_)) drives.push_back(home_);
    if (!user_.empty()) {
        AddMountsIn("/media/" + user_, drives);
        AddMountsIn("/run/media/" + user_, drives);
    }
    // Must come before the loop: emplace keeps an entry that exists, so a caption from an earlier
    // call would win over the new one.
    captions_.clear();
    for (PrefixDrive& prefix : FindPrefixDrives(home_, winePrefix_)) {
        // A prefix whose path is already offered keeps its earlier place and gets no caption, so
        // it shows as its path.
        if (std::find(drives.begin(), drives.end(), prefix.path) != drives.end()) continue;
        drives.push_back(prefix.path);
        // The path may be moved from only here, after drives has taken its copy.
        captions_.emplace(std::move(prefix.path), std::move(prefix.caption));
    }
    return drives;
}

std::string PosixDirectoryListing::DriveCaption(std::string_view drive) const {
    const auto found = captions_.find(drive);
    return found == captions_.end() ? std::string(drive) : found->second;
}

std::string PosixDirectoryListing::DriveDirectory(std::string_view drive) {
    return std::string(drive);
}

DirectoryContents PosixDirectoryListing::List(std::string_view directory) {
    DirectoryContents contents;
    const std::string path(directory);
    DirectoryStream stream(::opendir(path.c_str()));
    if (!stream.Get()) {
        // Nothing may come between the failed opendir and this line that could change errno.
        contents.problem = std::strerror(errno);
        return contents;
    }
    // Joins without doubling the slash: "/" stays "/", while "/home" becomes "/home/".
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    errno = 0;
    while (const dirent* entry = ::readdir(stream.Get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") continue;
        struct stat status {};
        if (::stat((prefix + name).c_str(), &status) != 0) continue;  // a broken link
        // Folders whose names begin with a dot are listed, where Wine and
        // Steam keep the games; such files stay hidden, by custom.
        if (S_ISDIR(status.st_mode)) {
            contents.subdirectories.push_back(name);
        } else if (S_ISREG(status.st_mode) && name[0] != '.') {
            // Names go in without their folder. Pipes, sockets and devices land in neither list.
            contents.files.push_back(name);
        }
        errno = 0;
    }
    if (errno != 0) contents.problem = std::strerror(errno);
    return contents;
}

}  // namespace quellmark
