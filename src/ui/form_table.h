// The vocabulary in which Quellmark's windows are written down as data: one
// row per control, with its place in twips, its look, and the action that a
// click on it starts. A backend realises a FormTable as a real window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/game_profile.h"

namespace quellmark {

enum class FormId {
    Form1,  // the main window
    Form2,  // About
    Form3,  // Help
    Form4,  // Load Snapshot
    Form5,  // Save Snapshot
};

// 1440 twips to the inch. A control's rectangle lies in its window's client
// area; a line runs from (left, top) to (left + width, top + height).
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
};

struct Colour {
    enum class Kind : std::uint8_t { Default, Transparent, Rgb };
    Kind kind = Kind::Default;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    constexpr bool operator==(const Colour&) const = default;
};

constexpr Colour Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {Colour::Kind::Rgb, red, green, blue};
}
inline constexpr Colour kDefaultColour{};
inline constexpr Colour kTransparent{Colour::Kind::Transparent};

struct FontStyle {
    std::string_view face{};
    double pointSize = 0;
    bool bold = false;

    constexpr bool operator==(const FontStyle&) const = default;
};

enum class Alignment : std::uint8_t { Left, Centre };

// Text and background colour, font and alignment of one control. A default
// font means the window's own.
struct Look {
    Colour text = kDefaultColour;
    Colour background = kDefaultColour;
    FontStyle font{};
    Alignment alignment = Alignment::Left;
};

enum class ControlKind : std::uint8_t {
    Label,
    TextBox,
    Button,
    OptionButton,  // one group per window: exactly one is selected
    Line,          // a straight one-pixel line in the text colour
    Frame,         // a frame without caption that holds other controls
    Picture,       // the program's 32 x 32 icon, no border
    ListBox,
    // Linked: the drive list chooses the directory list's drive, the
    // directory list's current directory is what the file list shows.
    DriveList,
    DirectoryList,
    FileList,  // the files that match its `pattern`
};

enum class ClickAction : std::uint8_t {
    None,
    SelectGameVersion,  // option buttons
    GetPlayerNames,
    RenamePlayer,  // with the row's slot
    TakeSnapshot,
    RestoreLevel,
    RestorePlayer,
    ApplyNoFadePatch,
    OpenHelp,
    OpenAbout,
    OpenLoadSnapshot,
    OpenSaveSnapshot,
    // The snapshot dialogs, with their directory list's current directory.
    ShowSelectedFile,  // the file list's selected name into the name box
    LoadSelectedFile,
    SaveSelectedFile,
    SaveEnteredFile,  // the name box's name, once it holds one
    CloseWindow,      // the window that holds the control
    EndProgram,
    ToggleGuard,      // the guard of the level, on or off
    ToggleInGameKeys, // the in-game keys taken system-wide, or left to others
};

// The items of a list box that are filled in at its window's creation.
using ListItems = std::span<const std::string_view> (*)();

struct ControlRow {
    std::string_view name{};
    ControlKind kind = ControlKind::Label;
    std::string_view caption{};  // the initial text of a text box
    TwipsRect place{};
    Look look{};
    ClickAction action = ClickAction::None;
    ClickAction doubleClickAction = ClickAction::None;  // a file list's entry
    // RenamePlayer's slot for a "Rename!" button; the player slot whose name a
    // text box shows.
    std::int16_t slot = 0;
    bool selectedAtStart = false;  // option buttons
    GameVersion version = GameVersion::JkV100;  // the game version an option button selects
    std::string_view container{};  // a Frame; `place` is then within it
    ListItems items = nullptr;
    std::string_view pattern{};  // a file list's, as MatchesPattern takes it
};

// A key that works while another program, the game, has the focus: Ctrl+Shift
// and a function key, the same in both builds. F12 is never one: Windows
// keeps it for its debugger.
struct InGameKey {
    int functionKey = 0;  // 1 to 24 for F1 to F24; 0 for none

    constexpr bool operator==(const InGameKey&) const = default;
    constexpr explicit operator bool() const { return functionKey != 0; }
};

// The key as a menu shows it beside its entry, "Ctrl+Shift+F9".
inline std::string KeyText(InGameKey key) {
    return "Ctrl+Shift+F" + std::to_string(key.functionKey);
}

struct MenuRow {
    std::string_view name{};
    std::string_view caption{};  // "&" marks the access key
    std::string_view menu{};     // the menu an entry belongs to; empty for a menu
    ClickAction action = ClickAction::None;
    InGameKey key{};             // shown right-aligned beside the entry
    bool checkable = false;      // shows a check mark while its switch is on
    bool checkedAtStart = false;
};

enum class BorderStyle : std::uint8_t { FixedSingle, FixedDialog, Sizable };

struct FormTable {
    FormId id = FormId::Form1;
    std::string_view name{};
    std::string_view caption{};
    // Left and top of the window on the screen, and the width and height of
    // its client area.
    TwipsRect placement{};
    BorderStyle border = BorderStyle::FixedSingle;
    bool minButton = false;
    bool maxButton = false;
    bool showInTaskbar = true;
    bool disablesMainWindow = false;  // while it is open
    Colour background = kDefaultColour;
    FontStyle font{};  // the window's default font
    std::span<const ControlRow> controls{};
    std::span<const MenuRow> menu{};
    std::span<const std::string_view> tabOrder{};
    std::string_view initialFocus{};

    const ControlRow* Control(std::string_view controlName) const {
        for (const ControlRow& row : controls) {
            if (row.name == controlName) return &row;
        }
        return nullptr;
    }
    // Where the control stands in the client area: a control inside a frame
    // is placed within it.
    TwipsRect ClientPlace(const ControlRow& row) const {
        TwipsRect place = row.place;
        if (const ControlRow* frame = row.container.empty() ? nullptr : Control(row.container)) {
            place.left += frame->place.left;
            place.top += frame->place.top;
        }
        return place;
    }
    const MenuRow* MenuEntry(std::string_view entryName) const {
        for (const MenuRow& row : menu) {
            if (row.name == entryName) return &row;
        }
        return nullptr;
    }
    const MenuRow* MenuEntry(InGameKey key) const {
        for (const MenuRow& row : menu) {
            if (key && row.key == key) return &row;
        }
        return nullptr;
    }
};

}  // namespace quellmark
