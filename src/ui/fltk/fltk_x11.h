// What FLTK 1.3 leaves to the X window system's own calls: activating a
// window with and without a window manager, keeping one off the task list,
// and a window's hints about its caption buttons.
#pragma once

#include <FL/Fl_Window.H>

namespace quellmark {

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

}  // namespace quellmark
