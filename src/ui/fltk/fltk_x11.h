// What FLTK 1.3 leaves to the X window system's own calls: the desktop's
// dpi, activating a window with and without a window manager, keeping one
// off the task list, a window's hints about its caption buttons, and the
// events queued by now.
#pragma once

#include <FL/Fl_Window.H>

namespace quellmark {

// Opens the display of $DISPLAY for FLTK; false when it cannot be opened.
bool OpenDisplay();

// Drops the errors about windows of other clients that were gone when asked
// about, which are no faults: the check window of a window manager that has
// quit, left named on the root, say, which FLTK asks after too. Every other
// error goes to FLTK's handler, which writes it to standard error.
void IgnoreErrorsOfGoneWindows();

// Has `end` called, instead of FLTK's and Xlib's own words, when the
// connection to the X display breaks (the server ended, say). `end` must not
// return.
void OnDisplayLost(void (*end)());

// Has `readable` called with `descriptor` and `data` from the event loop,
// and from the repaints during an operation, whenever `descriptor` has
// something to read: another connection to the X server, whose events must
// not pile up in the server while the program waits for input.
void WatchDescriptor(int descriptor, void (*readable)(int descriptor, void* data), void* data);

// The dots per inch the desktop asks of its programs: its Xft.dpi resource
// (the root window's RESOURCE_MANAGER, as read now), else the screen's as
// FLTK reckons it from the screen's size; 96 if neither makes sense.
int DesktopDpi();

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
