// A snapshot dialog's linked drive list (a drop-down combo box), directory
// list and file list (list boxes), over the system's directory listing. The lists keep their
// current directory themselves and never change the process's: the
// platform's own DlgDirList helpers would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/directory_listing.h"
#include "ui/file_lists.h"

namespace quellmark {

class Win32FileLists {
public:
    // `reportProblem` shows a drive or directory that cannot be read; the
    // lists then stay as they were.
    Win32FileLists(DirectoryListing& listing, HWND driveList, HWND directoryList, HWND fileList,
                   std::string_view pattern,
                   std::function<void(const std::string& problem)> reportProblem);

    Win32FileLists(const Win32FileLists&) = delete;
    Win32FileLists& operator=(const Win32FileLists&) = delete;

    // Lists `directory`, or when it cannot be read its nearest readable
    // ancestor; returns what could not be read, or "" when all was well.
    std::string Start(std::string_view directory);

    // As the directory list reports it: a root ends in "\".
    const std::string& Directory() const { return directory_; }
    std::string SelectedFileName() const;

    // The drive list's selection, after it has changed: the directory list
    // moves to that drive's current directory.
    void DriveChosen();
    // The directory list's selected entry, double-clicked or entered.
    void OpenSelectedDirectory();

    bool IsDirectoryList(HWND window) const { return window == directoryList_; }
    void DrawDirectoryEntry(const DRAWITEMSTRUCT& item) const;

private:
    struct Listing {
        std::vector<std::string> subdirectories;
        std::vector<std::string> files;
        std::string problem;  // empty when the directory was read
    };

    Listing Read(const std::string& directory) const;
    void MoveTo(const std::string& directory, std::string_view what);
    void Show(const std::string& directory, const Listing& listing);
    void ShowSelections();
    void FillDrives();

    DirectoryListing& listing_;
    HWND driveList_;
    HWND directoryList_;
    HWND fileList_;
    std::string pattern_;
    std::function<void(const std::string&)> reportProblem_;
    std::string directory_;
    std::vector<std::string> drives_;  // "c:", as the drive list shows them
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> files_;
};

}  // namespace quellmark
