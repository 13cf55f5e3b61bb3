// Whole-file access for snapshot files. The operations join the path as the
// dialogs give it, `directory` + "\" + `fileName`; each platform maps that path
// to its own files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
