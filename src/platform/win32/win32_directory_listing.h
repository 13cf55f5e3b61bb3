// The drives and directories of a Windows system, through the ANSI routines,
// so that names in the system's 8-bit code page come as they stand.
#pragma once

#include "ops/directory_listing.h"

namespace quellmark {

class Win32DirectoryListing final : public DirectoryListing {
public:
    std::vector<std::string> Drives() override;
    std::string DriveDirectory(std::string_view drive) override;
    DirectoryContents List(std::string_view directory) override;
};

}  // namespace quellmark
