// Quellmark's windows on Win32: the forms of src/ui realised one window each,
// the main window's view for the operations, and the message loop.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ops/directory_listing.h"
#include "ops/main_window_view.h"
#include "ui/ui_controller.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {

class Win32Ui final : public MainWindowView, public FormHost {
public:
    // The snapshot dialogs list the drives and directories of `listing`.
    Win32Ui(HINSTANCE instance, int iconResource, DirectoryListing& listing);
    ~Win32Ui() override;

    Win32Ui(const Win32Ui&) = delete;
    Win32Ui& operator=(const Win32Ui&) = delete;

    // Creates the main window, lets `controller` choose the version before
    // the window is first shown, and runs until the program ends. Returns the
    // program's exit code.
    int Run(UiController& controller);

    // MainWindowView
    void SetNameBox(int slot, std::u16string_view text) override;
    void SetStatusLabel(StatusLabel label, std::string_view ansiText) override;
    std::string StatusLabelText(StatusLabel label) const override;
    // Also FormHost's: the operations and the dialogs show the same boxes.
    void ShowMessage(std::string_view prompt, std::string_view title) override;
    void CloseDialog() override;

    // FormHost
    void OpenForm(FormId form) override;
    void CloseForm(FormId form) override;
    bool IsFormOpen(FormId form) const override;
    void ShowSelectedOption(std::string_view optionName) override;
    void EndProgram() override;
    std::string ListedDirectory(FormId form) const override;
    std::string SelectedFileName(FormId form) const override;
    std::string ControlText(FormId form, std::string_view controlName) const override;
    void SetControlText(FormId form, std::string_view controlName, std::string_view text) override;

private:
    static constexpr std::size_t kFormCount = 5;

    std::unique_ptr<Win32Form>& Slot(FormId form);
    const Win32Form* OpenSlot(FormId form) const;
    Win32Form* OpenFormOf(FormId form);
    HWND Main();
    bool PreTranslate(MSG& message);

    Win32Resources resources_;
    DirectoryListing& listing_;
    UiController* controller_ = nullptr;
    std::array<std::unique_ptr<Win32Form>, kFormCount> forms_;
    // Closed forms wait here until their own handlers have returned.
    std::vector<std::unique_ptr<Win32Form>> closed_;
    // What each status label holds, byte for byte, as the operations read it
    // back; the window shows the same text.
    std::array<std::string, 2> statusTexts_;
    // Where every snapshot dialog starts, whatever happens to the process's
    // current directory later.
    std::string startDirectory_;
    bool ending_ = false;
};

}  // namespace quellmark
