// What a toolkit does for Quellmark's windows: it realises a FormTable as a
// window with its controls, draws them, and reports what the user does to
// them. It decides nothing. Which option an arrow key selects, what Enter
// presses, what a click starts, which window a message box belongs to and
// when a window goes: all that is the form session's (form_session.h).
// Controls are named as in their table; text is 8-bit, in the system's code
// page (UTF-8 on Linux), except the name boxes' UTF-16 and the game's level
// names in the status labels.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_lists.h"
#include "ui/form_table.h"

namespace quellmark {

enum class FormKey { Up, Down, Left, Right, Enter, Escape };

// What the user does to a realised window, reported as it happens.
class FormEvents {
public:
    virtual ~FormEvents() = default;

    // A button or option button clicked, or a menu entry chosen.
    virtual void Clicked(FormId form, std::string_view control) = 0;
    // An entry of a list double-clicked.
    virtual void DoubleClicked(FormId form, std::string_view control) = 0;
    // The user changed a list's selection (a drive list: once the choice is
    // made, not while its list is dropped down).
    virtual void SelectionChanged(FormId form, std::string_view control) = 0;
    // A text box's text changed, typed or set.
    virtual void TextChanged(FormId form, std::string_view control, std::string_view text) = 0;
    // A key pressed while `focused` has the focus; true when the session took
    // it, false to leave it to the control.
    virtual bool KeyPressed(FormId form, std::string_view focused, FormKey key) = 0;
    // The window's close box, its system menu or Alt+F4.
    virtual void CloseBoxPressed(FormId form) = 0;
    // One of the keys taken with FormRenderer::TakeInGameKeys, pressed in
    // whatever program has the focus; once per press, however long it is
    // held.
    virtual void InGameKeyPressed(InGameKey key) = 0;
    // Between two events: no code of the renderer's for any window runs, so
    // windows closed meanwhile may go.
    virtual void Settled() = 0;
};

// One window realised from its table, hidden until shown. Once destroyed it
// stays in memory until the renderer reports that it has settled, since the
// renderer may still be inside the window's code when an event returns.
class RenderedForm {
public:
    virtual ~RenderedForm() = default;

    // Shows and activates the window.
    virtual void Show() = 0;
    // Brings the shown window to the front, restored if it was minimised.
    virtual void BringToFront() = 0;
    // Takes the window off the screen at once; it reports nothing more.
    virtual void Destroy() = 0;
    // A disabled window takes no clicks, keys or menu commands from the user.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsActive() const = 0;

    // A text box's text, a label's caption. Setting a text box's text is
    // reported as TextChanged, as typing is.
    virtual std::string Text(std::string_view control) const = 0;
    virtual void SetText(std::string_view control, std::string_view text) = 0;
    virtual void SetWideText(std::string_view control, std::u16string_view text) = 0;
    // A caption of 8-bit text read from the game, in the code page of the
    // system the game runs on: the system's own on Windows, Windows-1252 in
    // a Wine process seen from Linux.
    virtual void SetGameText(std::string_view control, std::string_view text) = 0;

    virtual void SetChecked(std::string_view option, bool checked) = 0;
    // Whether Tab stops at the control.
    virtual void SetTabStop(std::string_view control, bool tabStop) = 0;
    virtual void Focus(std::string_view control) = 0;
    // The name of the control of this window with the focus, "" if none.
    virtual std::string FocusedControl() const = 0;

    // A list's, a drive list's or a file list's entries; a directory list's
    // as a tree of folders. Both leave nothing selected.
    virtual void SetItems(std::string_view list, std::span<const std::string> items) = 0;
    virtual void SetTree(std::string_view list, std::span<const DirectoryEntry> entries) = 0;
    // -1 for none. Selecting from here is not reported as SelectionChanged.
    virtual int SelectedItem(std::string_view list) const = 0;
    virtual void SelectItem(std::string_view list, int index) = 0;

    // The check mark of a checkable menu entry.
    virtual void SetMenuChecked(std::string_view entry, bool checked) = 0;
    // What the control shows while the pointer rests on it; "" for nothing.
    virtual void SetToolTip(std::string_view control, std::string_view text) = 0;
};

// Calls its tick from the event loop at its interval until it is destroyed,
// which its own tick may do. A tick that is late is not made up for.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

class FormRenderer {
public:
    virtual ~FormRenderer() = default;

    // The window of `table`, hidden, reporting to `events`. An `owner` keeps
    // a window without a taskbar entry off the taskbar and in front of it.
    virtual std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                                     FormEvents& events) = 0;
    // Modal to `owner`, OK button only; returns when the user has closed it.
    // Meanwhile events of other windows are reported as usual.
    virtual void ShowMessage(RenderedForm& owner, std::string_view prompt,
                             std::string_view title) = 0;
    // Ends the event loop once the event being handled returns.
    virtual void Quit() = 0;
    // Every click, key and close box that has reached the windows and is not
    // reported yet goes unreported, and so does every in-game key pressed
    // and not reported yet; nothing is drawn meanwhile.
    virtual void DropQueuedInput() = 0;

    virtual std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                                       std::function<void()> tick) = 0;

    // Takes `keys` for the whole desktop, so that they reach Quellmark while
    // another program has the focus, and reports their presses to the
    // events of the latest form created; returns those that another program
    // holds already, which stay its own.
    virtual std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) = 0;
    // Leaves every key taken to the program that has the focus again.
    virtual void ReleaseInGameKeys() = 0;

    // Records what happened while the player was in the game as one line,
    // `TITLE: text`, where the program keeps such lines.
    virtual void WriteLine(std::string_view title, std::string_view text) = 0;
    // A level name from the game in the code page of the windows' text.
    virtual std::string FromGameText(std::string_view gameText) const = 0;
};

}  // namespace quellmark
