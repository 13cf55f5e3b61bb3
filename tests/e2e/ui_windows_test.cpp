// Quellmark's windows as a user meets them, with no game running: the main
// window's start state, the place of every window and control, the keyboard,
// Help and About, and the two ways the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "quellmark_app.h"
#include "seen_form.h"
#include "seen_help_lines.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark {
namespace {

using driver::Window;
using e2e::ClientArea;
using e2e::ClientRectOf;
using e2e::ControlType;
using e2e::ExpectedControl;
using e2e::ExpectedForm;
using e2e::PressKey;
using e2e::QuellmarkApp;
using e2e::SeenControls;

// What a user sees of the three windows: seen_windows.h. The lines of the
// main window's panels are painted on the window, not controls of their own;
// they are looked at on the screen.
using enum ControlType;
using seen::ExpectedLine;
using seen::kAboutWindow;
using seen::kHelpWindow;
using seen::kMainLines;
using seen::kMainWindow;

std::string Text(const Window& window) { return window.Text(); }

// The screen's device context, released with the object.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// Where the lines do not show on the screen as a user sees them: white at a
// quarter, half and three quarters of the way, and the black background two
// pixels to either side. Empty when all do.
std::string LinesNotSeen(const Window& window) {
    const ScreenDc screen;
    std::string problems;
    auto expect = [&](const ExpectedLine& line, POINT at, COLORREF colour) {
        POINT onScreen = at;
        ClientToScreen(window.Handle(), &onScreen);
        const COLORREF seen = GetPixel(screen.Get(), onScreen.x, onScreen.y);
        if (seen == colour) return;
        char text[96];
        std::snprintf(text, sizeof text, "%s at (%ld, %ld) shows 0x%06lX; ",
                      std::string(line.name).c_str(), static_cast<long>(at.x),
                      static_cast<long>(at.y), static_cast<unsigned long>(seen));
        problems += text;
    };
    for (const ExpectedLine& line : kMainLines) {
        const bool vertical = line.fromX == line.toX;
        for (const int quarter : {1, 2, 3}) {
            const int x = line.fromX + (line.toX - line.fromX) * quarter / 4;
            const int y = line.fromY + (line.toY - line.fromY) * quarter / 4;
            const POINT at{x / e2e::kTwipsPerPixel, y / e2e::kTwipsPerPixel};
            expect(line, at, RGB(255, 255, 255));
            for (const int side : {-2, 2}) {
                expect(line, vertical ? POINT{at.x + side, at.y} : POINT{at.x, at.y + side},
                       RGB(0, 0, 0));
            }
        }
    }
    return problems;
}

LRESULT Send(const Window& window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window.Handle(), message, wParam, lParam, SMTO_ABORTIFHUNG, 2000,
                             &result)) {
        throw driver::DriverError("no answer to message " + std::to_string(message) + " from " +
                                  window.ClassName() + " \"" + window.Text() + "\", error " +
                                  std::to_string(GetLastError()));
    }
    return static_cast<LRESULT>(result);
}

// The 99 lines, whole and in order.
void ExpectHelpList(const Window& help) {
    const std::vector<std::string> items =
        SeenControls::Match(kHelpWindow, help).Control("List1").ListBoxItems();
    const std::vector<std::string> expected = seen::HelpLines();
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], expected[i]) << "line " << i + 1;
    }
}

// Tests of behaviour find a control by its row name (through the ids the
// backend gives the program's rows); tests of what a user sees find it by its
// kind, caption and place in the window (SeenControls), so that the
// program's table cannot vouch for itself.
class QuellmarkWindows : public ::testing::Test {
protected:
    Window Control(std::string_view name) const { return app.Control(name); }
    SeenControls Main() const { return SeenControls::Match(kMainWindow, app.MainWindow()); }
    Window OpenHelp() const {
        app.ClickAndWait("Command15");
        return e2e::FindForm(app, kHelpWindow);
    }
    Window OpenAbout() const {
        app.ChooseMenu("mnuAbout2");
        return e2e::FindForm(app, kAboutWindow);
    }

