// The wiring from Quellmark's windows to its operations: what a click on a
// control or a menu entry starts, the main window's version options, and the
// order in which the windows close. The backend reports events by the names
// of the tables; everything runs on the user-interface thread.
#pragma once

#include <string_view>

#include "ops/operations.h"
#include "ui/form_table.h"

namespace quellmark {

// What the controller asks of the backend that realises the tables.
class FormHost {
public:
    virtual ~FormHost() = default;

    // Creates and shows the window without waiting for it; when it is open
    // already, brings it to the front and nothing else.
    virtual void OpenForm(FormId form) = 0;
    // Closes the window if it is open.
    virtual void CloseForm(FormId form) = 0;
    // Shows `optionName` as the one selected option of the main window.
    virtual void ShowSelectedOption(std::string_view optionName) = 0;
    // Ends the program at once, with all its windows.
    virtual void EndProgram() = 0;
};

class UiController {
public:
    UiController(Operations& operations, FormHost& host);

    UiController(const UiController&) = delete;
    UiController& operator=(const UiController&) = delete;

    // Before the main window is first shown: the option selected at start
    // decides the active profile.
    void MainWindowCreated();

    // A click on a control of `form`, by its name in the form's table.
    void Click(FormId form, std::string_view controlName);
    // A main-window menu entry, by its name.
    void ChooseMenu(std::string_view entryName);

    // The main window's close box, system menu or Alt+F4: About closes, then
    // Help, then the program ends.
    void MainWindowClosing();

    std::string_view SelectedOption() const { return selectedOption_; }

private:
    void Start(FormId form, const ControlRow* control, ClickAction action);

    Operations& operations_;
    FormHost& host_;
    std::string_view selectedOption_;
    // An operation, its message boxes included, holds the windows until it
    // returns; a click that reaches a window meanwhile is dropped.
    bool running_ = false;
};

}  // namespace quellmark
