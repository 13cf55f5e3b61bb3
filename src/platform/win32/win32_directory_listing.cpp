/*
 * Asks Windows for the drive letters, the current directory on a drive and the contents of a
 * directory, and hands the names back as plain strings. The three methods share no state and can
 * be called in any order. In List, two scope guards close the search and restore the error mode on
 * each way out. Only List puts a failure into words; Drives answers with an empty list and
 * DriveDirectory with the drive's root.
 */
#include "platform/win32/win32_directory_listing.h"

#include <windows.h>

#include "platform/win32/win32_error_text.h"

namespace quellmark {
namespace {

// Owns a FindFirstFile search.
class FileSearch {
public:
    explicit FileSearch(HANDLE search) : search_(search) {}
    ~FileSearch() {
        if (IsOpen()) FindClose(search_);
    }
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    HANDLE Get() const { return search_; }
    bool IsOpen() const { return search_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE search_;
};

// A drive without a medium fails quietly for the time of one scope, instead
// of asking the user through a system dialog first.
class QuietCriticalErrors {
public:
    // SetErrorMode only sets: the first call reads the flags, the second
    // adds to them.
    QuietCriticalErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
        SetErrorMode(previous_ | SEM_FAILCRITICALERRORS);
    }
    ~QuietCriticalErrors() { SetErrorMode(previous_); }
    QuietCriticalErrors(const QuietCriticalErrors&) = delete;
    QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

private:
    UINT previous_;
};

bool IsDriveRoot(const char* root) {
    return ((root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z')) &&
           root[1] == ':';
}

}  // namespace

std::vector<std::string> Win32DirectoryListing::Drives() {
    // Each root takes four characters, such as "C:\" and its null, for up to 26 letters, and one
    // more null ends the list: 105 in all.
    char buffer[4 * 26 + 1] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
    std::vector<std::string> drives;
    // On success the length leaves out the final null, so 105 or more means that the list did not
    // fit.
    if (length == 0 || length >= sizeof buffer) return drives;
    for (const char* root = buffer; *root; root += std::string_view(root).size() + 1) {
        if (!IsDriveRoot(root)) continue;
        std::string drive(root, 2);
        CharLowerBuffA(drive.data(), 1);
        drives.push_back(drive);
    }
    return drives;
}

// With the letter in capitals, as the process's own current directory has it.
std::string Win32DirectoryListing::DriveDirectory(std::string_view drive) {
    std::string name(drive);
    if (!name.empty()) CharUpperBuffA(name.data(), 1);
    char path[MAX_PATH];
    // A bare "C:" stands for the current directory on that drive. When the result does not fit,
    // the size needed comes back instead, so at MAX_PATH or more `path` is not used.
    const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, path, nullptr);
    if (length == 0 || length >= MAX_PATH) return name + "\\";
    return std::string(path, length);
}

DirectoryContents Win32DirectoryListing::List(std::string_view directory) {
    QuietCriticalErrors quiet;
    DirectoryContents contents;
    std::string query(directory);
    // "C:\Games" becomes "C:\Games\*"; an empty directory becomes "*", which searches the current
    // one.
    if (!query.empty() && query.back() != '\\') query += '\\';
    query += '*';
    WIN32_FIND_DATAA found{};
    FileSearch search(FindFirstFileA(query.c_str(), &found));
    if (!search.IsOpen()) {
        // Taken first, because GetFileAttributesA below can overwrite it.
        const DWORD error = GetLastError();
        // An empty root has not even "." to find.
        const std::string path(directory);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const bool isDirectory =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (error != ERROR_FILE_NOT_FOUND || !isDirectory) contents.problem = ErrorText(error);
        return contents;
    }
    // The search already holds its first entry, so the body runs before FindNextFileA; `continue`
    // leads to that call too.
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            contents.subdirectories.push_back(name);
        } else {
            contents.files.push_back(name);
        }
    } while (FindNextFileA(search.Get(), &found));
    const DWORD error = GetLastError();
    // On another error the names read so far stay in `contents` beside the problem.
    if (error != ERROR_NO_MORE_FILES) contents.problem = ErrorText(error);
    return contents;
}

}  // namespace quellmark
