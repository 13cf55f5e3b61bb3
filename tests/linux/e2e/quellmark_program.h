// Quellmark as a user runs it: the native program (or the Windows build under
// Wine) started as a process of its own, its windows found on the display by
// their captions and its process, its controls clicked with the mouse at the
// places its windows' descriptions give, and, for the native program, its
// standard error read back line by line: every message box is a line
// `TITLE: text` there.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "seen_places.h"
#include "test_display.h"
#include "x_input.h"

namespace quellmark::linuxtest {

struct QuellmarkRun {
    std::string folder;  // the start directory, and HOME; made if missing
    // The program (empty: the native one of --quellmark); a path ending in
    // ".exe" runs under Wine.
    std::string program;
    // Put before the program, such as setpriv and its options.
    std::vector<std::string> runAs;
    // For the native program, what env is given besides HOME: "NAME=value",
    // or "-u", "NAME" to take a variable away.
    std::vector<std::string> environment;
    std::string logName = "quellmark.log";  // its output, a scratch file
};

class QuellmarkProgram {
public:
    // Starts it and waits until its main window shows.
    static QuellmarkProgram Start(const TestDisplay& display, const QuellmarkRun& run);

    std::uint32_t Id() const { return process_.Id(); }
    // The dots per inch its windows are laid out at: the screen's for the
    // native program, Wine's own 96 for the Windows build.
    int Dpi() const { return dpi_; }
    xcb_window_t MainWindow() const { return main_; }
    const std::string& LogPath() const { return log_; }
    bool Running() { return process_.Running(); }
    // How it ended, once it has: "exit status N" or "signal N".
    std::string Ending();

    // Its mapped window of exactly that caption, or 0.
    xcb_window_t Window(const std::string& caption) const;
    // Waits for it; throws if it does not show.
    xcb_window_t WaitForWindow(const std::string& caption) const;
    // Waits until no window of that caption is left; throws if one stays.
    void WaitUntilGone(const std::string& caption) const;

    // What it has written, line by line.
    std::vector<std::string> Lines() const;
    // Waits until it has written `count` lines; throws, saying what it has, if not.
    void WaitForLines(std::size_t count) const;

    // Clicks the middle of a control of `form`, whose window is open, once
    // nothing covers that point and the program has taken every earlier
    // input: input that comes while an operation runs is dropped, so a click
    // must not overtake the end of the operation before it. What the click
    // does, the caller waits for.
    void Click(XInput& input, const SeenForm& form, std::string_view control) const;
    // The same at a point of the screen inside `window`, one of its windows.
    void ClickAt(XInput& input, xcb_window_t window, TestDisplay::Point at) const;
    // Clicks an option of the main window and waits until it is shown
    // selected, the others not; throws if it is not.
    void SelectOption(XInput& input, std::string_view option) const;
    // Whether the option's circle shows the dot of the selected one; empty
    // while it is not drawn as either.
    std::optional<bool> ShownSelected(std::string_view option) const;
    // Waits until the program has taken every input and event sent to it so
    // far and drawn its main window again; throws if it does not.
    void WaitUntilIdle() const;
    // The pixels of a control of the main window as the screen shows them.
    std::vector<std::uint8_t> Shown(std::string_view control) const;
    // The same, once the control has been drawn: some pixels lit, some dark,
    // and the same twice in a row. Throws if it is not drawn.
    std::vector<std::uint8_t> Drawn(std::string_view control) const;
    // "Take a Snapshot", and the wait for its end, which the status line
    // shows as it changes: input that comes while it runs is dropped, as on
    // Windows. Throws if the line does not change.
    void TakeSnapshot(XInput& input) const;
    // Waits until the keyboard goes to the window: where it follows the
    // pointer, the pointer moves into the window's top left corner, where
    // no control lies. Throws if the keyboard goes elsewhere.
    void GiveKeyboardTo(XInput& input, xcb_window_t window) const;
    // Waits for the message box of that title, and closes it with Enter,
    // where its OK button has the focus; throws if it does not show or stays.
    void AnswerMessage(XInput& input, const std::string& title) const;

    // Once the program is idle, closes the main window as its close box does
    // and waits for the end; the exit status as waitpid gives it.
    int Close();

private:
    QuellmarkProgram(const TestDisplay& display, ChildProcess process, xcb_window_t main,
                     std::string log, int dpi);

    const TestDisplay* display_;
    ChildProcess process_;
    xcb_window_t main_ = 0;
    std::string log_;
    int dpi_ = 96;
    mutable std::set<xcb_window_t> placed_;  // windows seen to stay where they are
};

}  // namespace quellmark::linuxtest
