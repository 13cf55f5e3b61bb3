// The folders of a POSIX system as the snapshot dialogs list them: "drives"
// are the places a user starts from (the root, the home folder, mounted
// removable media), paths are the system's own, joined with "/".
#pragma once

#include <string>

#include "ops/directory_listing.h"

namespace quellmark {

class PosixDirectoryListing final : public DirectoryListing {
public:
    // `home` and `user` as the environment gives them; the media of `user`
    // are looked for under /media/USER and /run/media/USER.
    PosixDirectoryListing(std::string home, std::string user);

    PathRules Paths() const override { return kPosixPaths; }
    std::vector<std::string> Drives() override;
    // A place has no current directory of its own: it is its own.
    std::string DriveDirectory(std::string_view drive) override;
    DirectoryContents List(std::string_view directory) override;

private:
    std::string home_;
    std::string user_;
};

}  // namespace quellmark
