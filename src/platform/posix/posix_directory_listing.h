// The folders of a POSIX system as the snapshot dialogs list them: "drives"
// are the places a user starts from (the root, the home folder, mounted
// removable media, the drive C: of each Wine prefix found), paths are the
// system's own, joined with "/". Every folder is listed, those whose names
// begin with a dot too: the games live in ~/.wine and ~/.steam.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ops/directory_listing.h"

namespace quellmark {

class PosixDirectoryListing final : public DirectoryListing {
public:
    // `home`, `user` and `winePrefix` (WINEPREFIX, "" for none) as the
    // environment gives them; the media of `user` are looked for under
    // /media/USER and /run/media/USER, the prefixes as FindPrefixDrives says.
    PosixDirectoryListing(std::string home, std::string user, std::string winePrefix = {});

    PathRules Paths() const override { return kPosixPaths; }
    // "/", the home folder, the media, then the prefixes' drives C:.
    std::vector<std::string> Drives() override;
    // A prefix's drive as "C: (~/.wine)", "C: (Steam 32380)"; any other as
    // its path.
    std::string DriveCaption(std::string_view drive) const override;
    // A place has no current directory of its own: it is its own.
    std::string DriveDirectory(std::string_view drive) override;
    DirectoryContents List(std::string_view directory) override;

private:
    std::string home_;
    std::string user_;
    std::string winePrefix_;
    std::map<std::string, std::string, std::less<>> captions_;  // of the last Drives()
};

}  // namespace quellmark