    QuellmarkApp app = QuellmarkApp::Start();
};

TEST_F(QuellmarkWindows, StartsWithJk100SelectedNamesPlayer1To8AndNoneInTheStatusLine) {
    EXPECT_EQ(Text(app.MainWindow()), "Quellmark V1.03b");
    EXPECT_TRUE(Control("Option1").IsChecked());
    EXPECT_FALSE(Control("Option2").IsChecked());
    EXPECT_FALSE(Control("Option3").IsChecked());
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_EQ(Text(Control("Text" + std::to_string(slot))), "Player " + std::to_string(slot));
    }
    EXPECT_EQ(Text(Control("Label14")), "None");
    EXPECT_EQ(Text(Control("Label15")), "None");
    EXPECT_EQ(Text(Control("Label5")), "Fixed");
    EXPECT_EQ(Text(Control("Command3")), "Rename!");
    EXPECT_EQ(e2e::FocusedName(app, Main()), "Command1");
    EXPECT_EQ(GetForegroundWindow(), app.MainWindow().Handle());
}

TEST_F(QuellmarkWindows, EveryWindowAndControlStandsWhereItBelongsAt96Dpi) {
    const SeenControls main = Main();
    EXPECT_EQ(e2e::FindForm(app, kMainWindow).Handle(), app.MainWindow().Handle());
    // Twips at 15 to the pixel: the client area is 8280 x 4815 twips.
    EXPECT_EQ(ClientArea(app.MainWindow()), (PixelRect{0, 0, 552, 321}));
    EXPECT_EQ(ClientRectOf(main.Control("Command1"), app.MainWindow()),
              (PixelRect{232, 240, 217, 35}));
    EXPECT_EQ(ClientRectOf(main.Control("Label15"), app.MainWindow()),
              (PixelRect{384, 296, 161, 17}));
    e2e::ExpectWindow(kMainWindow, app.MainWindow());
    e2e::ExpectControlPlaces(kMainWindow, main, app.MainWindow());
    EXPECT_EQ(main.CaptionsFromTopToBottom(OptionButton),
              (std::vector<std::string>{"JK v1.00", "JK v1.01", "MOTS"}));
    // Painted, so looked at on the screen while nothing lies over the window.
    std::string lines;
    try {
        driver::WaitUntil([&] { return (lines = LinesNotSeen(app.MainWindow())).empty(); },
                          "the panels' lines", driver::Milliseconds(3000));
    } catch (const driver::DriverError&) {
        ADD_FAILURE() << lines;
    }

    const Window help = OpenHelp();
    e2e::ExpectWindow(kHelpWindow, help);
    e2e::ExpectControlPlaces(kHelpWindow, SeenControls::Match(kHelpWindow, help), help);
    const Window about = OpenAbout();
    e2e::ExpectWindow(kAboutWindow, about);
    e2e::ExpectControlPlaces(kAboutWindow, SeenControls::Match(kAboutWindow, about), about);
}

TEST_F(QuellmarkWindows, TabVisitsTheControlsInOrderAndOnlyTheSelectedOption) {
    const SeenControls main = Main();
    e2e::WaitForFocus(app, main, kMainWindow.tabOrder.front());
    e2e::ExpectTabRound(app, main, e2e::TabStops(kMainWindow, "Option1"));
    e2e::ExpectTabRound(app, main, e2e::TabStops(kMainWindow, "Option1"), true);

    // With another version selected, Tab reaches the options at that
    // option's place instead; tabbing past an option never selects it. A
    // click gives the focus.
    for (const char* option : {"Option2", "Option3"}) {
        SCOPED_TRACE(option);
        e2e::ClickAndWait(main.Control(option));
        e2e::WaitForFocus(app, main, option);
        e2e::ExpectTabRound(app, main, e2e::TabStops(kMainWindow, option));
        for (const char* other : {"Option1", "Option2", "Option3"}) {
            EXPECT_EQ(main.Control(other).IsChecked(), std::string_view(other) == option) << other;
        }
    }
}

