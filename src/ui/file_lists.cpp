/*
 * Matches file names against a pattern, takes paths apart by the listing's PathRules, and keeps a
 * dialog's three lists on one directory. A move has two steps: Read gathers a directory into a
 * Listing without touching what is shown, and Show then replaces directory_, entries_, files_ and
 * the widgets' contents together, so a failed read leaves the old state whole. Selections come
 * back as indices into drives_, entries_ and files_, which therefore keep the order the widgets
 * were filled in. Start comes before the other moves, since it fills the drive list they select
 * in.
 */
#include "ui/file_lists.h"

#include <algorithm>
#include <utility>

#include "ui/form_renderer.h"

namespace quellmark {
namespace {

// Folds A to Z alone, whatever the locale; bytes above 127 compare as they stand.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Greedy with one point of return: the position after the last "*".
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for no characters; resumeAt keeps where in the name its run
            // would begin to grow. It is tested before the plain characters, so a "*" in the name
            // cannot use it up as a literal.
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // Lets the last star take one character more and tries the rest again. "abab" against
            // "*ab": "ab" matches at 0, the pattern is used up with two characters left, so the
            // star grows to "a", then "ab", and the second "ab" ends the name and the pattern
            // together.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only stars may be left over once the name is used up; an empty pattern thus matches nothing
    // but an empty name.
    return p == pattern.size();
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal is given no end for b and would read past
    // it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

void SortIgnoringCase(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return FoldCase(x) < FoldCase(y); });
    });
}

std::size_t RootLength(const PathRules& rules, std::string_view path) {
    if (rules.roots == PathRules::Roots::Slash) return !path.empty() && path[0] == '/' ? 1 : 0;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        // "C:\GAMES" has a root of 3, "C:GAMES" one of 2.
        return path.size() >= 3 && rules.IsSeparator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && rules.IsSeparator(path[0]) && rules.IsSeparator(path[1])) {
        // \\server\share\ : the separator after the share ends the root.
        std::size_t at = path.find_first_of("\\/", 2);
        // A server path without a separator after the server or the share is root from end to end.
        // In "\\ab\cd\e" the searches stop at 4 and 7, and the root is 8 long.
        if (at == std::string_view::npos) return path.size();
        at = path.find_first_of("\\/", at + 1);
        return at == std::string_view::npos ? path.size() : at + 1;
    }
    return 0;
}

std::string ListedDirectoryForm(const PathRules& rules, std::string_view path) {
    const char separator = rules.separator;
    std::string listed;
    listed.reserve(path.size());
    for (char c : path) {
        // Under Drives a run of separators is kept, because two at the start mark a server root.
        // Under Slash a separator that follows another is dropped: "/home//u" becomes "/home/u".
        if (!rules.IsSeparator(c)) {
            listed += c;
        } else if (rules.roots == PathRules::Roots::Drives || listed.empty() ||
                   listed.back() != separator) {
            listed += separator;
        }
    }
    // "C:" becomes "C:\" before the root is measured, so the root is 3 long and the trimming below
    // stops in front of its separator.
    if (listed.size() == 2 && RootLength(rules, listed) == 2) listed += separator;
    const std::size_t root = RootLength(rules, listed);
    while (listed.size() > root && listed.back() == separator) listed.pop_back();
    // Closes a server root given without its last separator: "\\server\share" becomes
    // "\\server\share\".
    if (root > 0 && listed.size() == root && listed.back() != separator) listed += separator;
    return listed;
}

std::string ParentDirectory(const PathRules& rules, std::string_view directory) {
    const std::string listed = ListedDirectoryForm(rules, directory);
    const std::size_t root = RootLength(rules, listed);
    const std::size_t last = listed.rfind(rules.separator);
    // A root, or a bare name with no separator, is returned unchanged; Start takes a parent equal
    // to its child as the sign to stop climbing.
    if (listed.size() <= root || last == std::string::npos) return listed;
    // The cut never goes into the root. For "C:\GAMES\JK" the last separator is at 8, which leaves
    // "C:\GAMES"; for "C:\GAMES" it is at 2, but the root of 3 wins and leaves "C:\".
    return ListedDirectoryForm(rules, std::string_view(listed).substr(0, std::max(last, root)));
}

