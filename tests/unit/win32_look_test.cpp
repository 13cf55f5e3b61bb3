// The faces Quellmark's windows are drawn in, under the Wine session the
// Windows tests run in: the classic dialog face and the caption buttons'
// symbols must be installed, labels must hold their captions, and bold text
// must come out bold at every size and dpi the windows use. And what another
// process cannot read of the windows under Wine, read here from windows made
// in this process: the menu bar's captions and each control's face.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "ignored_events.h"
#include "seen_windows.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/win32_resources.h"

namespace quellmark {
namespace {

struct FaceTypes {
    bool raster = false;
    bool scalable = false;
};

int CALLBACK NoteType(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM context) {
    auto& types = *reinterpret_cast<FaceTypes*>(context);
    ((type & RASTER_FONTTYPE) ? types.raster : types.scalable) = true;
    return 1;
}

FaceTypes Installed(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
    FaceTypes types;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, NoteType, reinterpret_cast<LPARAM>(&types), 0);
    ReleaseDC(nullptr, screen);
    return types;
}

// A memory bitmap of white pixels to draw black text into.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }

    // The face GDI chose for `font`, and its weight.
    std::string Describe(HFONT font) {
        const HGDIOBJ old = SelectObject(dc_, font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc_, LF_FACESIZE, face);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        SelectObject(dc_, old);
        return std::string(face, face + wcslen(face)) + " " + std::to_string(metrics.tmHeight) +
               " px, weight " + std::to_string(metrics.tmWeight);
    }

    // Draws `text` in `font` and sums how much it darkened each pixel, so
    // that the grey edges of smoothed text count by their share.
    int Ink(HFONT font, const std::wstring& text) {
        RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const HGDIOBJ oldFont = SelectObject(dc_, font);
        SetTextColor(dc_, RGB(0, 0, 0));
        SetBkMode(dc_, TRANSPARENT);
        TextOutW(dc_, 2, 2, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc_, oldFont);
        GdiFlush();
        int ink = 0;
        const auto* pixels = static_cast<const std::uint32_t*>(bits_);
        for (int i = 0; i < width_ * height_; ++i) {
            ink += 0xFF - static_cast<int>(pixels[i] & 0xFF);  // the blue channel
        }
        return ink;
    }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    void* bits_ = nullptr;
};

// Without Debian's Wine fonts in the prefix, a substitute face clips labels and
// the caption buttons show letters instead of their symbols.
TEST(Win32Look, TheClassicFacesAreInstalled) {
    EXPECT_TRUE(Installed(L"MS Sans Serif").raster) << "the classic dialog face is missing";
    EXPECT_TRUE(Installed(L"Marlett").scalable) << "the caption buttons' symbols are missing";
    EXPECT_TRUE(Installed(L"Liberation Sans").scalable)
        << "no scalable face with a bold for the other sizes and dpi";
}

