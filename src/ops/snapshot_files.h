// Whole-file access for snapshot files. The operations join the path as the
// dialogs give it, `directory`, the separator of the platform's PathRules and
// `fileName`; the path reaches the platform's files as it stands.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/path_rules.h"

namespace quellmark {

struct FileReadResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // what went wrong, in plain English, when !ok
};

struct FileWriteResult {
    bool ok = false;
    std::string reason;
};

class SnapshotFiles {
public:
    virtual ~SnapshotFiles() = default;

    // The whole file, refused without being read when it holds more than
    // `maxSize` bytes.
    virtual FileReadResult ReadWholeFile(std::string_view path, std::size_t maxSize) = 0;

    // Replaces the file with exactly `bytes`, or leaves whatever was at `path`
    // as it was: the bytes go to a temporary file in the same directory, which
    // then takes the target's place in one step. No temporary file is left
    // behind either way.
    virtual FileWriteResult WriteWholeFile(std::string_view path,
                                           std::span<const std::uint8_t> bytes) = 0;

    // How the paths that these files take are written. Windows' rules unless
    // a platform says otherwise.
    virtual PathRules Paths() const { return kWindowsPaths; }

    // `path` in capital letters by the system's own rules for its text, as the
    // success messages show it. This default knows the ASCII letters only.
    virtual std::string UpperCasePath(std::string_view path) const {
        std::string upper(path);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return upper;
    }
};

}  // namespace quellmark
