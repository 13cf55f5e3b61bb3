// What a user must see of Quellmark's windows, written out once for the tests
// of both builds: each window's caption, place and boxes, and every control's
// kind, caption, rectangle and face, the Tab order, the menu bar and the
// lines painted on the main window. The program's form tables are never the
// expected values; a test that read them would agree with any typo in them.
//
// Places are in twips, left, top, width and height in the window's client
// area (or in the frame that holds the control); a window's placement is its
// left and top on the screen and the width and height of its client area.
// At 96 dpi a pixel is 15 twips, and every value here is a whole number of
// pixels (WholePixels, static_assert-ed below), so each converts alone.
#pragma once

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

namespace quellmark::seen {

// What kind of control a user sees.
enum class ControlType {
    Label,
    TextBox,
    Button,
    OptionButton,
    Frame,
    Picture,
    ListBox,
    DropDownList,
};

enum class CaptionMatch {
    Exact,
    Begins,  // the caption starts with the row's; its end is the implementer's choice
    Any,     // shows what the program found, such as the current drive
};

struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The face of a control's caption: the window's own, in regular weight, or
// "MS Sans Serif" bold at a size in points.
struct Face {
    double points = 0;  // 0: the window's own font
    bool bold = false;

    constexpr bool operator==(const Face&) const = default;
};
inline constexpr Face kWindowFace{};
inline constexpr Face kBold825{8.25, true};
inline constexpr Face kBold135{13.5, true};

struct ExpectedControl {
    std::string_view name;
    ControlType type = ControlType::Label;
    std::string_view caption;  // a text box's initial text
    Twips place;
    Face face = kWindowFace;
    CaptionMatch match = CaptionMatch::Exact;
    std::string_view frame{};  // the Frame that `place` lies in; empty: the client area
};

struct ExpectedForm {
    std::string_view name;
    std::string_view caption;
    Twips placement;
    bool sizable = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool taskbarEntry = false;
    std::span<const ExpectedControl> controls;
    // Every control that takes the focus, in Tab order; the first has the
    // focus when the window opens.
    std::span<const std::string_view> tabOrder;
};

// A straight white line one pixel wide, painted on the main window from one
// point to the other, both in twips of the client area.
struct ExpectedLine {
    std::string_view name;
    int fromX, fromY, toX, toY;
};

// An entry of a menu: its caption, "&" marking the access key; the key shown
// right-aligned beside it, if any; and whether it shows a check mark, and
// shows it at start.
struct ExpectedMenuEntry {
    std::string_view caption;
    std::string_view keyText{};
    bool checkable = false;
    bool checkedAtStart = false;
};

// A menu of the menu bar and its entries.
struct ExpectedMenu {
    std::string_view caption;
    std::span<const ExpectedMenuEntry> entries;
};

inline constexpr int kTwipsPerPixel = 15;  // at 96 dpi

constexpr bool WholePixels(const Twips& twips) {
    return twips.left % kTwipsPerPixel == 0 && twips.top % kTwipsPerPixel == 0 &&
           twips.width % kTwipsPerPixel == 0 && twips.height % kTwipsPerPixel == 0;
}

constexpr bool WholePixels(const ExpectedForm& form) {
    if (!WholePixels(form.placement)) return false;
    for (const ExpectedControl& control : form.controls) {
        if (!WholePixels(control.place)) return false;
    }
    return true;
}

constexpr const ExpectedControl* Row(const ExpectedForm& form, std::string_view name) {
    for (const ExpectedControl& control : form.controls) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

// The control's place in the client area, the frame's offset added.
constexpr Twips ClientPlace(const ExpectedForm& form, const ExpectedControl& control) {
    Twips place = control.place;
    if (control.frame.empty()) return place;
    for (const ExpectedControl& frame : form.controls) {
        if (frame.name != control.frame) continue;
        place.left += frame.place.left;
        place.top += frame.place.top;
    }
    return place;
}

using enum ControlType;
inline constexpr auto kBegins = CaptionMatch::Begins;
inline constexpr auto kAnyCaption = CaptionMatch::Any;
inline constexpr auto kExact = CaptionMatch::Exact;

// ---- Form1, the main window ----

inline constexpr ExpectedControl kMainControls[] = {
    {"Label11", Label, "  ANTI-HACK", {120, 120, 1215, 255}, kBold825},
    {"Label10", Label, "  RENAMER", {2160, 120, 1215, 255}, kBold825},

    {"Command9", Button, "Take a Snapshot", {240, 600, 1695, 375}},
    {"Command12", Button, "Save Snapshot", {240, 960, 1695, 375}},
    {"Command13", Button, "Load Snapshot", {240, 1320, 1695, 375}},
    {"Command10", Button, "Restore Level", {240, 1680, 1695, 615}},
    {"Command11", Button, "Restore Player", {240, 2640, 1695, 375}},
    {"Command14", Button, "No Fade or Delete", {240, 3000, 1695, 375}},
    {"Command15", Button, "Help", {240, 3720, 1695, 375}},

    {"Label1", Label, "Host", {2280, 600, 1095, 255}, kBold825},
    {"Text1", TextBox, "Player 1", {3480, 600, 3255, 285}},
    {"Label5", Label, "Fixed", {6960, 600, 1095, 255}, kBold825},
    {"Label2", Label, "Player 2", {2280, 960, 1095, 255}, kBold825},
    {"Text2", TextBox, "Player 2", {3480, 960, 3255, 285}},
    {"Command3", Button, "Rename!", {6960, 960, 1095, 255}},
    {"Label3", Label, "Player 3", {2280, 1320, 1095, 255}, kBold825},
    {"Text3", TextBox, "Player 3", {3480, 1320, 3255, 285}},
    {"Command4", Button, "Rename!", {6960, 1320, 1095, 255}},
    {"Label4", Label, "Player 4", {2280, 1680, 1095, 255}, kBold825},
    {"Text4", TextBox, "Player 4", {3480, 1680, 3255, 285}},
    {"Command5", Button, "Rename!", {6960, 1680, 1095, 255}},
    {"Label6", Label, "Player 5", {2280, 2040, 1095, 255}, kBold825},
    {"Text5", TextBox, "Player 5", {3480, 2040, 3255, 285}},
    {"Command2", Button, "Rename!", {6960, 2040, 1095, 255}},
    {"Label7", Label, "Player 6", {2280, 2400, 1095, 255}, kBold825},
    {"Text6", TextBox, "Player 6", {3480, 2400, 3255, 285}},
    {"Command6", Button, "Rename!", {6960, 2400, 1095, 255}},
    {"Label8", Label, "Player 7", {2280, 2760, 1095, 255}, kBold825},
    {"Text7", TextBox, "Player 7", {3480, 2760, 3255, 285}},
    {"Command7", Button, "Rename!", {6960, 2760, 1095, 255}},
    {"Label9", Label, "Player 8", {2280, 3120, 1095, 255}, kBold825},
    {"Text8", TextBox, "Player 8", {3480, 3120, 3255, 285}},
    {"Command8", Button, "Rename!", {6960, 3120, 1095, 255}},
    {"Command1", Button, "Get Player Names", {3480, 3600, 3255, 525}, kBold135},

    {"Option1", OptionButton, "JK v1.00", {6960, 3480, 1095, 255}, kBold825},
    {"Option2", OptionButton, "JK v1.01", {6960, 3720, 1095, 255}, kBold825},
    {"Option3", OptionButton, "MOTS", {6960, 3960, 1095, 255}, kBold825},

    {"Label12", Label, "Loaded Snapshot:", {120, 4440, 1575, 255}, kBold825},
    {"Label14", Label, "None", {1800, 4440, 2295, 255}},
    {"Label13", Label, "Level Running:", {4320, 4440, 1335, 255}, kBold825},
    {"Label15", Label, "None", {5760, 4440, 2415, 255}},
};

inline constexpr std::string_view kMainTabOrder[] = {
    "Command1",  "Text1",    "Text2",     "Text3",     "Text4",     "Command3",  "Command4",
    "Command5",  "Text5",    "Text6",     "Text7",     "Text8",     "Command2",  "Command6",
    "Command7",  "Command8", "Option1",   "Option2",   "Command9",  "Command10", "Command12",
    "Command13", "Option3",  "Command11", "Command14", "Command15",
};

inline constexpr ExpectedForm kMainWindow{
    .name = "Form1",
    .caption = "Quellmark V1.03b",
    .placement = {795, 1650, 8280, 4815},
    .sizable = false,
    .minimizeBox = true,
    .maximizeBox = false,
    .taskbarEntry = true,
    .controls = kMainControls,
    .tabOrder = kMainTabOrder,
};
static_assert(WholePixels(kMainWindow));

// The panels' frames; each top edge starts where its header ends.
inline constexpr ExpectedLine kMainLines[] = {
    {"Line3", 120, 360, 120, 4320},   {"Line2", 120, 4320, 2040, 4320},
    {"Line1", 2040, 4320, 2040, 360}, {"Line8", 1320, 360, 2040, 360},
    {"Line4", 2160, 360, 2160, 4320}, {"Line5", 2160, 4320, 8160, 4320},
    {"Line6", 8160, 360, 8160, 4320}, {"Line7", 3360, 360, 8160, 360},
};
static_assert(std::all_of(std::begin(kMainLines), std::end(kMainLines), [](const ExpectedLine& l) {
    return (l.fromX == l.toX || l.fromY == l.toY) &&
           WholePixels(Twips{l.fromX, l.fromY, l.toX, l.toY});
}));

// File and About: no entry has a key. In Game: what the player may do from
// inside the game, with the keys that do it there, and two switches, of which
// the keys' is on at start.
inline constexpr ExpectedMenuEntry kFileMenuEntries[] = {{"E&xit"}};
inline constexpr ExpectedMenuEntry kAboutMenuEntries[] = {{"H&elp"}, {"A&bout"}};
inline constexpr ExpectedMenuEntry kInGameMenuEntries[] = {
    {"&Take a Snapshot", "Ctrl+Shift+F8"},
    {"&Restore Level", "Ctrl+Shift+F9"},
    {"Restore &Player", "Ctrl+Shift+F10"},
    {"&Guard the Level", "Ctrl+Shift+F11", true, false},
    {"&Keys Work in Game", "", true, true},
};
inline constexpr ExpectedMenu kMainMenu[] = {
    {"&File", kFileMenuEntries},
    {"&About", kAboutMenuEntries},
    {"&In Game", kInGameMenuEntries},
};

// ---- Form2, About; its pictures and labels lie in Frame1 ----

inline constexpr ExpectedControl kAboutControls[] = {
    {"Frame1", Frame, "", {120, 120, 4575, 1335}},
    {"Picture1", Picture, "", {240, 240, 615, 615}, kWindowFace, kExact, "Frame1"},
    {"Picture2", Picture, "", {3840, 240, 495, 615}, kWindowFace, kExact, "Frame1"},
    {"Label1", Label, "Quellmark V1.03b", {120, 240, 4335, 255}, kWindowFace, kExact, "Frame1"},
    {"Label2", Label, "Written By ", {120, 480, 4335, 255}, kWindowFace, kBegins, "Frame1"},
    {"Label3", Label, "Email:  ", {120, 720, 4335, 255}, kWindowFace, kBegins, "Frame1"},
    {"Label4", Label, "8/20/98", {120, 960, 4335, 255}, kWindowFace, kExact, "Frame1"},
    {"Command1", Button, "OK", {1680, 1680, 1455, 375}},
};

inline constexpr std::string_view kAboutTabOrder[] = {"Command1"};

inline constexpr ExpectedForm kAboutWindow{
    .name = "Form2",
    .caption = "About",
    .placement = {2550, 2520, 4830, 2175},
    .sizable = false,
    .minimizeBox = false,
    .maximizeBox = false,
    .taskbarEntry = false,
    .controls = kAboutControls,
    .tabOrder = kAboutTabOrder,
};
static_assert(WholePixels(kAboutWindow));

// ---- Form3, Help ----

inline constexpr ExpectedControl kHelpControls[] = {
    {"List1", ListBox, "", {120, 120, 6615, 3375}},
    {"Picture2", Picture, "", {360, 3600, 495, 615}},
    {"Picture1", Picture, "", {6120, 3600, 495, 615}},
    {"Command1", Button, "OK", {2760, 3720, 1455, 375}},
};

// "OK" has the focus at opening; the list is the only other control that
// takes it.
inline constexpr std::string_view kHelpTabOrder[] = {"Command1", "List1"};

inline constexpr ExpectedForm kHelpWindow{
    .name = "Form3",
    .caption = "Help",
    .placement = {1530, 1545, 6855, 4380},
    .sizable = false,
    .minimizeBox = true,
    .maximizeBox = false,
    .taskbarEntry = true,
    .controls = kHelpControls,
    .tabOrder = kHelpTabOrder,
};
static_assert(WholePixels(kHelpWindow));

// ---- Form4 and Form5, the snapshot dialogs: one layout, a few differences ----

inline constexpr ExpectedControl kLoadControls[] = {
    {"Label1", Label, "Select Directory:", {240, 120, 2775, 255}},
    {"Dir1", ListBox, "", {240, 360, 3165, 2280}},
    {"Label4", Label, "Select Drive:", {240, 2760, 2895, 255}},
    {"Drive1", DropDownList, "", {240, 3000, 3135, 315}, kWindowFace, kAnyCaption},
    {"Label2", Label, "Select Snapshot to Load:", {3480, 120, 3135, 255}},
    {"File1", ListBox, "", {3480, 360, 3135, 2205}},
    {"Label3", Label, "Selected File:", {3480, 2760, 3135, 255}},
    {"Text1", TextBox, "No File Selected", {3480, 3000, 3135, 315}},
    {"Command1", Button, "OK", {2040, 3480, 1335, 375}},
    {"Command2", Button, "Cancel", {3480, 3480, 1335, 375}},
};

inline constexpr std::string_view kLoadTabOrder[] = {"Dir1",  "Drive1",   "File1",
                                                     "Text1", "Command1", "Command2"};

inline constexpr ExpectedForm kLoadDialog{
    .name = "Form4",
    .caption = "Load Snapshot",
    .placement = {1545, 1710, 6825, 4005},
    .sizable = true,
    .minimizeBox = false,
    .maximizeBox = false,
    .taskbarEntry = true,
    .controls = kLoadControls,
    .tabOrder = kLoadTabOrder,
};
static_assert(WholePixels(kLoadDialog));

inline constexpr ExpectedControl kSaveControls[] = {
    {"Label1", Label, "Select Directory:", {240, 120, 2775, 255}},
    {"Dir1", ListBox, "", {240, 360, 3135, 2280}},
    {"Label4", Label, "Select Drive:", {240, 2760, 2895, 255}},
    {"Drive1", DropDownList, "", {240, 3000, 3135, 315}, kWindowFace, kAnyCaption},
    {"Label3", Label, "Snapshots Available:", {3480, 120, 3135, 255}},
    {"File1", ListBox, "", {3480, 360, 3135, 2205}},
    {"Label2", Label, "Double Click or Enter Filename Here:", {3480, 2760, 3135, 255}},
    {"Text1", TextBox, ".snp", {3480, 3000, 3135, 300}},
    {"Command1", Button, "OK", {2040, 3480, 1335, 375}},
    {"Command2", Button, "Cancel", {3480, 3480, 1335, 375}},
};

inline constexpr std::string_view kSaveTabOrder[] = {"Dir1",     "File1",    "Drive1",
                                                     "Command1", "Command2", "Text1"};

inline constexpr ExpectedForm kSaveDialog{
    .name = "Form5",
    .caption = "Save Snapshot",
    .placement = {1560, 1680, 6825, 4020},
    .sizable = true,
    .minimizeBox = false,
    .maximizeBox = false,
    .taskbarEntry = true,
    .controls = kSaveControls,
    .tabOrder = kSaveTabOrder,
};
static_assert(WholePixels(kSaveDialog));

}  // namespace quellmark::seen