// Asked for as any program asks GDI for it, the classic face holds the
// captions of the tightest labels and buttons of the main window at 96 dpi:
// width in twips / 15, less a button's frame.
TEST(Win32Look, TheTightestCaptionsFitTheirControlsAt96Dpi) {
    const struct {
        const wchar_t* caption;
        int height;  // character height in pixels: 8.25 pt is 11
        bool bold;
        int width;  // pixels
    } cases[] = {
        {L"Loaded Snapshot:", 11, true, 1575 / 15},
        {L"Level Running:", 11, true, 1335 / 15},
        {L"  ANTI-HACK", 11, true, 1215 / 15},
        {L"No Fade or Delete", 11, false, 1695 / 15 - 8},
        {L"Restore Player", 11, false, 1695 / 15 - 8},
        {L"JK v1.00", 11, true, 1095 / 15 - 16},  // beside the option's circle
    };
    Canvas canvas(8, 8);
    for (const auto& c : cases) {
        LOGFONTW request{};
        request.lfHeight = -c.height;
        request.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
        request.lfCharSet = DEFAULT_CHARSET;
        wcscpy(request.lfFaceName, L"MS Sans Serif");
        HFONT font = CreateFontIndirectW(&request);
        const HGDIOBJ old = SelectObject(canvas.Dc(), font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(canvas.Dc(), LF_FACESIZE, face);
        SIZE extent{};
        GetTextExtentPoint32W(canvas.Dc(), c.caption, static_cast<int>(wcslen(c.caption)), &extent);
        SelectObject(canvas.Dc(), old);
        DeleteObject(font);
        EXPECT_STREQ(face, L"MS Sans Serif");
        EXPECT_LE(extent.cx, c.width) << "clipped: " << std::string(c.caption, c.caption + wcslen(c.caption));
    }
}

// Bold is drawn bold, whatever face Quellmark picks for a size: a bitmap face
// draws only its own sizes and comes out regular at any other.
TEST(Win32Look, BoldTextIsBoldAtEverySizeAndDpiTheWindowsUse) {
    for (const int dpi : {96, 120, 144}) {
        Win32Resources resources(GetModuleHandleW(nullptr), 0, dpi);
        for (const FontStyle& bold : {kBold825, kBold135}) {
            SCOPED_TRACE("dpi " + std::to_string(dpi) + ", " + std::to_string(bold.pointSize) + " pt");
            const FontStyle regular{bold.face, bold.pointSize, false};
            Canvas canvas(400, 60);
            const int boldInk = canvas.Ink(resources.Font(bold), L"Get Player Names");
            const int regularInk = canvas.Ink(resources.Font(regular), L"Get Player Names");
            EXPECT_GT(regularInk, 0);
            EXPECT_GT(boldInk, regularInk + regularInk / 10)
                << "bold " << boldInk << " (" << canvas.Describe(resources.Font(bold))
                << "), regular " << regularInk << " (" << canvas.Describe(resources.Font(regular))
                << ")";
        }
    }
}


// The windows of these tests take no input from anyone.
using NoEvents = testing::IgnoredEvents;

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

// The caption of a menu's item, as the menu holds it; "" if it has none.
std::string MenuCaption(HMENU menu, int position) {
    wchar_t caption[64] = {};
    const UINT item = static_cast<UINT>(position);
    if (GetMenuStringW(menu, item, caption, 64, MF_BYPOSITION) <= 0) return {};
    return Narrow(caption);
}

// The menu bar of the main window, read as GetMenuString reads any window's
// menus (from another process Wine gives none): its menus and their entries
// with the access keys marked, each entry's key after a tab, where a menu
// shows it right-aligned, and the check marks at start. That an entry can be
// checked shows only once it is: the session's tests turn the switches.
TEST(Win32Windows, TheMainWindowsMenusAreFileAboutAndInGameWithTheirKeysAndChecks) {
    Win32Resources resources(GetModuleHandleW(nullptr), 0, 96);
    NoEvents events;
    Win32Form main(MainForm(), resources, nullptr, events);
    ASSERT_TRUE(main.IsOpen());
    const HMENU bar = GetMenu(main.Window());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(std::size(seen::kMainMenu)));
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        const seen::ExpectedMenu& expected = seen::kMainMenu[i];
        EXPECT_EQ(MenuCaption(bar, i), expected.caption);
        const HMENU entries = GetSubMenu(bar, i);
        ASSERT_NE(entries, nullptr) << expected.caption;
        std::vector<std::string> captions;
        std::vector<bool> checks;
        for (int j = 0; j < GetMenuItemCount(entries); ++j) {
            captions.push_back(MenuCaption(entries, j));
            checks.push_back((GetMenuState(entries, static_cast<UINT>(j), MF_BYPOSITION) &
                              MF_CHECKED) != 0);
        }
        std::vector<std::string> wantedCaptions;
        std::vector<bool> wantedChecks;
        for (const seen::ExpectedMenuEntry& entry : expected.entries) {
            wantedCaptions.push_back(std::string(entry.caption) +
                                     (entry.keyText.empty() ? "" : "\t") +
                                     std::string(entry.keyText));
            wantedChecks.push_back(entry.checkedAtStart);
        }
        EXPECT_EQ(captions, wantedCaptions) << expected.caption;
        EXPECT_EQ(checks, wantedChecks) << expected.caption;
    }

    // A check mark set comes and goes with its switch.
    const HMENU inGame = GetSubMenu(bar, 2);
    main.SetMenuChecked("mnuGuard", true);
    main.SetMenuChecked("mnuInGameKeys", false);
    EXPECT_TRUE(GetMenuState(inGame, 3, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(inGame, 4, MF_BYPOSITION) & MF_CHECKED);
}

