// Quellmark's windows as a user meets them, with no game running: the main
// window's start state, the place of every window and control, the keyboard,
// Help and About, and the two ways the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quellmark_app.h"
#include "ui/forms.h"
#include "ui/help_lines.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark {
namespace {

using driver::Window;
using e2e::ClientArea;
using e2e::ClientRectOf;
using e2e::PressKey;
using e2e::QuellmarkApp;

constexpr int kDpi = 96;  // the test session's display

std::string Text(const Window& window) { return window.Text(); }

void ExpectTablesPlaces(const FormTable& form, const Window& window) {
    SCOPED_TRACE(std::string(form.name));
    const PixelRect placement = PixelsFromTwips(form.placement, kDpi);
    EXPECT_EQ(ClientArea(window), (PixelRect{0, 0, placement.width, placement.height}));
    RECT outer;
    GetWindowRect(window.Handle(), &outer);
    EXPECT_EQ(outer.left, placement.left);
    EXPECT_EQ(outer.top, placement.top);
    for (const ControlRow& row : form.controls) {
        if (row.kind == ControlKind::Line) continue;
        TwipsRect place = row.place;
        if (const ControlRow* frame = form.Control(row.container)) {
            place.left += frame->place.left;
            place.top += frame->place.top;
        }
        const Window control = QuellmarkApp::Control(form, window, row.name);
        EXPECT_EQ(ClientRectOf(control, window), PixelsFromTwips(place, kDpi)) << row.name;
        EXPECT_TRUE(control.IsVisible()) << row.name;
    }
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

void ExpectHelpList(const Window& help) {
    const std::vector<std::string> items =
        QuellmarkApp::Control(HelpForm(), help, "List1").ListBoxItems();
    ASSERT_EQ(items.size(), 99u);
    EXPECT_EQ(items[0], " ");
    EXPECT_EQ(items[1], std::string(102, '*'));
    EXPECT_EQ(items[97], " ");
    EXPECT_EQ(items[98], " ");
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], HelpLines()[i]) << i + 1;
}

class QuellmarkWindows : public ::testing::Test {
protected:
    Window Control(std::string_view name) const { return app.Control(name); }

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
    EXPECT_EQ(app.FocusedName(MainForm(), app.MainWindow()), "Command1");
    EXPECT_EQ(GetForegroundWindow(), app.MainWindow().Handle());
}

TEST_F(QuellmarkWindows, EveryWindowAndControlStandsWhereItsTableSaysAt96Dpi) {
    // Twips at 15 to the pixel: the client area is 8280 x 4815 twips.
    EXPECT_EQ(ClientArea(app.MainWindow()), (PixelRect{0, 0, 552, 321}));
    EXPECT_EQ(ClientRectOf(Control("Command1"), app.MainWindow()), (PixelRect{232, 240, 217, 35}));
    EXPECT_EQ(ClientRectOf(Control("Label15"), app.MainWindow()), (PixelRect{384, 296, 161, 17}));
    ExpectTablesPlaces(MainForm(), app.MainWindow());

    app.ClickAndWait("Command15");
    ExpectTablesPlaces(HelpForm(), app.WaitForForm(HelpForm()));
    app.ChooseMenu("mnuAbout2");
    ExpectTablesPlaces(AboutForm(), app.WaitForForm(AboutForm()));
}

TEST_F(QuellmarkWindows, TabVisitsTheControlsInOrderAndOnlyTheSelectedOption) {
    const std::vector<std::string> order = {
        "Command1",  "Text1",     "Text2",     "Text3",     "Text4",     "Command3",
        "Command4",  "Command5",  "Text5",     "Text6",     "Text7",     "Text8",
        "Command2",  "Command6",  "Command7",  "Command8",  "Option1",   "Command9",
        "Command10", "Command12", "Command13", "Command11", "Command14", "Command15",
    };
    auto focused = [&] { return app.FocusedName(MainForm(), app.MainWindow()); };
    auto waitForFocus = [&](const std::string& name) {
        driver::WaitUntil([&] { return focused() == name; }, "the focus on " + name,
                          driver::Milliseconds(3000), [&] { return "it is on " + focused(); });
    };
    waitForFocus("Command1");
    for (std::size_t i = 1; i <= order.size(); ++i) {
        PressKey(VK_TAB);
        waitForFocus(order[i % order.size()]);
    }
    PressKey(VK_TAB, true);
    waitForFocus("Command15");

    // With MOTS selected, Tab reaches the options at Option3's place instead;
    // tabbing past an option never selects it. A click gives the focus.
    app.ClickAndWait("Option3");
    waitForFocus("Option3");
    std::vector<std::string> motsOrder = order;
    motsOrder.erase(std::find(motsOrder.begin(), motsOrder.end(), "Option1"));
    motsOrder.insert(std::find(motsOrder.begin(), motsOrder.end(), "Command11"), "Option3");
    const std::size_t start = static_cast<std::size_t>(
        std::find(motsOrder.begin(), motsOrder.end(), "Option3") - motsOrder.begin());
    for (std::size_t i = 1; i <= motsOrder.size(); ++i) {
        PressKey(VK_TAB);
        waitForFocus(motsOrder[(start + i) % motsOrder.size()]);
    }
    EXPECT_TRUE(Control("Option3").IsChecked());
    EXPECT_FALSE(Control("Option1").IsChecked());
    EXPECT_FALSE(Control("Option2").IsChecked());
}

