/*
 * Keeps a drive combo box, a directory list and a file list in step with one current directory. A
 * move reads the new directory first and replaces the stored rows and both list boxes only when
 * the read succeeds; otherwise the old state stays and the problem is reported. A row's position
 * in a control is also its index in the matching vector, so both are filled in the same order and
 * the controls must not sort. Start has to run before the other calls, since it fills the drives
 * and sets the directory they work from.
 */
#include "ui/win32/win32_file_lists.h"

#include <algorithm>
#include <utility>

#include "ui/win32/win32_text.h"

namespace quellmark {
namespace {

// Empties a list box, which draws nothing until EndFill.
void BeginFill(HWND list) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

// Turning redraw on shows nothing by itself: the rows added meanwhile appear through
// InvalidateRect, which also erases what a longer list left behind.
void EndFill(HWND list) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Add(HWND list, UINT addMessage, std::string_view text) {
    const std::wstring wide = Widen(text);
    SendMessageW(list, addMessage, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace

Win32FileLists::Win32FileLists(DirectoryListing& listing, HWND driveList, HWND directoryList,
                               HWND fileList, std::string_view pattern,
                               std::function<void(const std::string& problem)> reportProblem)
    : listing_(listing),
      driveList_(driveList),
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
        // A directory that is its own parent ends the walk. It is shown with empty lists, and
        // `problem` still tells the caller why.
        if (parent == candidate) {
            listing = Listing{};
            break;
        }
        candidate = parent;
        listing = Read(candidate);
    }
    Show(candidate, listing);
    // Built after Show, so directory_ already names the place where the walk ended.
    return problem.empty() ? problem : problem + " The lists show " + directory_ + " instead.";
}

std::string Win32FileLists::SelectedFileName() const {
    const LRESULT index = SendMessageW(fileList_, LB_GETCURSEL, 0, 0);
    // With nothing selected the control answers -1, which gives an empty name.
    if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return {};
    return files_[static_cast<std::size_t>(index)];
}

void Win32FileLists::DriveChosen() {
    const LRESULT index = SendMessageW(driveList_, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
    const std::string& drive = drives_[static_cast<std::size_t>(index)];
    // Choosing the drive already shown keeps the current directory instead of jumping to the one
    // that the listing reports for the drive.
    if (SameIgnoringCase(drive, DriveOf(directory_))) return;
    MoveTo(ListedDirectoryForm(listing_.DriveDirectory(drive)), "Drive " + drive);
}

void Win32FileLists::OpenSelectedDirectory() {
    const LRESULT index = SendMessageW(directoryList_, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    // A copy, because MoveTo takes the path by reference and Show replaces entries_ on the way.
    const std::string path = entries_[static_cast<std::size_t>(index)].path;
    MoveTo(path, "Directory " + path);
}

// Changes no member, so a caller can test `problem` and drop the result with the old state intact.
// The pattern filters the files only; subdirectories all stay.
Win32FileLists::Listing Win32FileLists::Read(const std::string& directory) const {
    DirectoryContents contents = listing_.List(directory);
    Listing listing;
    listing.problem = std::move(contents.problem);
    listing.subdirectories = std::move(contents.subdirectories);
    for (std::string& file : contents.files) {
        if (MatchesPattern(file, pattern_)) listing.files.push_back(std::move(file));
    }
    SortIgnoringCase(listing.subdirectories);
    SortIgnoringCase(listing.files);
    return listing;
}

// `what` names the drive or directory in the message when it cannot be read;
// the lists show the last good one again before the message.
void Win32FileLists::MoveTo(const std::string& directory, std::string_view what) {
    const Listing listing = Read(directory);
    if (!listing.problem.empty()) {
        // The click has already moved the control's own selection, so it is set back to match
        // directory_.
        ShowSelections();
        reportProblem_(std::string(what) + " cannot be read (" + listing.problem +
                       "). The lists stay on " + directory_ + ".");
        return;
    }
    Show(directory, listing);
}

void Win32FileLists::Show(const std::string& directory, const Listing& listing) {
    directory_ = directory;
    // DrawDirectoryEntry takes names and depths from entries_, not from the control, so both
    // change here together.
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
        // Ancestors are open too, so the last open entry counts: with rows 0 to 2 open and row 3
        // closed, row 2 is selected.
        if (entries_[i].open) current = i;
    }
    SendMessageW(directoryList_, LB_SETCURSEL, current, 0);
    const std::string drive = DriveOf(directory_);
    // Stays -1 when no drive matches, and CB_SETCURSEL then clears the selection.
    LRESULT chosen = -1;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (SameIgnoringCase(drives_[i], drive)) chosen = static_cast<LRESULT>(i);
    }
    SendMessageW(driveList_, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void Win32FileLists::FillDrives() {
    drives_ = listing_.Drives();
    SendMessageW(driveList_, CB_RESETCONTENT, 0, 0);
    for (const std::string& drive : drives_) Add(driveList_, CB_ADDSTRING, drive);
}

void Win32FileLists::DrawDirectoryEntry(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    // An empty list that has the focus asks for item -1, which as an unsigned number lies beyond
    // every row; only the focus frame is drawn.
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
    // Each level moves the folder half a row to the right: in a row 16 pixels high, depth 2 starts
    // at 2 + 2 * 8 = 18.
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
    // The device context gets its own pen and brush back before it returns to the list.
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