// The status line's tool tip: one tool per label, over the label's own
// rectangle, which shows the text last given.
TEST(Win32Windows, TheStatusLabelsShowTheirToolTipOverTheirOwnRectangles) {
    Win32Resources resources(GetModuleHandleW(nullptr), 0, 96);
    NoEvents events;
    Win32Form main(MainForm(), resources, nullptr, events);
    ASSERT_TRUE(main.IsOpen());
    EXPECT_EQ(main.ToolTips(), nullptr);
    main.SetToolTip("Label14", "Guard: on for canyon_oasis.jkl");
    main.SetToolTip("Label14", "SUCCESS: Level Has Been Restored!");
    main.SetToolTip("Label15", "SUCCESS: Level Has Been Restored!");
    const HWND tips = main.ToolTips();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    for (const char* label : {"Label14", "Label15"}) {
        SCOPED_TRACE(label);
        wchar_t text[128] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = main.Window();
        tool.uId = static_cast<UINT_PTR>(ControlIdOf(MainForm(), label));
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(Narrow(text), "SUCCESS: Level Has Been Restored!");
        ASSERT_TRUE(SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
        const seen::ExpectedControl* row = seen::Row(seen::kMainWindow, label);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(tool.rect.left, row->place.left / 15);
        EXPECT_EQ(tool.rect.top, row->place.top / 15);
        EXPECT_EQ(tool.rect.right, (row->place.left + row->place.width) / 15);
        EXPECT_EQ(tool.rect.bottom, (row->place.top + row->place.height) / 15);
    }
}

// Every control that shows text is given the face its row names: bold only
// where it says so, at its size (a character height of points * 96 / 72
// pixels), and drawn bold, by its ink, as the classic face at that size is
// not everywhere.
TEST(Win32Windows, EachControlsFaceIsBoldExactlyWhereItsRowSays) {
    Win32Resources resources(GetModuleHandleW(nullptr), 0, 96);
    NoEvents events;
    const struct {
        const FormTable& table;
        const seen::ExpectedForm& seen;
    } forms[] = {{MainForm(), seen::kMainWindow},  {AboutForm(), seen::kAboutWindow},
                 {HelpForm(), seen::kHelpWindow},  {LoadSnapshotForm(), seen::kLoadDialog},
                 {SaveSnapshotForm(), seen::kSaveDialog}};
    Canvas canvas(600, 60);
    for (const auto& form : forms) {
        Win32Form window(form.table, resources, nullptr, events);
        ASSERT_TRUE(window.IsOpen());
        for (const seen::ExpectedControl& row : form.seen.controls) {
            if (row.type == seen::Picture || row.type == seen::Frame) continue;
            SCOPED_TRACE(std::string(form.seen.name) + "." + std::string(row.name));
            const HWND control = GetDlgItem(window.Window(), ControlIdOf(form.table, row.name));
            ASSERT_NE(control, nullptr);
            const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            ASSERT_NE(font, nullptr);
            LOGFONTW chosen{};
            ASSERT_NE(GetObjectW(font, sizeof chosen, &chosen), 0);
            EXPECT_EQ(chosen.lfWeight >= FW_BOLD, row.face.bold) << "weight " << chosen.lfWeight;
            if (!row.face.bold) continue;
            EXPECT_EQ(-chosen.lfHeight, std::lround(row.face.points * 96 / 72));
            const std::wstring text(row.caption.begin(), row.caption.end());
            const FontStyle regular{kFormFont.face, row.face.points, false};
            const int boldInk = canvas.Ink(font, text);
            const int regularInk = canvas.Ink(resources.Font(regular), text);
            EXPECT_GT(boldInk, regularInk + regularInk / 10)
                << "bold " << canvas.Describe(font) << ", regular "
                << canvas.Describe(resources.Font(regular));
        }
    }
}

}  // namespace
}  // namespace quellmark