std::string SubdirectoryPath(const PathRules& rules, std::string_view directory,
                             std::string_view name) {
    std::string path(directory);
    // A root brings its own separator, so "C:\" and "GAMES" join without doubling it.
    if (!path.empty() && path.back() != rules.separator) path += rules.separator;
    path += name;
    return path;
}

int DriveIndex(const PathRules& rules, std::span<const std::string> drives,
               std::string_view path) {
    auto same = [&](std::string_view a, std::string_view b) {
        return rules.IgnoresCase() ? SameIgnoringCase(a, b) : a == b;
    };
    int found = -1;
    std::size_t foundLength = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        std::string_view drive = drives[i];
        // A root's own separator, as in "/" or "C:\", belongs to what it holds.
        while (drive.size() > 1 && rules.IsSeparator(drive.back())) drive.remove_suffix(1);
        if (drive.empty() || path.size() < drive.size() ||
            !same(path.substr(0, drive.size()), drive)) {
            continue;
        }
        // The match has to end where a path component ends: "/home/u" does not hold "/home/user".
        // The character after the drive is read only when the path is longer than the drive.
        const bool holds = path.size() == drive.size() || rules.IsSeparator(drive.back()) ||
                           rules.IsSeparator(path[drive.size()]);
        // Strictly longer, so of two equally long matches the first in the list stays.
        if (holds && (found < 0 || drive.size() > foundLength)) {
            found = static_cast<int>(i);
            foundLength = drive.size();
        }
    }
    return found;
}

std::vector<DirectoryEntry> DirectoryTree(const PathRules& rules, std::string_view directory,
                                          std::span<const std::string> subdirectories) {
    std::vector<DirectoryEntry> entries;
    const std::size_t root = RootLength(rules, directory);
    if (root > 0) {
        const std::string rootPath = ListedDirectoryForm(rules, directory.substr(0, root));
        entries.push_back({rootPath, rootPath, 0, true});
    }
    std::size_t at = root;
    while (at < directory.size()) {
        std::size_t end = directory.find(rules.separator, at);
        if (end == std::string_view::npos) end = directory.size();
        // Separators that follow each other give no entry with an empty name.
        if (end > at) {
            // Each entry's path is everything up to its own end, and its depth is the number of
            // entries before it. "C:\GAMES\JK" gives "C:\" at 0, "GAMES" with path "C:\GAMES" at 1
            // and "JK" at 2.
            entries.push_back({std::string(directory.substr(at, end - at)),
                               std::string(directory.substr(0, end)),
                               static_cast<int>(entries.size()), true});
        }
        at = end + 1;
    }
    // Taken before the loop adds entries, so that the subdirectories all stand one step below the
    // current directory.
    const int depth = static_cast<int>(entries.size());
    for (const std::string& name : subdirectories) {
        entries.push_back({name, SubdirectoryPath(rules, directory, name), depth, false});
    }
    return entries;
}

SnapshotFileLists::SnapshotFileLists(const FormTable& table, RenderedForm& form,
                                     DirectoryListing& listing,
                                     std::function<void(const std::string& problem)> reportProblem)
    : form_(form), listing_(listing), rules_(listing.Paths()), reportProblem_(std::move(reportProblem)) {
    // The list names and the pattern are kept as views of the table's text, which must outlive
    // this object.
    for (const ControlRow& row : table.controls) {
        if (row.kind == ControlKind::DriveList) driveList_ = row.name;
        if (row.kind == ControlKind::DirectoryList) directoryList_ = row.name;
        if (row.kind == ControlKind::FileList) {
            fileList_ = row.name;
            pattern_ = row.pattern;
        }
    }
}

bool SnapshotFileLists::Serve(const FormTable& table) {
    int lists = 0;
    for (const ControlRow& row : table.controls) {
        lists += row.kind == ControlKind::DriveList || row.kind == ControlKind::DirectoryList ||
                 row.kind == ControlKind::FileList;
    }
    return lists == 3;
}

