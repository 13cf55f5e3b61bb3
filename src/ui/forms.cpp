/*
 * Holds the program's five windows as compile-time data, with one FormTable per window tying
 * together its control rows, menu and tab order. Small constexpr builders fill in a ControlRow
 * from the few values that differ, so a shared column, size or look is written once. Rows refer to
 * one another by name: the tab orders, the initial focus, a control's container and a menu entry's
 * parent are plain strings, so renaming a control means changing them too, and no code here checks
 * that they match. The tables hold spans and string views of constant arrays with static lifetime,
 * which keeps the references and pointers handed out at the end valid for the whole run.
 */
#include "ui/forms.h"

#include "ui/help_lines.h"

namespace quellmark {
namespace {

// Rgb also sets the colour's kind, so black here compares unequal to kDefaultColour although both
// have zero in all three channels.
constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kYellow = Rgb(255, 255, 0);
constexpr Colour kDarkRed = Rgb(128, 0, 0);
constexpr Colour kGreen = Rgb(0, 255, 0);
constexpr Colour kRed = Rgb(255, 0, 0);

// The looks are filled by position: text, background, font, alignment. Swapping the two colours
// would still compile.
constexpr Look kHeaderLook{kYellow, kDarkRed, kBold825, Alignment::Left};
constexpr Look kNameLabelLook{kWhite, kBlack, kBold825, Alignment::Centre};
// The only look here with a transparent background.
constexpr Look kFixedLook{kRed, kTransparent, kBold825, Alignment::Centre};
constexpr Look kOptionLook{kWhite, kBlack, kBold825, Alignment::Left};
constexpr Look kStatusCaptionLook{kGreen, kBlack, kBold825, Alignment::Left};
// The empty font has point size 0 and means the window's own, so the status values are drawn in
// kFormFont beside their bold captions.
constexpr Look kStatusLook{kWhite, kBlack, {}, Alignment::Left};
constexpr Look kCentred{kDefaultColour, kDefaultColour, {}, Alignment::Centre};

// Takes two end points and stores the second as a difference from the first, so width or height is
// zero for a straight edge and negative for a line drawn upwards or leftwards. Line1 runs from
// (2040, 4320) to (2040, 360) and gets width 0 and height -3960, which puts Bottom() at 360, above
// its top. Code that reads a line's rectangle must not assume positive sizes.
constexpr ControlRow Line(std::string_view name, int fromX, int fromY, int toX, int toY) {
    return {.name = name,
            .kind = ControlKind::Line,
            .place = {fromX, fromY, toX - fromX, toY - fromY},
            .look = {.text = kWhite}};
}

// With an empty container the place is in the window's client area; with a frame's name it is
// relative to that frame.
constexpr ControlRow Label(std::string_view name, std::string_view caption, TwipsRect place,
                           Look look, std::string_view container = {}) {
    return {.name = name,
            .kind = ControlKind::Label,
            .caption = caption,
            .place = place,
            .look = look,
            .container = container};
}

// The slot has a meaning only for RenamePlayer, so other buttons leave it at 0. The font is the
// only part of the look a button can set here; its colours stay at their defaults.
constexpr ControlRow Button(std::string_view name, std::string_view caption, TwipsRect place,
                            ClickAction action, std::int16_t slot = 0, FontStyle font = {}) {
    return {.name = name,
            .kind = ControlKind::Button,
            .caption = caption,
            .place = place,
            .look = {.font = font},
            .action = action,
            .slot = slot};
}

// The slot decides which player is renamed, and the control's number does not follow it: Command3
// is slot 2, while Command2 is slot 5. The slot and top must be those of the name box in the same
// row.
constexpr ControlRow RenameButton(std::string_view name, std::int16_t slot, int top) {
    return Button(name, "Rename!", {6960, top, 1095, 255}, ClickAction::RenamePlayer, slot);
}

// The caption is the text shown until a name is set. Slots run from 1 to 8, the range for which
// FormSession holds names back by slot - 1.
constexpr ControlRow NameBox(std::string_view name, std::string_view caption, std::int16_t slot,
                             int top) {
    return {.name = name,
            .kind = ControlKind::TextBox,
            .caption = caption,
            .place = {3480, top, 3255, 285},
            .slot = slot};
}

// The label ends at 2280 + 1095 = 3375, which leaves 105 twips before the name boxes at 3480.
constexpr ControlRow NameLabel(std::string_view name, std::string_view caption, int top) {
    return Label(name, caption, {2280, top, 1095, 255}, kNameLabelLook);
}

// The option buttons of a window form one group, so exactly one row may pass true for
// selectedAtStart. They stand in the same column as the rename buttons, below the last of them.
constexpr ControlRow Option(std::string_view name, std::string_view caption, int top,
                            GameVersion version, bool selectedAtStart) {
    return {.name = name,
            .kind = ControlKind::OptionButton,
            .caption = caption,
            .place = {6960, top, 1095, 255},
            .look = kOptionLook,
            .action = ClickAction::SelectGameVersion,
            .selectedAtStart = selectedAtStart,
            .version = version};
}

// A picture inside a frame is placed relative to it: Picture1 of the About window is at (240, 240)
// in a frame at (120, 120), so ClientPlace gives (360, 360). ClientPlace adds one frame's offset
// only, so a frame inside a frame would be misplaced.
constexpr ControlRow Picture(std::string_view name, TwipsRect place,
                             std::string_view container = {}) {
    return {.name = name, .kind = ControlKind::Picture, .place = place, .container = container};
}

// ---- Form1, the main window ----

constexpr ControlRow kMainControls[] = {
    // The two panels' frames; each top edge starts at the end of its header.
    Line("Line3", 120, 360, 120, 4320),
    Line("Line2", 120, 4320, 2040, 4320),
    Line("Line1", 2040, 4320, 2040, 360),
    Line("Line8", 1320, 360, 2040, 360),
    Line("Line4", 2160, 360, 2160, 4320),
    Line("Line5", 2160, 4320, 8160, 4320),
    Line("Line6", 8160, 360, 8160, 4320),
    Line("Line7", 3360, 360, 8160, 360),
    Label("Label11", "  ANTI-HACK", {120, 120, 1215, 255}, kHeaderLook),
    Label("Label10", "  RENAMER", {2160, 120, 1215, 255}, kHeaderLook),

    // ANTI-HACK
    Button("Command9", "Take a Snapshot", {240, 600, 1695, 375}, ClickAction::TakeSnapshot),
    Button("Command12", "Save Snapshot", {240, 960, 1695, 375}, ClickAction::OpenSaveSnapshot),
    Button("Command13", "Load Snapshot", {240, 1320, 1695, 375}, ClickAction::OpenLoadSnapshot),
    Button("Command10", "Restore Level", {240, 1680, 1695, 615}, ClickAction::RestoreLevel),
    Button("Command11", "Restore Player", {240, 2640, 1695, 375}, ClickAction::RestorePlayer),
    Button("Command14", "No Fade or Delete", {240, 3000, 1695, 375}, ClickAction::ApplyNoFadePatch),
    Button("Command15", "Help", {240, 3720, 1695, 375}, ClickAction::OpenHelp),

    // RENAMER: one row per player slot; slot 1, the host's, cannot be renamed.
    NameLabel("Label1", "Host", 600),
    NameBox("Text1", "Player 1", 1, 600),
    Label("Label5", "Fixed", {6960, 600, 1095, 255}, kFixedLook),
    NameLabel("Label2", "Player 2", 960),
    NameBox("Text2", "Player 2", 2, 960),
    RenameButton("Command3", 2, 960),
    NameLabel("Label3", "Player 3", 1320),
    NameBox("Text3", "Player 3", 3, 1320),
    RenameButton("Command4", 3, 1320),
    NameLabel("Label4", "Player 4", 1680),
    NameBox("Text4", "Player 4", 4, 1680),
    RenameButton("Command5", 4, 1680),
    NameLabel("Label6", "Player 5", 2040),
    NameBox("Text5", "Player 5", 5, 2040),
    RenameButton("Command2", 5, 2040),
    NameLabel("Label7", "Player 6", 2400),
    NameBox("Text6", "Player 6", 6, 2400),
    RenameButton("Command6", 6, 2400),
    NameLabel("Label8", "Player 7", 2760),
    NameBox("Text7", "Player 7", 7, 2760),
    RenameButton("Command7", 7, 2760),
    NameLabel("Label9", "Player 8", 3120),
    NameBox("Text8", "Player 8", 8, 3120),
    RenameButton("Command8", 8, 3120),
    Button("Command1", "Get Player Names", {3480, 3600, 3255, 525}, ClickAction::GetPlayerNames, 0,
           kBold135),

    // Game version
    Option("Option1", "JK v1.00", 3480, GameVersion::JkV100, true),
    Option("Option2", "JK v1.01", 3720, GameVersion::JkV101, false),
    Option("Option3", "MOTS", 3960, GameVersion::Mots, false),

    // Status line
    Label("Label12", "Loaded Snapshot:", {120, 4440, 1575, 255}, kStatusCaptionLook),
    Label("Label14", "None", {1800, 4440, 2295, 255}, kStatusLook),
    Label("Label13", "Level Running:", {4320, 4440, 1335, 255}, kStatusCaptionLook),
    Label("Label15", "None", {5760, 4440, 2415, 255}, kStatusLook),
};

// Filled by position: name, caption, parent menu, action, key, checkable, checked at start. A row
// with an empty parent is a menu itself. Each key must be used once, since the lookup by key
// returns the first match; the last entry has no key, and the lookup skips empty keys. Both
// switches are checkable, but only the in-game keys start checked.
constexpr MenuRow kMainMenu[] = {
    {"mnuFile", "&File", {}, ClickAction::None},
    {"mnuExit", "E&xit", "mnuFile", ClickAction::EndProgram},
    {"mnuAbout1", "&About", {}, ClickAction::None},
    {"mnuHelp", "H&elp", "mnuAbout1", ClickAction::OpenHelp},
    {"mnuAbout2", "A&bout", "mnuAbout1", ClickAction::OpenAbout},
    // What a player may do from inside the game, with the keys that do it
    // there: F8 to F11, in the menu's order.
    {"mnuInGame", "&In Game", {}, ClickAction::None},
    {"mnuTakeSnapshot", "&Take a Snapshot", "mnuInGame", ClickAction::TakeSnapshot, {8}},
    {"mnuRestoreLevel", "&Restore Level", "mnuInGame", ClickAction::RestoreLevel, {9}},
    {"mnuRestorePlayer", "Restore &Player", "mnuInGame", ClickAction::RestorePlayer, {10}},
    {"mnuGuard", "&Guard the Level", "mnuInGame", ClickAction::ToggleGuard, {11}, true},
    {"mnuInGameKeys", "&Keys Work in Game", "mnuInGame", ClickAction::ToggleInGameKeys, {}, true,
     true},
};

// Lists every text box, button and option button once, and leaves out labels and lines. The order
// is set by hand and differs from that of the rows above: after Text4 it visits the rename buttons
// of slots 2 to 4, then the boxes of slots 5 to 8, then their buttons. A new control that takes
// the focus needs an entry here as well.
constexpr std::string_view kMainTabOrder[] = {
    "Command1",  "Text1",    "Text2",     "Text3",     "Text4",     "Command3",  "Command4",
    "Command5",  "Text5",    "Text6",     "Text7",     "Text8",     "Command2",  "Command6",
    "Command7",  "Command8", "Option1",   "Option2",   "Command9",  "Command10", "Command12",
    "Command13", "Option3",  "Command11", "Command14", "Command15",
};

// The client area leaves a margin of 120 twips after the outermost controls: the right edge line
// is at 8160 of 8280, and the status line ends at 4440 + 255 = 4695 of 4815. Moving either means
// changing the size here too.
constexpr FormTable kMainForm{
    .id = FormId::Form1,
    .name = "Form1",
    .caption = kProgramTitle,
    .placement = {795, 1650, 8280, 4815},
    .border = BorderStyle::FixedSingle,
    .minButton = true,
    .maxButton = false,
    .showInTaskbar = true,
    .background = kBlack,
    .font = kFormFont,
    .controls = kMainControls,
    .menu = kMainMenu,
    .tabOrder = kMainTabOrder,
    .initialFocus = "Command1",
};

// ---- Form2, About ----

constexpr ControlRow kAboutControls[] = {
    {.name = "Frame1", .kind = ControlKind::Frame, .place = {120, 120, 4575, 1335}},
    Picture("Picture1", {240, 240, 615, 615}, "Frame1"),
    Picture("Picture2", {3840, 240, 495, 615}, "Frame1"),
    Label("Label1", kProgramTitle, {120, 240, 4335, 255}, kCentred, "Frame1"),
    Label("Label2", "Written By Quellmark developers", {120, 480, 4335, 255}, kCentred, "Frame1"),
    Label("Label3", "Email:  quellmark@users.invalid", {120, 720, 4335, 255}, kCentred, "Frame1"),
    Label("Label4", "8/20/98", {120, 960, 4335, 255}, kCentred, "Frame1"),
    Button("Command1", "OK", {1680, 1680, 1455, 375}, ClickAction::CloseWindow),
};

constexpr std::string_view kAboutTabOrder[] = {"Command1"};

// Although it has a dialog's border, it leaves disablesMainWindow false, so the main window stays
// usable while it is open.
constexpr FormTable kAboutForm{
    .id = FormId::Form2,
    .name = "Form2",
    .caption = "About",
    .placement = {2550, 2520, 4830, 2175},
    .border = BorderStyle::FixedDialog,
    .minButton = false,
    .maxButton = false,
    .showInTaskbar = false,
    .font = kFormFont,
    .controls = kAboutControls,
    .tabOrder = kAboutTabOrder,
    .initialFocus = "Command1",
};

// ---- Form3, Help ----

constexpr ControlRow kHelpControls[] = {
    {.name = "List1",
     .kind = ControlKind::ListBox,
     .place = {120, 120, 6615, 3375},
     .items = HelpLines},
    Picture("Picture2", {360, 3600, 495, 615}),
    Picture("Picture1", {6120, 3600, 495, 615}),
    Button("Command1", "OK", {2760, 3720, 1455, 375}, ClickAction::CloseWindow),
};

// The button comes before the list, unlike in the rows above, which agrees with the initial focus
// on Command1.
constexpr std::string_view kHelpTabOrder[] = {"Command1", "List1"};

// The list's text is not part of the table: its row holds the function HelpLines, which supplies
// the items when the window is created.
constexpr FormTable kHelpForm{
    .id = FormId::Form3,
    .name = "Form3",
    .caption = "Help",
    .placement = {1530, 1545, 6855, 4380},
    .border = BorderStyle::FixedSingle,
    .minButton = true,
    .maxButton = false,
    .showInTaskbar = true,
    .font = kFormFont,
    .controls = kHelpControls,
    .tabOrder = kHelpTabOrder,
    .initialFocus = "Command1",
};

// ---- Form4 and Form5, the snapshot dialogs: one layout, two tables ----

constexpr ControlRow Plain(std::string_view name, std::string_view caption, TwipsRect place) {
    // The empty look means default colours, the window's own font and left alignment.
    return Label(name, caption, place, {});
}

// The name comes from a constant, while the tab orders below spell out their names, so both must
// stay the same. Slot stays 0, which marks no player's name.
constexpr ControlRow FileNameBox(std::string_view caption, int height) {
    return {.name = kFileNameBox,
            .kind = ControlKind::TextBox,
            .caption = caption,
            .place = {3480, 3000, 3135, height}};
}

// Only the width differs between the dialogs: 3165 ends at 3405 and 3135 at 3375, both short of
// the file list at 3480.
constexpr ControlRow DirectoryList(int width) {
    return {.name = "Dir1", .kind = ControlKind::DirectoryList, .place = {240, 360, width, 2280}};
}

// One row copied into both dialogs, so a change here moves or alters the drive list in each.
constexpr ControlRow kDriveList{
    .name = "Drive1", .kind = ControlKind::DriveList, .place = {240, 3000, 3135, 315}};

// A single click does the same in both dialogs and copies the selected name into the name box;
// what a double click does is the caller's choice, loading or saving. Only names that match the
// pattern are listed.
constexpr ControlRow FileList(ClickAction doubleClickAction) {
    return {.name = "File1",
            .kind = ControlKind::FileList,
            .place = {3480, 360, 3135, 2205},
            .action = ClickAction::ShowSelectedFile,
            .doubleClickAction = doubleClickAction,
            .pattern = "*.snp"};
}

// The headings share their places but not their label names: the file heading is Label2 when
// loading and Label3 when saving, so code that looks up a label must know which dialog it has.
constexpr TwipsRect kDirectoryHeading{240, 120, 2775, 255};
constexpr TwipsRect kDriveHeading{240, 2760, 2895, 255};
constexpr TwipsRect kFileHeading{3480, 120, 3135, 255};
constexpr TwipsRect kNameHeading{3480, 2760, 3135, 255};
// OK ends at 2040 + 1335 = 3375, 105 twips before Cancel.
constexpr TwipsRect kOkPlace{2040, 3480, 1335, 375};
constexpr TwipsRect kCancelPlace{3480, 3480, 1335, 375};

// OK and a double click on a file carry the same action here, so both must go on working from the
// same selection.
constexpr ControlRow kLoadControls[] = {
    Plain("Label1", "Select Directory:", kDirectoryHeading),
    DirectoryList(3165),
    Plain("Label4", "Select Drive:", kDriveHeading),
    kDriveList,
    Plain("Label2", "Select Snapshot to Load:", kFileHeading),
    FileList(ClickAction::LoadSelectedFile),
    Plain("Label3", "Selected File:", kNameHeading),
    FileNameBox("No File Selected", 315),
    Button("Command1", "OK", kOkPlace, ClickAction::LoadSelectedFile),
    Button("Command2", "Cancel", kCancelPlace, ClickAction::CloseWindow),
};

// The name box comes before the buttons here, but last in the save dialog, which also visits the
// files before the drives.
constexpr std::string_view kLoadTabOrder[] = {"Dir1",  "Drive1",   "File1",
                                              "Text1", "Command1", "Command2"};

// Unlike in the load dialog, OK and a double click differ: OK saves under the name in the box, a
// double click under the listed file's name. The box therefore starts with the extension instead
// of a hint, ready for a name to be typed.
constexpr ControlRow kSaveControls[] = {
    Plain("Label1", "Select Directory:", kDirectoryHeading),
    DirectoryList(3135),
    Plain("Label4", "Select Drive:", kDriveHeading),
    kDriveList,
    Plain("Label3", "Snapshots Available:", kFileHeading),
    FileList(ClickAction::SaveSelectedFile),
    Plain("Label2", "Double Click or Enter Filename Here:", kNameHeading),
    FileNameBox(kSnapshotExtension, 300),
    Button("Command1", "OK", kOkPlace, ClickAction::SaveEnteredFile),
    Button("Command2", "Cancel", kCancelPlace, ClickAction::CloseWindow),
};

constexpr std::string_view kSaveTabOrder[] = {"Dir1",     "File1",    "Drive1",
                                              "Command1", "Command2", "Text1"};

// Sizable, yet the controls keep their places; the main window is disabled
// while either is open, which makes them modal without waiting for them.
constexpr FormTable SnapshotDialog(FormId id, std::string_view name, std::string_view caption,
                                   TwipsRect placement, std::span<const ControlRow> controls,
                                   std::span<const std::string_view> tabOrder) {
    // The table keeps only spans of the rows and tab order, so the arrays passed in must outlive
    // it. Dir1 is fixed as the initial focus, so the rows passed in must include a control of that
    // name; both dialogs also put it first in their tab order.
    return {.id = id,
            .name = name,
            .caption = caption,
            .placement = placement,
            .border = BorderStyle::Sizable,
            .minButton = false,
            .maxButton = false,
            .showInTaskbar = true,
            .disablesMainWindow = true,
            .font = kFormFont,
            .controls = controls,
            .tabOrder = tabOrder,
            .initialFocus = "Dir1"};
}

constexpr FormTable kLoadForm =
    SnapshotDialog(FormId::Form4, "Form4", "Load Snapshot", {1545, 1710, 6825, 4005}, kLoadControls,
                   kLoadTabOrder);
// The client area is 15 twips taller than the load dialog's; the width is the same because both
// share the file column, which ends at 3480 + 3135 = 6615.
constexpr FormTable kSaveForm =
    SnapshotDialog(FormId::Form5, "Form5", "Save Snapshot", {1560, 1680, 6825, 4020}, kSaveControls,
                   kSaveTabOrder);

}  // namespace

const FormTable& MainForm() { return kMainForm; }
const FormTable& AboutForm() { return kAboutForm; }
const FormTable& HelpForm() { return kHelpForm; }
const FormTable& LoadSnapshotForm() { return kLoadForm; }
const FormTable& SaveSnapshotForm() { return kSaveForm; }

// Returns a pointer, yet never null: every path ends at one of the five tables.
const FormTable* FindFormTable(FormId form) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // FormId added without a table.
    switch (form) {
        case FormId::Form1: return &kMainForm;
        case FormId::Form2: return &kAboutForm;
        case FormId::Form3: return &kHelpForm;
        case FormId::Form4: return &kLoadForm;
        case FormId::Form5: break;
    }
    // Reached by Form5, and also by a value outside the enum, which would get the save dialog's
    // table.
    return &kSaveForm;
}

}  // namespace quellmark
