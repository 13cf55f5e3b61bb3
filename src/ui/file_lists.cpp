#include "ui/file_lists.h"

#include <algorithm>

namespace quellmark {
namespace {

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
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

std::size_t RootLength(std::string_view path) {
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\ : the separator after the share ends the root.
        std::size_t at = path.find_first_of("\\/", 2);
        if (at == std::string_view::npos) return path.size();
        at = path.find_first_of("\\/", at + 1);
        return at == std::string_view::npos ? path.size() : at + 1;
    }
    return 0;
}

std::string ListedDirectoryForm(std::string_view path) {
    std::string listed(path);
    std::replace(listed.begin(), listed.end(), '/', '\\');
    if (listed.size() == 2 && RootLength(listed) == 2) listed += '\\';
    const std::size_t root = RootLength(listed);
    while (listed.size() > root && listed.back() == '\\') listed.pop_back();
    if (root > 0 && listed.size() == root && listed.back() != '\\') listed += '\\';
    return listed;
}

std::string ParentDirectory(std::string_view directory) {
    const std::string listed = ListedDirectoryForm(directory);
    const std::size_t root = RootLength(listed);
    const std::size_t last = listed.rfind('\\');
    if (listed.size() <= root || last == std::string::npos) return listed;
    return ListedDirectoryForm(std::string_view(listed).substr(0, std::max(last, root)));
}

std::string SubdirectoryPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
    return path;
}

std::string DriveOf(std::string_view path) {
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        return std::string(path.substr(0, 2));
    }
    return {};
}

std::vector<DirectoryEntry> DirectoryTree(std::string_view directory,
                                          std::span<const std::string> subdirectories) {
    std::vector<DirectoryEntry> entries;
    const std::size_t root = RootLength(directory);
    if (root > 0) {
        const std::string rootPath = ListedDirectoryForm(directory.substr(0, root));
        entries.push_back({rootPath, rootPath, 0, true});
    }
    std::size_t at = root;
    while (at < directory.size()) {
        std::size_t end = directory.find('\\', at);
        if (end == std::string_view::npos) end = directory.size();
        if (end > at) {
            entries.push_back({std::string(directory.substr(at, end - at)),
                               std::string(directory.substr(0, end)),
                               static_cast<int>(entries.size()), true});
        }
        at = end + 1;
    }
    const int depth = static_cast<int>(entries.size());
    for (const std::string& name : subdirectories) {
        entries.push_back({name, SubdirectoryPath(directory, name), depth, false});
    }
    return entries;
}

}  // namespace quellmark
