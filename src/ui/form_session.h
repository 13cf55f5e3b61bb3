// Quellmark's windows as one session over any renderer: which forms are open,
// what their keys, lists and close boxes do, which window a message box
// belongs to, the order in which the windows close, and one input at a time
// while an operation or a message box holds them. It is the main window's
// view for the operations and the host of the controller's forms; a
// renderer only draws and reports (form_renderer.h).
//
// From inside the game: the in-game keys of the main window's menu reach the
// controller as its entries do, one input at a time like any other; what an
// operation started by one of them would show in a message box is heard
// instead (OutcomeSounds), written as a line and shown as the status line's
// tool tip, since a box would open behind the game and hold every later
// input. The guard of the level looks from the renderer's timer, and waits
// while an operation or a message box holds the windows.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/directory_listing.h"
#include "ops/main_window_view.h"
#include "ui/displayed_progress.h"
#include "ui/file_lists.h"
#include "ui/form_renderer.h"
#include "ui/outcome_sounds.h"
#include "ui/ui_controller.h"

namespace quellmark {

class FormSession final : public MainWindowView,
                          public FormHost,
                          public ProgressDisplay,
                          private FormEvents {
public:
    // The snapshot dialogs list `listing` and start at `startDirectory`,
    // whatever the process's current directory is later.
    FormSession(FormRenderer& renderer, DirectoryListing& listing, std::string startDirectory);
    // The outcomes of what the player does from inside the game are heard
    // through `sounds`.
    FormSession(FormRenderer& renderer, DirectoryListing& listing, std::string startDirectory,
                OutcomeSounds& sounds);
    ~FormSession() override;

    FormSession(const FormSession&) = delete;
    FormSession& operator=(const FormSession&) = delete;

    // Creates the main window, lets `controller` choose the version before
    // the window is first shown, shows it and takes the in-game keys; false
    // when it cannot be made.
    bool Start(UiController& controller);

    // The latest outcome heard from inside the game as its line, `TITLE:
    // text`; empty before the first.
    const std::string& LastHeard() const { return lastHeard_; }

    // MainWindowView
    void SetNameBox(int slot, std::u16string_view text) override;
    void SetStatusLabel(StatusLabel label, std::string_view ansiText) override;
    // Also FormHost's. Over the active window when it is one of the
    // program's; otherwise over an open snapshot dialog, which holds the main
    // window disabled, or the main window.
    void ShowMessage(std::string_view prompt, std::string_view title) override;
    void CloseDialog() override;
    void ShowGuardNews(GuardNews news, std::string_view text) override;
    std::string MessageText(std::string_view gameText) const override;

    // FormHost
    void OpenForm(FormId form) override;
    void CloseForm(FormId form) override;
    bool IsFormOpen(FormId form) const override;
    void ShowSelectedOption(std::string_view optionName) override;
    // The dialogs, About, Help and the main window close, then the loop ends.
    void EndProgram() override;
    // The windows to the front, as a second start of the program asks: the
    // main window, and over it the snapshot dialog that holds it if one is
    // open.
    void BringWindowsToFront();
    std::string ListedDirectory(FormId form) const override;
    std::string SelectedFileName(FormId form) const override;
    std::string ControlText(FormId form, std::string_view controlName) const override;
    void SetControlText(FormId form, std::string_view controlName, std::string_view text) override;
    bool InGameKeysOn() const override { return keysOn_; }
    void SetInGameKeys(bool on) override;
    // What an operation sets in the name boxes and status labels waits, with
    // the input that came meanwhile, until anything of it shows: its first
    // message box, the dialog it closes, or its end. Then that input goes and
    // what it set shows, so that nothing done before its outcome could be
    // seen starts anything, and anything done after is taken.
    void BeginOperation() override;
    void EndOperation() override;

    // ProgressDisplay: the caption of the button whose click or Enter started
    // the running operation (or of the main window's button that does what
    // the menu entry or in-game key that started it does) reads the
    // percentage ("42%"), in the button's own place and size, and its own
    // caption again at the end.
    void ShowProgress(int percent) override;
    void HideProgress() override;

private:
    struct Open {
        const FormTable* table = nullptr;
        std::unique_ptr<RenderedForm> window;
        std::unique_ptr<SnapshotFileLists> lists;  // the snapshot dialogs'
        bool enabled = true;
        bool shown = false;
        std::string startProblem;  // met by the lists before the window showed
    };
    class Handling;
    class Holding;
    class Hearing;
    class MessageOpen;

    // FormEvents
    void Clicked(FormId form, std::string_view control) override;
    void DoubleClicked(FormId form, std::string_view control) override;
    void SelectionChanged(FormId form, std::string_view control) override;
    void TextChanged(FormId form, std::string_view control, std::string_view text) override;
    bool KeyPressed(FormId form, std::string_view focused, FormKey key) override;
    void CloseBoxPressed(FormId form) override;
    void InGameKeyPressed(InGameKey key) override;
    void Settled() override;

    Open& Slot(FormId form) { return forms_[static_cast<std::size_t>(form)]; }
    const Open& Slot(FormId form) const { return forms_[static_cast<std::size_t>(form)]; }
    Open* OpenSlot(FormId form);
    const Open* OpenSlot(FormId form) const;
    // Input the user may give `form` now: none while an operation or a
    // message box holds the windows, none to a disabled window.
    bool TakesInput(FormId form) const;
    // The row of `control` when `form` takes input now, else null.
    const ControlRow* InputTo(FormId form, std::string_view control) const;
    Open* Create(FormId form);
    void MoveInOptionGroup(FormId form, std::string_view focused, bool forward);
    void ReportListProblem(const std::string& problem);
    // Plays the sound, writes the line and shows it as the status line's
    // tool tip.
    void Hear(OutcomeSound sound, std::string_view title, std::string_view text);
    // The check marks of the main window's menu as the switches stand.
    void ShowMenuChecks();
    // Takes the main window's keys, whatever was taken before; the keys
    // that another program holds.
    std::vector<InGameKey> TakeInGameKeys();
    void GuardTick();
    struct Pressed {
        FormId form;
        std::string button;
    };
    // The main window's button whose action is `action`, if one is.
    std::optional<Pressed> ButtonDoing(ClickAction action) const;
    // Where a running operation first shows anything.
    void ShowOutcome();
    void ShowNameBox(int slot, std::u16string_view text);
    void ShowStatusLabel(StatusLabel label, std::string_view ansiText);

    FormRenderer& renderer_;
    DirectoryListing& listing_;
    std::string startDirectory_;
    NoSounds noSounds_;
    OutcomeSounds& sounds_;
    UiController* controller_ = nullptr;
    std::array<Open, 5> forms_;
    // Windows closed while events were being handled; they go once the
    // renderer has settled, since it may still be inside one of them.
    std::vector<Open> closed_;
    int handling_ = 0;    // events being handled, nested
    bool holding_ = false;  // an operation or a message box holds the windows
    bool ending_ = false;
    int messagesOpen_ = 0;
    int hearing_ = 0;  // an operation started from inside the game runs
    bool keysOn_ = false;
    std::string lastHeard_;
    std::unique_ptr<RepeatingTimer> guardTimer_;  // while the guard is on
    int operations_ = 0;  // running, nested
    // Until the running operation's outcome shows: what it has set so far.
    bool outcomeHeld_ = false;
    std::array<std::optional<std::u16string>, 8> heldNames_;  // by slot - 1
    std::array<std::optional<std::string>, 2> heldLabels_;    // Label14, Label15
    // The button whose click is being handled (or that does what the menu
    // entry or in-game key being handled does), and the one that started the
    // running operation, with its caption while the progress shows on it. A
    // look of the guard starts no operation of the session's: its progress,
    // when it puts back many values, shows on no button.
    std::optional<Pressed> clicked_;
    std::optional<Pressed> operationButton_;
    std::optional<std::string> buttonCaption_;
};

}  // namespace quellmark
