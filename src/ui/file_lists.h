// The portable half of the snapshot dialogs' linked drive, directory and file
// lists: which names a file list shows, the entries of a directory list, and
// the directories they stand for. Paths are Windows paths in 8-bit text, as
// the snapshot files take them: a drive root ends in "\" ("C:\"), any other
// directory does not ("C:\GAMES\JK").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellmark {

// `name` against a pattern of "*" (any run of characters, none included),
// "?" (one character) and plain characters, ignoring ASCII case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

bool SameIgnoringCase(std::string_view a, std::string_view b);

// Ignoring ASCII case; names equal but for case in their own order.
void SortIgnoringCase(std::vector<std::string>& names);

// The length of the root of `path`: "C:\" (3), "\\server\share\" (up to and
// including the backslash after the share), or 0 when it has none.
std::size_t RootLength(std::string_view path);

// `path` as a directory list reports it: backslashes for slashes, no
// trailing backslash except after a root, and a drive root for a bare "C:".
std::string ListedDirectoryForm(std::string_view path);

// The directory that holds `directory`; a root is its own.
std::string ParentDirectory(std::string_view directory);

// The directory `name` inside `directory`.
std::string SubdirectoryPath(std::string_view directory, std::string_view name);

// "C:" for a path on drive C (the letter as the path has it), "" for none.
std::string DriveOf(std::string_view path);

// One line of a directory list: the root, an ancestor of the current
// directory, the current directory itself (all "open"), or one of its
// subdirectories. `depth` is the indentation: 0 for the root.
struct DirectoryEntry {
    std::string name;  // the root as it stands ("C:\"), else the bare name
    std::string path;
    int depth = 0;
    bool open = false;

    bool operator==(const DirectoryEntry&) const = default;
};

// The lines of the list for `directory` (in ListedDirectoryForm) and its
// subdirectories, in that order: the root first, the current directory
// last of the open ones.
std::vector<DirectoryEntry> DirectoryTree(std::string_view directory,
                                          std::span<const std::string> subdirectories);

}  // namespace quellmark
