// Where a user finds Quellmark's controls: the places of the windows' controls
// in twips, as the descriptions of the windows give them, written out here
// and never taken from the program's form tables (a test that read them
// would agree with any typo in them). Left, top, width and height within the
// client area; the main window's client area lies below its menu bar.
#pragma once

#include <span>
#include <string_view>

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

inline constexpr SeenControl kMainControls[] = {
    {"Command9", {240, 600, 1695, 375}},     // Take a Snapshot
    {"Command12", {240, 960, 1695, 375}},    // Save Snapshot
    {"Command13", {240, 1320, 1695, 375}},   // Load Snapshot
    {"Command10", {240, 1680, 1695, 615}},   // Restore Level
    {"Command11", {240, 2640, 1695, 375}},   // Restore Player
    {"Command14", {240, 3000, 1695, 375}},   // No Fade or Delete
    {"Command15", {240, 3720, 1695, 375}},   // Help
    {"Text1", {3480, 600, 3255, 285}},       {"Label5", {6960, 600, 1095, 255}},
    {"Text2", {3480, 960, 3255, 285}},       {"Command3", {6960, 960, 1095, 255}},
    {"Text3", {3480, 1320, 3255, 285}},      {"Command4", {6960, 1320, 1095, 255}},
    {"Text4", {3480, 1680, 3255, 285}},      {"Command5", {6960, 1680, 1095, 255}},
    {"Text5", {3480, 2040, 3255, 285}},      {"Command2", {6960, 2040, 1095, 255}},
    {"Text6", {3480, 2400, 3255, 285}},      {"Command6", {6960, 2400, 1095, 255}},
    {"Text7", {3480, 2760, 3255, 285}},      {"Command7", {6960, 2760, 1095, 255}},
    {"Text8", {3480, 3120, 3255, 285}},      {"Command8", {6960, 3120, 1095, 255}},
    {"Command1", {3480, 3600, 3255, 525}},   // Get Player Names
    {"Option1", {6960, 3480, 1095, 255}},    // JK v1.00
    {"Option2", {6960, 3720, 1095, 255}},    // JK v1.01
    {"Option3", {6960, 3960, 1095, 255}},    // MOTS
    {"Label14", {1800, 4440, 2295, 255}},    // the snapshot's level
    {"Label15", {5760, 4440, 2415, 255}},    // the level running
};
inline constexpr SeenForm kMainForm{"Quellmark V1.03b", 8280, 4815, kMainControls};

inline constexpr SeenControl kAboutControls[] = {
    {"Command1", {1680, 1680, 1455, 375}},
};
inline constexpr SeenForm kAboutForm{"About", 4830, 2175, kAboutControls};

inline constexpr SeenControl kHelpControls[] = {
    {"List1", {120, 120, 6615, 3375}},
    {"Command1", {2760, 3720, 1455, 375}},
};
inline constexpr SeenForm kHelpForm{"Help", 6855, 4380, kHelpControls};

inline constexpr SeenControl kLoadControls[] = {
    {"Dir1", {240, 360, 3165, 2280}},        {"Drive1", {240, 3000, 3135, 315}},
    {"File1", {3480, 360, 3135, 2205}},      {"Text1", {3480, 3000, 3135, 315}},
    {"Command1", {2040, 3480, 1335, 375}},   // OK
    {"Command2", {3480, 3480, 1335, 375}},   // Cancel
};
inline constexpr SeenForm kLoadForm{"Load Snapshot", 6825, 4005, kLoadControls};

inline constexpr SeenControl kSaveControls[] = {
    {"Dir1", {240, 360, 3135, 2280}},        {"Drive1", {240, 3000, 3135, 315}},
    {"File1", {3480, 360, 3135, 2205}},      {"Text1", {3480, 3000, 3135, 300}},
    {"Command1", {2040, 3480, 1335, 375}},   // OK
    {"Command2", {3480, 3480, 1335, 375}},   // Cancel
};
inline constexpr SeenForm kSaveForm{"Save Snapshot", 6825, 4020, kSaveControls};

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
