// What FLTK 1.3 leaves to the X window system's own calls: activating a
// window with and without a window manager, keeping one off the task list,
// a window's hints about its caption buttons, and the events queued by now.
#pragma once

#include <FL/Fl_Window.H>

namespace quellmark {

// Drops the errors about windows of other clients that were gone when asked
// about, which are no faults: the check window of a window manager that has
// quit, left named on the root, say, which FLTK asks after too. Every other
// error goes to FLTK's handler, which writes it to standard error.
void IgnoreErrorsOfGoneWindows();

// Whether an EWMH window manager runs on the display.
bool WindowManagerRunning();

// Raises the shown window and gives it the keyboard: through the window
// manager where one runs, else directly.
void ActivateWindow(Fl_Window* window);

// Asks the window manager to leave the shown window off the task list and
// the pager.
void SkipTaskList(Fl_Window* window);

// Which caption buttons and frame the window manager gives the shown window.
void SetCaptionButtons(Fl_Window* window, bool minimize, bool maximize, bool resizable);

// Hands FLTK every event that the server has sent the program by now, and
// draws nothing (Fl::check would draw first).
void HandleQueuedEvents();

}  // namespace quellmark
