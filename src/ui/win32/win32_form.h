// One FormTable realised as a top-level window of child controls: geometry in
// pixels of the display's dpi, fonts, colours, lines, pictures, the menu bar,
// the directory list's tree of folders, and the dialog-style Tab. It reports
// what the user does to the form session and decides nothing itself.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form_renderer.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {

class Win32Form final : public RenderedForm {
public:
    // Creates the window hidden. An `owner` keeps it off the taskbar.
    Win32Form(const FormTable& table, Win32Resources& resources, HWND owner, FormEvents& events);
    ~Win32Form() override;

    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    HWND Window() const { return window_; }
    bool IsOpen() const { return window_ != nullptr; }
    // The form of one of the program's top-level windows, or null.
    static Win32Form* Of(HWND window);

    // RenderedForm
    void Show() override;
    void BringToFront() override;
    void Destroy() override;
    void SetEnabled(bool enabled) override;
    bool IsActive() const override;
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    void SetWideText(std::string_view control, std::u16string_view text) override;
    // The game runs in this system's code page.
    void SetGameText(std::string_view control, std::string_view text) override {
        SetText(control, text);
    }
    void SetChecked(std::string_view option, bool checked) override;
    void SetTabStop(std::string_view control, bool tabStop) override;
    void Focus(std::string_view control) override;
    std::string FocusedControl() const override;
    void SetItems(std::string_view list, std::span<const std::string> items) override;
    void SetTree(std::string_view list, std::span<const DirectoryEntry> entries) override;
    int SelectedItem(std::string_view list) const override;
    void SelectItem(std::string_view list, int index) override;
    void SetMenuChecked(std::string_view entry, bool checked) override;
    void SetToolTip(std::string_view control, std::string_view text) override;
    // The tool tip window, once a control has one; null before.
    HWND ToolTips() const { return toolTips_; }

    // The window's keyboard handling of one queued message, and a double
    // click on a button made two clicks; true if the message was handled and
    // must not be dispatched again.
    bool PreTranslate(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND Control(std::string_view controlName) const;
    const ControlRow* RowOf(HWND control) const;
    HMENU CreateMenuBar() const;
    void CreateControls();
    HWND CreateControl(std::size_t index);
    void FillList(HWND list, const ControlRow& row);
    void FitDropDownField(HWND comboBox, int fieldHeight);
    void MeasureListEntry(MEASUREITEMSTRUCT& item);
    void FitClientArea();

    HBRUSH BackgroundBrush();
    LRESULT ControlColours(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintClient(HDC dc);
    void DrawPicture(const DRAWITEMSTRUCT& item);
    void DrawDirectoryEntry(const DRAWITEMSTRUCT& item) const;
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnControlNotice(const ControlRow& row, HWND control, WORD notice);
    void FrameFocusedButton();

    const FormTable& table_;
    Win32Resources& resources_;
    FormEvents& events_;
    HWND window_ = nullptr;
    std::vector<HWND> controls_;  // by row; null for lines
    HWND savedFocus_ = nullptr;
    POINT minimumSize_{};  // of a sizable window, outer
    std::vector<DirectoryEntry> tree_;  // what the directory list draws
    // Owned by the window, which destroys it along with itself.
    HWND toolTips_ = nullptr;
    std::vector<int> toolIds_;  // the controls that have a tip, by id
};

}  // namespace quellmark
