// Where a user finds Quellmark's controls: the places of the windows' controls
// in twips, as the descriptions of the windows give them, taken from the
// tables that tests/seen writes out for both builds and never from the
// program's form tables (a test that read them would agree with any typo in
// them). Left, top, width and height within the client area; the main
// window's client area lies below its menu bar.
#pragma once

#include <span>
#include <stdexcept>
#include <string_view>

#include "seen_windows.h"
#include "test_display.h"

namespace quellmark::linuxtest {

struct TwipsPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct SeenControl {
    std::string_view name;
    TwipsPlace place;
};

struct SeenForm {
    std::string_view caption;
    int clientWidth = 0;  // twips
    int clientHeight = 0;
    std::span<const SeenControl> controls;
};

// The place of the control of that name in a window of seen_windows.h, in
// its client area; a name without a row there does not compile.
constexpr SeenControl From(const seen::ExpectedForm& form, std::string_view name) {
    for (const seen::ExpectedControl& row : form.controls) {
        if (row.name != name) continue;
        const seen::Twips place = seen::ClientPlace(form, row);
        return {name, {place.left, place.top, place.width, place.height}};
    }
    throw std::logic_error("no such control");
}

constexpr SeenForm SeenWindow(const seen::ExpectedForm& form,
                              std::span<const SeenControl> controls) {
    return {form.caption, form.placement.width, form.placement.height, controls};
}

using seen::kAboutWindow;
using seen::kHelpWindow;
using seen::kLoadDialog;
using seen::kMainWindow;
using seen::kSaveDialog;

inline constexpr SeenControl kMainControls[] = {
    From(kMainWindow, "Command9"),   // Take a Snapshot
    From(kMainWindow, "Command12"),  // Save Snapshot
    From(kMainWindow, "Command13"),  // Load Snapshot
    From(kMainWindow, "Command10"),  // Restore Level
    From(kMainWindow, "Command11"),  // Restore Player
    From(kMainWindow, "Command14"),  // No Fade or Delete
    From(kMainWindow, "Command15"),  // Help
    From(kMainWindow, "Text1"),      From(kMainWindow, "Label5"),
    From(kMainWindow, "Text2"),      From(kMainWindow, "Command3"),
    From(kMainWindow, "Text3"),      From(kMainWindow, "Command4"),
    From(kMainWindow, "Text4"),      From(kMainWindow, "Command5"),
    From(kMainWindow, "Text5"),      From(kMainWindow, "Command2"),
    From(kMainWindow, "Text6"),      From(kMainWindow, "Command6"),
    From(kMainWindow, "Text7"),      From(kMainWindow, "Command7"),
    From(kMainWindow, "Text8"),      From(kMainWindow, "Command8"),
    From(kMainWindow, "Command1"),   // Get Player Names
    From(kMainWindow, "Option1"),    // JK v1.00
    From(kMainWindow, "Option2"),    // JK v1.01
    From(kMainWindow, "Option3"),    // MOTS
    From(kMainWindow, "Label14"),    // the snapshot's level
    From(kMainWindow, "Label15"),    // the level running
};
inline constexpr SeenForm kMainForm = SeenWindow(kMainWindow, kMainControls);

inline constexpr SeenControl kAboutControls[] = {From(kAboutWindow, "Command1")};
inline constexpr SeenForm kAboutForm = SeenWindow(kAboutWindow, kAboutControls);

inline constexpr SeenControl kHelpControls[] = {
    From(kHelpWindow, "List1"),
    From(kHelpWindow, "Command1"),
};
inline constexpr SeenForm kHelpForm = SeenWindow(kHelpWindow, kHelpControls);

inline constexpr SeenControl kLoadControls[] = {
    From(kLoadDialog, "Dir1"),  From(kLoadDialog, "Drive1"),
    From(kLoadDialog, "File1"), From(kLoadDialog, "Text1"),
    From(kLoadDialog, "Command1"),  // OK
    From(kLoadDialog, "Command2"),  // Cancel
};
inline constexpr SeenForm kLoadForm = SeenWindow(kLoadDialog, kLoadControls);

inline constexpr SeenControl kSaveControls[] = {
    From(kSaveDialog, "Dir1"),  From(kSaveDialog, "Drive1"),
    From(kSaveDialog, "File1"), From(kSaveDialog, "Text1"),
    From(kSaveDialog, "Command1"),  // OK
    From(kSaveDialog, "Command2"),  // Cancel
};
inline constexpr SeenForm kSaveForm = SeenWindow(kSaveDialog, kSaveControls);

inline constexpr const SeenForm* kSeenForms[] = {&kMainForm, &kAboutForm, &kHelpForm, &kLoadForm,
                                                 &kSaveForm};

// Twips to pixels at `dpi`, to the nearest pixel.
constexpr int PixelsOf(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

// A point of the control's place on the screen, `dx` and `dy` pixels from its
// top left corner (the centre when negative), in `window`, which shows `form`
// at `dpi`. The client area is the bottom of the window, below a menu bar if
// there is one.
TestDisplay::Point PointOf(const TestDisplay& display, int dpi, xcb_window_t window,
                           const SeenForm& form, std::string_view control, int dx = -1,
                           int dy = -1);

// The control's row; throws if the form has none of that name.
const TwipsPlace& PlaceOf(const SeenForm& form, std::string_view control);

}  // namespace quellmark::linuxtest
