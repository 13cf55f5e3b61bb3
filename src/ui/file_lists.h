// The portable half of the snapshot dialogs' linked drive, directory and file
// lists: which names a file list shows, the entries of a directory list, and
// the directories they stand for. Paths are Windows paths in 8-bit text, as
// the snapshot files take them, written by the listing's PathRules: a root
// ends in the separator ("C:\", "/"), any other directory does not
// ("C:\GAMES\JK", "/home/u/snp").
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/directory_listing.h"
#include "ui/form_table.h"

namespace quellmark {

class RenderedForm;

// `name` against a pattern of "*" (any run of characters, none included),
// "?" (one character) and plain characters, ignoring ASCII case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

bool SameIgnoringCase(std::string_view a, std::string_view b);

// Ignoring ASCII case; names equal but for case in their own order.
void SortIgnoringCase(std::vector<std::string>& names);

// The length of the root of `path`. Drives: "C:\" (3), "\\server\share\" (up
// to and including the backslash after the share); Slash: "/" (1). 0 when
// it has none.
std::size_t RootLength(const PathRules& rules, std::string_view path);

// `path` as a directory list reports it: no separator at its end except after
// a root. Drives: backslashes for slashes, and a drive root for a bare "C:".
// Slash: runs of "/" taken as one.
std::string ListedDirectoryForm(const PathRules& rules, std::string_view path);

// The directory that holds `directory`; a root is its own.
std::string ParentDirectory(const PathRules& rules, std::string_view directory);

// The directory `name` inside `directory`.
std::string SubdirectoryPath(const PathRules& rules, std::string_view directory,
                             std::string_view name);

// The index of the drive in `drives` that holds `path`: the longest one that
// is `path` or one of its ancestors ("c:" holds "C:\games"; of "/" and
// "/home/u", "/home/u" holds "/home/u/snp"). -1 for none.
int DriveIndex(const PathRules& rules, std::span<const std::string> drives,
               std::string_view path);

// One line of a directory list: the root, an ancestor of the current
// directory, the current directory itself (all "open"), or one of its
// subdirectories. `depth` is the indentation: 0 for the root.
struct DirectoryEntry {
    std::string name;  // the root as it stands ("C:\", "/"), else the bare name
    std::string path;
    int depth = 0;
    bool open = false;

    bool operator==(const DirectoryEntry&) const = default;
};

// The lines of the list for `directory` (in ListedDirectoryForm) and its
// subdirectories, in that order: the root first, the current directory
// last of the open ones. "/home/u/snp" is "/", "home", "u", "snp".
std::vector<DirectoryEntry> DirectoryTree(const PathRules& rules, std::string_view directory,
                                          std::span<const std::string> subdirectories);

// A snapshot dialog's linked drive, directory and file lists over the file
// system: which directory they show, what choosing a drive or a directory
// does, and where they stay when one cannot be read. The lists keep their
// directory themselves and never change the process's. The widgets are the
// renderer's; this fills and reads them.
class SnapshotFileLists {
public:
    // `reportProblem` shows a drive or directory that cannot be read, after
    // the lists show the last good one again.
    SnapshotFileLists(const FormTable& table, RenderedForm& form, DirectoryListing& listing,
                      std::function<void(const std::string& problem)> reportProblem);

    // False for a table without the three lists.
    static bool Serve(const FormTable& table);

    // Lists `directory`, or when it cannot be read its nearest readable
    // ancestor; returns what could not be read, or "" when all was well.
    std::string Start(std::string_view directory);

    // As the directory list reports it: a root ends in the separator.
    const std::string& Directory() const { return directory_; }
    // The file list's selected name, "" when none is selected.
    std::string SelectedFileName() const;

    // The drive list's choice, once made: the lists move to that drive's
    // current directory.
    void DriveChosen();
    // The directory list's selected entry, double-clicked or entered.
    void OpenSelectedDirectory();

private:
    struct Listing {
        std::vector<std::string> subdirectories;
        std::vector<std::string> files;  // those that match the pattern
        std::string problem;             // empty when the directory was read
    };

    Listing Read(const std::string& directory) const;
    void MoveTo(const std::string& directory, std::string_view what);
    void Show(const std::string& directory, const Listing& listing);
    void ShowSelections();

    RenderedForm& form_;
    DirectoryListing& listing_;
    PathRules rules_;
    std::function<void(const std::string&)> reportProblem_;
    std::string_view driveList_;
    std::string_view directoryList_;
    std::string_view fileList_;
    std::string_view pattern_;
    std::string directory_;
    std::vector<std::string> drives_;  // as the listing gives them: "c:", "/home/u"
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> files_;
};

}  // namespace quellmark
