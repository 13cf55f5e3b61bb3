// The wiring from Quellmark's windows to its operations: what a click on a
// control or a menu entry starts, and the main window's version options. The
// form session reports events by the names of the tables, one at a time;
// everything runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>

#include "ops/operations.h"
#include "ui/form_table.h"

namespace quellmark {

// What the controller asks of the windows.
class FormHost {
public:
    virtual ~FormHost() = default;

    // Creates and shows the window without waiting for it; when it is open
    // already, brings it to the front and nothing else.
    virtual void OpenForm(FormId form) = 0;
    // Closes the window if it is open.
    virtual void CloseForm(FormId form) = 0;
    virtual bool IsFormOpen(FormId form) const = 0;
    // Shows `optionName` as the one selected option of the main window.
    virtual void ShowSelectedOption(std::string_view optionName) = 0;
    // Ends the program at once, with all its windows.
    virtual void EndProgram() = 0;

    // A snapshot dialog's directory list's current directory, exactly as the
    // list reports it (a drive root ends in "\"), and the bare name of the
    // file selected in its file list, empty when none is.
    virtual std::string ListedDirectory(FormId form) const = 0;
    virtual std::string SelectedFileName(FormId form) const = 0;

    // A text box's text. Setting it is reported back through
    // UiController::TextChanged, as typing is.
    virtual std::string ControlText(FormId form, std::string_view controlName) const = 0;
    virtual void SetControlText(FormId form, std::string_view controlName,
                                std::string_view text) = 0;

    // Modal, OK button only, over the active window of the program.
    virtual void ShowMessage(std::string_view prompt, std::string_view title) = 0;

    // Whether the in-game keys are taken for the whole desktop. Taking them
    // says which of them another program holds.
    virtual bool InGameKeysOn() const = 0;
    virtual void SetInGameKeys(bool on) = 0;

    // An operation of the game or the snapshot files runs from Begin to End.
    // The input that reaches the windows meanwhile is dropped before anything
    // the operation changes shows, and none that comes later is.
    virtual void BeginOperation() = 0;
    virtual void EndOperation() = 0;
};

// One operation on `host`, ended whichever way the operation returns.
class OperationSpan {
public:
    explicit OperationSpan(FormHost& host) : host_(host) { host_.BeginOperation(); }
    ~OperationSpan() { host_.EndOperation(); }
    OperationSpan(const OperationSpan&) = delete;
    OperationSpan& operator=(const OperationSpan&) = delete;

private:
    FormHost& host_;
};

class UiController {
public:
    UiController(Operations& operations, FormHost& host);

    UiController(const UiController&) = delete;
    UiController& operator=(const UiController&) = delete;

    // Before the main window is first shown: the option selected at start
    // decides the active profile.
    void MainWindowCreated();

    // A click on a control of `form`, by its name in the form's table; for a
    // file list, a change of its selection.
    void Click(FormId form, std::string_view controlName);
    void DoubleClick(FormId form, std::string_view controlName);
    // Every change of a text box's text, typed or set.
    void TextChanged(FormId form, std::string_view controlName, std::string_view text);
    // A main-window menu entry, by its name.
    void ChooseMenu(std::string_view entryName);
    // The in-game key of a menu entry, pressed in whatever program has the
    // focus: what the entry does, and for the operations that show no
    // message when they succeed, a message that says how they went, since
    // the player cannot see the window.
    void PressInGameKey(std::string_view entryName);
    // One look of the guard of the level, from the windows' timer.
    void GuardLook() { operations_.GuardLook(); }
    bool GuardOn() const { return operations_.GuardOn(); }

    std::string_view SelectedOption() const { return selectedOption_; }
    // The Save dialog's name box as last changed during this opening.
    const std::string& enteredFileName() const { return enteredFileName_; }

private:
    void Start(FormId form, const ControlRow* control, ClickAction action);
    void SelectOption(const ControlRow& option);
    void OpenSnapshotDialog(FormId dialog);
    void SaveEnteredFile(FormId form);

    Operations& operations_;
    FormHost& host_;
    std::string_view selectedOption_;
    std::string enteredFileName_;
};

}  // namespace quellmark