TEST_F(QuellmarkWindows, HelpAndAboutTabAmongTheirOwnControlsFromOk) {
    for (const ExpectedForm* form : {&kHelpWindow, &kAboutWindow}) {
        SCOPED_TRACE(std::string(form->name));
        const Window window = form == &kHelpWindow ? OpenHelp() : OpenAbout();
        const SeenControls seen = SeenControls::Match(*form, window);
        e2e::WaitForFocus(app, seen, form->tabOrder.front());
        e2e::ExpectTabRound(app, seen, e2e::TabStops(*form));
        e2e::ExpectTabRound(app, seen, e2e::TabStops(*form), true);
        e2e::ClickAndWait(seen.Control("Command1"));
        window.WaitUntilGone();
    }
}

TEST_F(QuellmarkWindows, ArrowKeysMoveTheSelectionAmongTheOptions) {
    const SeenControls main = Main();
    app.ClickAndWait("Option1");
    const struct {
        WORD key;
        const char* selected;
    } presses[] = {{VK_DOWN, "Option2"}, {VK_DOWN, "Option3"}, {VK_DOWN, "Option1"},
                   {VK_UP, "Option3"},   {VK_LEFT, "Option2"}, {VK_RIGHT, "Option3"}};
    for (const auto& press : presses) {
        PressKey(press.key);
        driver::WaitUntil(
            [&] {
                return Control(press.selected).IsChecked() &&
                       e2e::FocusedName(app, main) == press.selected;
            },
            std::string(press.selected) + " selected and focused", driver::Milliseconds(3000));
        int checked = 0;
        for (const char* option : {"Option1", "Option2", "Option3"}) {
            checked += Control(option).IsChecked() ? 1 : 0;
        }
        EXPECT_EQ(checked, 1);
    }
}

TEST_F(QuellmarkWindows, EnterPressesTheFocusedButtonOnlyAndClosesHelpAndAbout) {
    const SeenControls main = Main();
    // Enter in a name box presses nothing: no window opens.
    PressKey(VK_TAB);
    driver::WaitUntil([&] { return e2e::FocusedName(app, main) == "Text1"; },
                      "the focus on Text1", driver::Milliseconds(3000));
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB, true);
    driver::WaitUntil([&] { return e2e::FocusedName(app, main) == "Command1"; },
                      "the focus back on Command1", driver::Milliseconds(3000));
    EXPECT_EQ(app.CountForms(kHelpWindow.caption), 0u);
    EXPECT_EQ(Text(Control("Text1")), "Player 1");

    // Shift+Tab from "Get Player Names" reaches "Help", the last in the order.
    PressKey(VK_TAB, true);
    driver::WaitUntil([&] { return e2e::FocusedName(app, main) == "Command15"; },
                      "the focus on Command15", driver::Milliseconds(3000));
    PressKey(VK_RETURN);
    const Window help = e2e::FindForm(app, kHelpWindow);
    e2e::WaitForFocus(app, SeenControls::Match(kHelpWindow, help), "Command1");
    PressKey(VK_RETURN);
    help.WaitUntilGone();

    const Window about = OpenAbout();
    e2e::WaitForFocus(app, SeenControls::Match(kAboutWindow, about), "Command1");
    PressKey(VK_ESCAPE);  // does nothing
    EXPECT_TRUE(about.Exists());
    PressKey(VK_RETURN);
    about.WaitUntilGone();
    EXPECT_TRUE(app.Process().IsRunning());
}

