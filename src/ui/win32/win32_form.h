// One FormTable realised as a top-level window of child controls: geometry in
// pixels of the display's dpi, fonts, colours, lines, pictures, the menu bar,
// the dialog-style keyboard of Tab, Enter and the option group's arrows, and
// a snapshot dialog's linked drive, directory and file lists.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form_table.h"
#include "ui/win32/win32_file_lists.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {

class Win32Form {
public:
    struct Events {
        // A button or option button clicked; a file list's selection changed.
        std::function<void(std::string_view controlName)> click;
        std::function<void(std::string_view controlName)> doubleClick;
        // Every change of a text box's text, in the system's code page.
        std::function<void(std::string_view controlName, std::string_view text)> textChanged;
        std::function<void(std::string_view entryName)> menu;
        // A drive or directory that the lists cannot read.
        std::function<void(const std::string& problem)> listProblem;
        // The close box, the system menu or Alt+F4; the window stays until the
        // handler destroys it.
        std::function<void()> close;
    };

    // Creates the window hidden. An `owner` keeps it off the taskbar.
    Win32Form(const FormTable& table, Win32Resources& resources, HWND owner, Events events);
    ~Win32Form();

    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    const FormTable& Table() const { return table_; }
    HWND Window() const { return window_; }
    bool IsOpen() const { return window_ != nullptr; }
    HWND Control(std::string_view controlName) const;

    // Starts the drive, directory and file lists at `directory`; a problem
    // met on the way is reported once the window shows. Null for a form
    // without them.
    void StartFileLists(DirectoryListing& listing, std::string_view directory);
    const Win32FileLists* FileLists() const { return fileLists_.get(); }

    // Shows and activates the window; the focus goes to the table's first
    // control. When it is shown already, brings it to the front.
    void Show();
    void BringToFront();
    // Destroys the window at once. The object outlives it, so that a click
    // handler that closes its own window returns safely.
    void Destroy();

    // Checks `optionName` and unchecks the other options. Only the selected
    // option is a tab stop, as in any group of option buttons, so that Tab
    // never selects an option by focusing it.
    void ShowSelectedOption(std::string_view optionName);

    // The window's keyboard handling of one queued message; true if the
    // message was handled and must not be dispatched again.
    bool PreTranslate(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HMENU CreateMenuBar() const;
    void CreateControls();
    HWND CreateControl(std::size_t index);
    void FillList(HWND list, const ControlRow& row);
    void FitDropDownField(HWND comboBox, int fieldHeight);
    void MeasureListEntry(MEASUREITEMSTRUCT& item);
    void FitClientArea();

    const ControlRow* RowOf(HWND control) const;
    HBRUSH BackgroundBrush();
    LRESULT ControlColours(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintClient(HDC dc);
    void DrawPicture(const DRAWITEMSTRUCT& item);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnControlNotice(const ControlRow& row, HWND control, WORD notice);
    void FrameFocusedButton();
    void PressFocusedButton();
    bool MoveInOptionGroup(HWND focus, bool forward);

    const FormTable& table_;
    Win32Resources& resources_;
    Events events_;
    HWND window_ = nullptr;
    std::vector<HWND> controls_;  // by row; null for lines
    HWND savedFocus_ = nullptr;
    POINT minimumSize_{};  // of a sizable window, outer
    bool shown_ = false;
    std::unique_ptr<Win32FileLists> fileLists_;
    std::string startProblem_;  // reported once shown
};

}  // namespace quellmark
