// How a platform writes the paths of its files, as a small value that the
// platform's snapshot files and directory listing give: the snapshot dialogs
// build and take apart directories by it, and the file operations join a
// directory and a file name with its separator.
#pragma once

#include <cstdint>

namespace quellmark {

struct PathRules {
    enum class Roots : std::uint8_t {
        // "C:\" and "\\server\share\"; "/" counts as "\"; letters in any case.
        Drives,
        // One root, "/"; a "\" is an ordinary character of a name; names
        // in exact case.
        Slash,
    };

    char separator = '\\';
    Roots roots = Roots::Drives;

    constexpr bool IgnoresCase() const { return roots == Roots::Drives; }
    constexpr bool IsSeparator(char c) const {
        return c == separator || (roots == Roots::Drives && c == '/');
    }
    constexpr bool operator==(const PathRules&) const = default;
};

inline constexpr PathRules kWindowsPaths{'\\', PathRules::Roots::Drives};
inline constexpr PathRules kPosixPaths{'/', PathRules::Roots::Slash};

}  // namespace quellmark