TEST_F(QuellmarkWindows, HelpHoldsTheNinetyNineLinesAfterEveryOpening) {
    app.ClickAndWait("Command15");
    const Window help = e2e::FindForm(app, kHelpWindow);
    ExpectHelpList(help);

    // Asked for again while open: brought to the front, not made anew.
    SetForegroundWindow(app.MainWindow().Handle());
    app.ClickAndWait("Command15");
    app.ChooseMenu("mnuHelp");
    EXPECT_EQ(app.CountForms(kHelpWindow.caption), 1u);
    EXPECT_EQ(e2e::FindForm(app, kHelpWindow).Handle(), help.Handle());
    EXPECT_EQ(GetForegroundWindow(), help.Handle());
    ExpectHelpList(help);

    // Scrolled down, closed with OK and opened again: a new list from line 1.
    const Window list = QuellmarkApp::Control(HelpForm(), help, "List1");
    Send(list, LB_SETTOPINDEX, 50);
    e2e::ClickAndWait(QuellmarkApp::Control(HelpForm(), help, "Command1"));
    help.WaitUntilGone();
    app.ChooseMenu("mnuHelp");
    const Window reopened = e2e::FindForm(app, kHelpWindow);
    ExpectHelpList(reopened);
    EXPECT_EQ(Send(QuellmarkApp::Control(HelpForm(), reopened, "List1"), LB_GETTOPINDEX), 0);
}

TEST_F(QuellmarkWindows, AboutShowsItsLinesOnceAndStaysOffTheTaskbarWhileHelpIsOnIt) {
    app.ChooseMenu("mnuAbout2");
    app.ChooseMenu("mnuAbout2");
    const Window about = e2e::FindForm(app, kAboutWindow);
    EXPECT_EQ(app.CountForms(kAboutWindow.caption), 1u);
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label1")), "Quellmark V1.03b");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label2")),
              "Written By Quellmark developers");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label3")).substr(0, 8), "Email:  ");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label4")), "8/20/98");

    app.ChooseMenu("mnuHelp");
    const Window help = e2e::FindForm(app, kHelpWindow);
    EXPECT_FALSE(e2e::HasTaskbarEntry(about));
    EXPECT_TRUE(e2e::HasTaskbarEntry(help));
    EXPECT_TRUE(e2e::HasTaskbarEntry(app.MainWindow()));
}

TEST_F(QuellmarkWindows, ClosingTheMainWindowClosesHelpAndAboutAndEndsTheProgram) {
    app.ClickAndWait("Command15");
    app.ChooseMenu("mnuAbout2");
    const Window help = e2e::FindForm(app, kHelpWindow);
    const Window about = e2e::FindForm(app, kAboutWindow);
    app.MainWindow().Close();
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
    EXPECT_FALSE(help.Exists());
    EXPECT_FALSE(about.Exists());
}

TEST_F(QuellmarkWindows, ExitEndsTheProgramAtOnce) {
    app.ChooseMenu("mnuHelp");
    e2e::FindForm(app, kHelpWindow);
    app.MainWindow().PostCommand(MenuIdOf(MainForm(), "mnuExit"));
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
}

// The File menu by its access key, then "E&xit" by its own: the menus'
// captions, which another process cannot read under Wine, as a user meets
// them.
TEST_F(QuellmarkWindows, AltFThenXEndsTheProgram) {
    e2e::WaitForFocus(app, Main(), "Command1");
    e2e::PressWithAlt('F');
    driver::WaitUntil(
        [&] {
            for (const Window& window : driver::TopLevelWindows(app.Process().Id())) {
                if (window.ClassName() == "#32768" && window.IsVisible()) return true;
            }
            return false;
        },
        "the File menu open", driver::Milliseconds(3000));
    PressKey('X');
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
}

// The windows' icons cannot be read from another process under Wine; the
// executable's can.
TEST(QuellmarkProgram, CarriesItsIconAndVersionResource) {
    const std::wstring path =
        driver::Utf8ToWide(driver::ToWindowsPath(driver::ProgramPath("quellmark")));
    const HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (const int size : {16, 32, 48}) {
        const HICON icon =
            static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(program);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    for (const wchar_t* name : {L"ProductName", L"FileDescription"}) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), &value, &length));
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"Quellmark V1.03b");
    }
}

}  // namespace
}  // namespace quellmark