TEST_F(QuellmarkWindows, ArrowKeysMoveTheSelectionAmongTheOptions) {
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
                       app.FocusedName(MainForm(), app.MainWindow()) == press.selected;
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
    // Enter in a name box presses nothing: no window opens.
    PressKey(VK_TAB);
    driver::WaitUntil([&] { return app.FocusedName(MainForm(), app.MainWindow()) == "Text1"; },
                      "the focus on Text1", driver::Milliseconds(3000));
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB, true);
    driver::WaitUntil([&] { return app.FocusedName(MainForm(), app.MainWindow()) == "Command1"; },
                      "the focus back on Command1", driver::Milliseconds(3000));
    EXPECT_EQ(app.CountForms(HelpForm()), 0u);
    EXPECT_EQ(Text(Control("Text1")), "Player 1");

    // Shift+Tab from "Get Player Names" reaches "Help", the last in the order.
    PressKey(VK_TAB, true);
    driver::WaitUntil([&] { return app.FocusedName(MainForm(), app.MainWindow()) == "Command15"; },
                      "the focus on Command15", driver::Milliseconds(3000));
    PressKey(VK_RETURN);
    const Window help = app.WaitForForm(HelpForm());
    driver::WaitUntil([&] { return app.FocusedName(HelpForm(), help) == "Command1"; },
                      "the focus on Help's OK", driver::Milliseconds(3000));
    PressKey(VK_RETURN);
    help.WaitUntilGone();

    app.ChooseMenu("mnuAbout2");
    const Window about = app.WaitForForm(AboutForm());
    driver::WaitUntil([&] { return app.FocusedName(AboutForm(), about) == "Command1"; },
                      "the focus on About's OK", driver::Milliseconds(3000));
    PressKey(VK_ESCAPE);  // does nothing
    EXPECT_TRUE(about.Exists());
    PressKey(VK_RETURN);
    about.WaitUntilGone();
    EXPECT_TRUE(app.Process().IsRunning());
}

TEST_F(QuellmarkWindows, HelpHoldsTheNinetyNineLinesAfterEveryOpening) {
    app.ClickAndWait("Command15");
    const Window help = app.WaitForForm(HelpForm());
    ExpectHelpList(help);

    // Asked for again while open: brought to the front, not made anew.
    SetForegroundWindow(app.MainWindow().Handle());
    app.ClickAndWait("Command15");
    app.ChooseMenu("mnuHelp");
    EXPECT_EQ(app.CountForms(HelpForm()), 1u);
    EXPECT_EQ(app.WaitForForm(HelpForm()).Handle(), help.Handle());
    EXPECT_EQ(GetForegroundWindow(), help.Handle());
    ExpectHelpList(help);

    // Scrolled down, closed with OK and opened again: a new list from line 1.
    const Window list = QuellmarkApp::Control(HelpForm(), help, "List1");
    Send(list, LB_SETTOPINDEX, 50);
    e2e::ClickAndWait(QuellmarkApp::Control(HelpForm(), help, "Command1"));
    help.WaitUntilGone();
    app.ChooseMenu("mnuHelp");
    const Window reopened = app.WaitForForm(HelpForm());
    ExpectHelpList(reopened);
    EXPECT_EQ(Send(QuellmarkApp::Control(HelpForm(), reopened, "List1"), LB_GETTOPINDEX), 0);
}

TEST_F(QuellmarkWindows, AboutShowsItsLinesOnceAndStaysOffTheTaskbarWhileHelpIsOnIt) {
    app.ChooseMenu("mnuAbout2");
    app.ChooseMenu("mnuAbout2");
    const Window about = app.WaitForForm(AboutForm());
    EXPECT_EQ(app.CountForms(AboutForm()), 1u);
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label1")), "Quellmark V1.03b");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label2")),
              "Written By Quellmark developers");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label3")).substr(0, 8), "Email:  ");
    EXPECT_EQ(Text(QuellmarkApp::Control(AboutForm(), about, "Label4")), "8/20/98");

    app.ChooseMenu("mnuHelp");
    const Window help = app.WaitForForm(HelpForm());
    EXPECT_FALSE(e2e::HasTaskbarEntry(about));
    EXPECT_TRUE(e2e::HasTaskbarEntry(help));
    EXPECT_TRUE(e2e::HasTaskbarEntry(app.MainWindow()));
}

TEST_F(QuellmarkWindows, ClosingTheMainWindowClosesHelpAndAboutAndEndsTheProgram) {
    app.ClickAndWait("Command15");
    app.ChooseMenu("mnuAbout2");
    const Window help = app.WaitForForm(HelpForm());
    const Window about = app.WaitForForm(AboutForm());
    app.MainWindow().Close();
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
    EXPECT_FALSE(help.Exists());
    EXPECT_FALSE(about.Exists());
}

TEST_F(QuellmarkWindows, ExitEndsTheProgramAtOnce) {
    app.ChooseMenu("mnuHelp");
    app.WaitForForm(HelpForm());
    app.MainWindow().PostCommand(MenuIdOf(MainForm(), "mnuExit"));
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
