// What the snapshot dialogs list from the file system: the drives, a drive's
// current directory, and the subdirectories and files of a directory. Paths
// are in the form the dialogs report them (see ui/file_lists.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ops/path_rules.h"

namespace quellmark {

struct DirectoryContents {
    std::vector<std::string> subdirectories;  // bare names, without "." and ".."
    std::vector<std::string> files;           // bare names of every file shown to a user
    std::string problem;  // why the directory could not be read; empty when it was
};

class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;

    // How the paths of this listing are written. Windows' rules unless a
    // platform says otherwise.
    virtual PathRules Paths() const { return kWindowsPaths; }

    // The drives a user can pick ("c:", "/home/u").
    virtual std::vector<std::string> Drives() = 0;
    // How the drive list shows `drive`, one of those Drives() gave last: as
    // it stands unless a platform says otherwise.
    virtual std::string DriveCaption(std::string_view drive) const { return std::string(drive); }
    // The directory the process last had on `drive`, its root if none.
    virtual std::string DriveDirectory(std::string_view drive) = 0;
    // Hidden and system entries are left out; the order is the system's.
    virtual DirectoryContents List(std::string_view directory) = 0;
};

}  // namespace quellmark
