#include "ui/win32/win32_file_lists.h"

#include <algorithm>
#include <utility>

#include "platform/win32/win32_error_text.h"
#include "ui/win32/win32_text.h"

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

// The current directory that the process keeps for `drive` ("q:"), with the
// letter in capitals as the process's own directory has it; the root for a
// drive it has not been on.
std::string DriveDirectory(std::string drive) {
    CharUpperBuffA(drive.data(), 1);
    char path[MAX_PATH];
    const DWORD length = GetFullPathNameA(drive.c_str(), MAX_PATH, path, nullptr);
    if (length == 0 || length >= MAX_PATH) return drive + "\\";
    return std::string(path, length);
}

// Empties a list box, which draws nothing until EndFill.
void BeginFill(HWND list) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

void EndFill(HWND list) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Add(HWND list, UINT addMessage, std::string_view text) {
    const std::wstring wide = Widen(text);
    SendMessageW(list, addMessage, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace

Win32FileLists::Win32FileLists(HWND driveList, HWND directoryList, HWND fileList,
                               std::string_view pattern,
                               std::function<void(const std::string& problem)> reportProblem)
    : driveList_(driveList),
      directoryList_(directoryList),
      fileList_(fileList),
      pattern_(pattern),
      reportProblem_(std::move(reportProblem)) {}

std::string Win32FileLists::Start(std::string_view directory) {
    FillDrives();
    std::string candidate = ListedDirectoryForm(directory);
    std::string problem;
    Listing listing = Read(candidate);
    while (!listing.problem.empty()) {
        if (problem.empty()) {
            problem = "Directory " + candidate + " cannot be read (" + listing.problem + ").";
        }
        const std::string parent = ParentDirectory(candidate);
        if (parent == candidate) {
            listing = Listing{};
            break;
        }
        candidate = parent;
        listing = Read(candidate);
    }
    Show(candidate, listing);
    return problem.empty() ? problem : problem + " The lists show " + directory_ + " instead.";
}

std::string Win32FileLists::SelectedFileName() const {
    const LRESULT index = SendMessageW(fileList_, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return {};
    return files_[static_cast<std::size_t>(index)];
}

void Win32FileLists::DriveChosen() {
    const LRESULT index = SendMessageW(driveList_, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
    const std::string& drive = drives_[static_cast<std::size_t>(index)];
    if (SameIgnoringCase(drive, DriveOf(directory_))) return;
    MoveTo(ListedDirectoryForm(DriveDirectory(drive)), "Drive " + drive);
}

void Win32FileLists::OpenSelectedDirectory() {
    const LRESULT index = SendMessageW(directoryList_, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    const std::string path = entries_[static_cast<std::size_t>(index)].path;
    MoveTo(path, "Directory " + path);
}

Win32FileLists::Listing Win32FileLists::Read(const std::string& directory) const {
    QuietCriticalErrors quiet;
    Listing listing;
    WIN32_FIND_DATAA found{};
    const std::string query = SubdirectoryPath(directory, "*");
    FileSearch search(FindFirstFileA(query.c_str(), &found));
    if (!search.IsOpen()) {
        const DWORD error = GetLastError();
        // An empty root has not even "." to find.
        const DWORD attributes = GetFileAttributesA(directory.c_str());
        const bool isDirectory =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (error != ERROR_FILE_NOT_FOUND || !isDirectory) listing.problem = ErrorText(error);
        return listing;
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listing.subdirectories.push_back(name);
        } else if (MatchesPattern(name, pattern_)) {
            listing.files.push_back(name);
        }
    } while (FindNextFileA(search.Get(), &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) listing.problem = ErrorText(error);
    SortIgnoringCase(listing.subdirectories);
    SortIgnoringCase(listing.files);
    return listing;
}

// `what` names the drive or directory in the message when it cannot be read;
// the lists show the last good one again before the message.
void Win32FileLists::MoveTo(const std::string& directory, std::string_view what) {
    const Listing listing = Read(directory);
    if (!listing.problem.empty()) {
        ShowSelections();
        reportProblem_(std::string(what) + " cannot be read (" + listing.problem +
                       "). The lists stay on " + directory_ + ".");
        return;
    }
    Show(directory, listing);
}

void Win32FileLists::Show(const std::string& directory, const Listing& listing) {
    directory_ = directory;
    entries_ = DirectoryTree(directory_, listing.subdirectories);
    BeginFill(directoryList_);
    for (const DirectoryEntry& entry : entries_) Add(directoryList_, LB_ADDSTRING, entry.name);
    EndFill(directoryList_);

    files_ = listing.files;
    BeginFill(fileList_);
    for (const std::string& file : files_) Add(fileList_, LB_ADDSTRING, file);
    EndFill(fileList_);
    ShowSelections();
}

// The current directory selected in the directory list, its drive in the
// drive list.
void Win32FileLists::ShowSelections() {
    std::size_t current = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].open) current = i;
    }
    SendMessageW(directoryList_, LB_SETCURSEL, current, 0);
    const std::string drive = DriveOf(directory_);
    LRESULT chosen = -1;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (SameIgnoringCase(drives_[i], drive)) chosen = static_cast<LRESULT>(i);
    }
    SendMessageW(driveList_, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void Win32FileLists::FillDrives() {
    char buffer[4 * 26 + 1] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
    drives_.clear();
    if (length > 0 && length < sizeof buffer) {
        for (const char* root = buffer; *root; root += std::string_view(root).size() + 1) {
            std::string drive = DriveOf(root);
            if (drive.empty()) continue;
            CharLowerBuffA(drive.data(), 1);
            drives_.push_back(drive);
        }
    }
    SendMessageW(driveList_, CB_RESETCONTENT, 0, 0);
    for (const std::string& drive : drives_) Add(driveList_, CB_ADDSTRING, drive);
}

void Win32FileLists::DrawDirectoryEntry(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    if (item.itemID >= entries_.size()) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
        return;
    }
    const DirectoryEntry& entry = entries_[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    // A folder, open for the current directory and its ancestors, indented
    // by its depth in the tree.
    const int height = area.bottom - area.top;
    const int folderWidth = height - 2;
    const int folderHeight = height * 5 / 8;
    const int left = area.left + 2 + entry.depth * (height / 2);
    const int top = area.top + (height - folderHeight) / 2;
    const HGDIOBJ brush = GetStockObject(DC_BRUSH);
    const HGDIOBJ pen = GetStockObject(DC_PEN);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    SetDCPenColor(dc, RGB(128, 96, 0));
    SetDCBrushColor(dc, RGB(240, 200, 80));
    const int tab = folderWidth / 3;
    Rectangle(dc, left, top - 2, left + tab + 1, top + 1);
    Rectangle(dc, left, top, left + folderWidth, top + folderHeight);
    if (entry.open) {
        SetDCBrushColor(dc, RGB(255, 236, 150));
        const POINT lid[] = {{left + 3, top + 3},
                             {left + folderWidth + 1, top + 3},
                             {left + folderWidth - 2, top + folderHeight - 1},
                             {left, top + folderHeight - 1}};
        Polygon(dc, lid, static_cast<int>(std::size(lid)));
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);

    RECT text = area;
    text.left = left + folderWidth + 4;
    const std::wstring name = Widen(entry.name);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
}

}  // namespace quellmark
