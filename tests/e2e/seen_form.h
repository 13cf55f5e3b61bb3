// Quellmark's windows checked against what a user must see, written out in the
// tests themselves (seen_windows.h): caption, place, border and boxes, and
// every control's kind, caption, rectangle and place in the Tab order. The
// program's form tables are never the expected values here; a test that read
// them would agree with any typo in them.
//
// Controls are found without the program's tables too: by their kind and
// caption, and where several share both (the "Rename!" buttons, the two "None"
// labels) by their order from top to bottom and left to right. A control that
// stands elsewhere than its row says then fails the comparison of places.
//
// Places are in twips as the rows give them, left, top, width and height in
// the window's client area (or in the frame that holds the control). The test
// session's display has 96 dpi, 15 twips to the pixel, and every value of the
// tables is a whole number of pixels (WholePixels, static_assert-ed beside
// each table), so each of the four converts alone: twips / 15.
#pragma once

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "quellmark_app.h"
#include "seen_windows.h"
#include "window.h"

namespace quellmark {

// For failure messages.
std::ostream& operator<<(std::ostream& out, const PixelRect& rect);

namespace e2e {

// The windows' tables are seen_windows.h's, which the Linux tests share.
using seen::CaptionMatch;
using seen::ControlType;
using seen::ExpectedControl;
using seen::ExpectedForm;
using seen::kTwipsPerPixel;
using seen::Row;
using seen::Twips;
using seen::WholePixels;

// The control's rectangle in the client area, frame offset included.
PixelRect ExpectedPixels(const ExpectedForm& form, const ExpectedControl& control);

// The window of `form`'s caption that Quellmark shows; throws if none appears.
driver::Window FindForm(const QuellmarkApp& app, const ExpectedForm& form);

// A window's controls matched to the rows of its table. A row without a
// control and a control without a row each fail the running test.
class SeenControls {
public:
    static SeenControls Match(const ExpectedForm& form, const driver::Window& window);

    // Throws if the row found no control.
    driver::Window Control(std::string_view name) const;
    // The row of a control of this window; empty for any other window.
    std::string NameOf(HWND control) const;
    // The captions of the controls of one type, from top to bottom.
    std::vector<std::string> CaptionsFromTopToBottom(ControlType type) const;

private:
    struct Found {
        std::string name;
        driver::Window control;
        std::string caption;
        PixelRect place;
        ControlType type;
    };
    std::vector<Found> found_;
};

// Caption, place on the screen, client area, border, boxes and taskbar entry.
void ExpectWindow(const ExpectedForm& form, const driver::Window& window);
// Every control where its row puts it, and visible.
void ExpectControlPlaces(const ExpectedForm& form, const SeenControls& seen,
                         const driver::Window& window);

// The controls that Tab visits, in order, with `selectedOption` the selected
// option: of the option buttons only the selected one is a tab stop.
std::vector<std::string_view> TabStops(const ExpectedForm& form,
                                       std::string_view selectedOption = {});

// The row of the control that has the keyboard focus; empty if it is none of
// `seen`'s.
std::string FocusedName(const QuellmarkApp& app, const SeenControls& seen);
// Waits until the focus is on `name`; throws, saying where it is, if not.
void WaitForFocus(const QuellmarkApp& app, const SeenControls& seen, std::string_view name);

// From the focused stop, presses Tab (Shift+Tab when `backward`) once per
// stop, each press awaited, and checks where the focus lands each time, round
// to the stop it started from.
void ExpectTabRound(const QuellmarkApp& app, const SeenControls& seen,
                    const std::vector<std::string_view>& stops, bool backward = false);

}  // namespace e2e
}  // namespace quellmark