std::string SnapshotFileLists::Start(std::string_view directory) {
    drives_ = listing_.Drives();
    std::vector<std::string> captions;
    for (const std::string& drive : drives_) captions.push_back(listing_.DriveCaption(drive));
    form_.SetItems(driveList_, captions);
    std::string candidate = ListedDirectoryForm(rules_, directory);
    std::string problem;
    Listing listing = Read(candidate);
    // Climbs one parent at a time until a directory can be read. The message keeps the first
    // failure, the directory that was asked for.
    while (!listing.problem.empty()) {
        if (problem.empty()) {
            problem = "Directory " + candidate + " cannot be read (" + listing.problem + ").";
        }
        const std::string parent = ParentDirectory(rules_, candidate);
        if (parent == candidate) {
            // Not even the topmost directory could be read: it is shown with no subdirectories and
            // no files.
            listing = Listing{};
            break;
        }
        candidate = parent;
        listing = Read(candidate);
    }
    Show(candidate, listing);
    // directory_ is what Show has just set, so the message can be finished only after it.
    return problem.empty() ? problem : problem + " The lists show " + directory_ + " instead.";
}

std::string SnapshotFileLists::SelectedFileName() const {
    const int index = form_.SelectedItem(fileList_);
    if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return {};
    return files_[static_cast<std::size_t>(index)];
}

void SnapshotFileLists::DriveChosen() {
    const int index = form_.SelectedItem(driveList_);
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
    // Choosing the drive already shown keeps the current directory instead of going to the one
    // DriveDirectory gives.
    if (index == DriveIndex(rules_, drives_, directory_)) return;
    const std::string& drive = drives_[static_cast<std::size_t>(index)];
    MoveTo(ListedDirectoryForm(rules_, listing_.DriveDirectory(drive)), "Drive " + drive);
}

void SnapshotFileLists::OpenSelectedDirectory() {
    const int index = form_.SelectedItem(directoryList_);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    // Copied because MoveTo can reach Show, which replaces entries_ and the strings in it.
    const std::string path = entries_[static_cast<std::size_t>(index)].path;
    MoveTo(path, "Directory " + path);
}

SnapshotFileLists::Listing SnapshotFileLists::Read(const std::string& directory) const {
    DirectoryContents contents = listing_.List(directory);
    Listing listing;
    listing.problem = std::move(contents.problem);
    listing.subdirectories = std::move(contents.subdirectories);
    // The pattern applies to files; subdirectories are listed whatever their names.
    for (std::string& file : contents.files) {
        if (MatchesPattern(file, pattern_)) listing.files.push_back(std::move(file));
    }
    SortIgnoringCase(listing.subdirectories);
    SortIgnoringCase(listing.files);
    return listing;
}

// `what` names the drive or directory in the message when it cannot be read;
// the lists show the last good one again before the message.
void SnapshotFileLists::MoveTo(const std::string& directory, std::string_view what) {
    const Listing listing = Read(directory);
    if (!listing.problem.empty()) {
        // The widget already stands on the entry that failed, so its selection is put back first.
        ShowSelections();
        reportProblem_(std::string(what) + " cannot be read (" + listing.problem +
                       "). The lists stay on " + directory_ + ".");
        return;
    }
    Show(directory, listing);
}

void SnapshotFileLists::Show(const std::string& directory, const Listing& listing) {
    directory_ = directory;
    entries_ = DirectoryTree(rules_, directory_, listing.subdirectories);
    form_.SetTree(directoryList_, entries_);
    files_ = listing.files;
    form_.SetItems(fileList_, files_);
    ShowSelections();
}

// The current directory selected in the directory list, its drive in the
// drive list.
void SnapshotFileLists::ShowSelections() {
    int current = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The open entries run from the root down, so the last one found is the current directory:
        // 3 for "/home/u/snp".
        if (entries_[i].open) current = static_cast<int>(i);
    }
    form_.SelectItem(directoryList_, current);
    // When no drive holds the directory the index is -1, which selects none.
    form_.SelectItem(driveList_, DriveIndex(rules_, drives_, directory_));
}

}  // namespace quellmark
