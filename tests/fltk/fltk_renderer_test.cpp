// The FLTK windows through a real form session on a private X display
// (tests/harness/private-display), driven as a user drives them: clicks and
// keys sent through XTest at the places the windows' tables give, in
// screen pixels of a 96 dpi display. The game is the fake one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/program_icon.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "ui/fltk/fltk_operation_progress.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"
// X's own headers last: their macros (None, Status) clash with GoogleTest's names.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quellmark {
namespace {

using Clock = std::chrono::steady_clock;

struct Point {
    int x;
    int y;
};

// A control's centre at 96 dpi, 15 twips to the pixel, within the client area.
Point Centre(int left, int top, int width, int height) {
    return {(2 * left + width) / 30, (2 * top + height) / 30};
}

// The window of that caption among the root's children, or 0.
::Window FindByCaption(const std::string& caption) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children,
                    &count)) {
        return 0;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(fl_display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(fl_display, children[i], &name) &&
            name) {
            if (caption == name) found = children[i];
        }
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// The FLTK renderer, keeping a hand on the windows it made, so that a test
// can ask one which control has the focus.
class KeptFormsRenderer final : public FormRenderer {
public:
    explicit KeptFormsRenderer(FltkRenderer& renderer) : renderer_(renderer) {}

    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override {
        auto form = renderer_.CreateForm(table, owner, events);
        forms[static_cast<std::size_t>(table.id)] = form.get();
        return form;
    }
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override {
        renderer_.ShowMessage(owner, prompt, title);
    }
    void Quit() override { renderer_.Quit(); }
    std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override {
        return renderer_.StartTimer(interval, std::move(tick));
    }
    std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) override {
        return renderer_.TakeInGameKeys(keys);
    }
    void ReleaseInGameKeys() override { renderer_.ReleaseInGameKeys(); }
    void DropQueuedInGameKeys() override { renderer_.DropQueuedInGameKeys(); }
    void WriteLine(std::string_view title, std::string_view text) override {
        renderer_.WriteLine(title, text);
    }
    std::string FromGameText(std::string_view gameText) const override {
        return renderer_.FromGameText(gameText);
    }

    RenderedForm* forms[5] = {};

private:
    FltkRenderer& renderer_;
};

class FltkWindowsTest : public ::testing::Test {
protected:
    static constexpr int kMenuBar = 19;  // Windows' menu bar at 96 dpi

    FltkWindowsTest() {
        listing.paths = kPosixPaths;
        listing.drives = {"/"};
        listing.driveDirectories["/"] = "/";
        listing.directories["/"] = {{"maps"}, {"oasis.snp"}, {}};
        listing.directories["/maps"] = {{}, {}, {}};
        EXPECT_TRUE(session.Start(controller));
        EXPECT_TRUE(WaitFor([&] { return FindByCaption("Quellmark V1.03b") != 0; }));
    }
    ~FltkWindowsTest() override {
        session.EndProgram();
        Pump(std::chrono::milliseconds(100));
        if (messages) std::fclose(messages);
    }

    // Handles events until `done` holds, for at most five seconds.
    bool WaitFor(const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            Fl::wait(0.02);
            if (done()) return true;
        }
        return done();
    }
    void Pump(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) Fl::wait(0.01);
    }

    // The screen point of a client-area point of the window of that caption.
    Point OnScreen(const std::string& caption, Point point, bool hasMenu) {
        const ::Window window = FindByCaption(caption);
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(fl_display, window, RootWindow(fl_display, fl_screen), 0, 0, &x, &y,
                              &child);
        return {x + point.x, y + point.y + (hasMenu ? kMenuBar : 0)};
    }
    void Click(const std::string& caption, Point point, bool hasMenu = false) {
        const Point at = OnScreen(caption, point, hasMenu);
        XTestFakeMotionEvent(fl_display, fl_screen, at.x, at.y, 0);
        XTestFakeButtonEvent(fl_display, 1, True, 0);
        XTestFakeButtonEvent(fl_display, 1, False, 0);
        XFlush(fl_display);
        Pump(std::chrono::milliseconds(150));
    }
    void Key(KeySym symbol, KeySym modifier = NoSymbol) {
        const KeyCode modifierCode = modifier ? XKeysymToKeycode(fl_display, modifier) : 0;
        const KeyCode code = XKeysymToKeycode(fl_display, symbol);
        if (modifierCode) XTestFakeKeyEvent(fl_display, modifierCode, True, 0);
        XTestFakeKeyEvent(fl_display, code, True, 0);
        XTestFakeKeyEvent(fl_display, code, False, 0);
        if (modifierCode) XTestFakeKeyEvent(fl_display, modifierCode, False, 0);
        XFlush(fl_display);
        Pump(std::chrono::milliseconds(100));
    }
    std::string Focused(FormId form) const {
        return session.IsFormOpen(form) ? kept.forms[static_cast<std::size_t>(form)]->FocusedControl()
                                        : std::string();
    }
    // Runs `then` from the event loop once a window of that caption shows,
    // for at most five seconds.
    void OnceShown(std::string caption, std::function<void()> then) {
        waitedCaption_ = std::move(caption);
        then_ = std::move(then);
        waitUntil_ = Clock::now() + std::chrono::seconds(5);
        Fl::add_timeout(0.05, Poll, this);
    }
    static void Poll(void* data) {
        auto& self = *static_cast<FltkWindowsTest*>(data);
        if (FindByCaption(self.waitedCaption_) != 0 || Clock::now() > self.waitUntil_) {
            auto then = std::move(self.then_);
            then();
            return;
        }
        Fl::repeat_timeout(0.05, Poll, data);
    }
    std::string waitedCaption_;
    std::function<void()> then_;
    Clock::time_point waitUntil_{};

    std::string MessagesLogged() {
        std::fflush(messages);
        std::rewind(messages);
        std::string text;
        for (int c; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
        return text;
    }

    std::FILE* messages = std::tmpfile();
    testing::FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    testing::FakeListing listing;
    FltkRenderer renderer{ProgramIcon(), 96, messages};
    KeptFormsRenderer kept{renderer};
    FormSession session{kept, listing, "/"};
    FltkOperationProgress progress{renderer};
    Operations operations{game, session, files, progress};
    UiController controller{operations, session};
};

TEST_F(FltkWindowsTest, TheMainWindowStandsWhereItsTableSaysAndItsButtonsAnswerThere) {
    const ::Window main = FindByCaption("Quellmark V1.03b");
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(fl_display, main, &attributes));
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(fl_display, main, attributes.root, 0, 0, &x, &y, &child);
    // 795, 1650 twips; a client area of 8280 x 4815 below the menu bar.
    EXPECT_EQ(x, 53);
    EXPECT_EQ(y, 110);
    EXPECT_EQ(attributes.width, 552);
    EXPECT_EQ(attributes.height, 321 + kMenuBar);

    // "Help" (240, 3720, 1695, 375) opens the Help window; its "OK"
    // (2760, 3720, 1455, 375) closes it.
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Help") != 0; }));
    EXPECT_TRUE(session.IsFormOpen(FormId::Form3));
    Click("Help", Centre(2760, 3720, 1455, 375));
    EXPECT_TRUE(WaitFor([&] { return !session.IsFormOpen(FormId::Form3); }));

    // "JK v1.01" (6960, 3720, 1095, 255) selects its version.
    Click("Quellmark V1.03b", Centre(6960, 3720, 1095, 255), true);
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::JkV101);

    // About has no taskbar entry: the main window owns it.
    session.OpenForm(FormId::Form2);
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("About") != 0; }));
    ::Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(fl_display, FindByCaption("About"), &owner));
    EXPECT_EQ(owner, main);
}

// Tab visits the table's order with only the selected option as a stop, and
// the arrows move the option group before any widget sees them.
TEST_F(FltkWindowsTest, TabFollowsTheTableAndTheArrowsMoveTheOptions) {
    ASSERT_TRUE(WaitFor([&] { return Focused(FormId::Form1) == "Command1"; }));
    const std::vector<std::string> expected = {
        "Text1",     "Text2",     "Text3",     "Text4",     "Command3",  "Command4",
        "Command5",  "Text5",     "Text6",     "Text7",     "Text8",     "Command2",
        "Command6",  "Command7",  "Command8",  "Option1",   "Command9",  "Command10",
        "Command12", "Command13", "Command11", "Command14", "Command15", "Command1"};
    std::vector<std::string> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Key(XK_Tab);
        visited.push_back(Focused(FormId::Form1));
    }
    EXPECT_EQ(visited, expected);
    Key(XK_Tab, XK_Shift_L);
    EXPECT_EQ(Focused(FormId::Form1), "Command15");

    // From the selected option the arrows select and focus the next one,
    // which becomes the only option Tab stops at.
    kept.forms[0]->Focus("Option1");
    Key(XK_Down);
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::JkV101);
    EXPECT_EQ(Focused(FormId::Form1), "Option2");
    Key(XK_Right);
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::Mots);
    Key(XK_Tab);
    EXPECT_EQ(Focused(FormId::Form1), "Command11");
    // An arrow moves no focus away from a button.
    Key(XK_Up);
    EXPECT_EQ(Focused(FormId::Form1), "Command11");
}

// While a snapshot dialog is open the main window takes no click and no key;
// a message box has its title, goes to standard error as one line, and
// closes by Enter.
TEST_F(FltkWindowsTest, ADialogHoldsTheMainWindowAndAMessageIsAlsoALineOnStandardError) {
    Click("Quellmark V1.03b", Centre(240, 1320, 1695, 375), true);  // "Load Snapshot"
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Load Snapshot") != 0; }));
    EXPECT_EQ(Focused(FormId::Form4), "Dir1");

    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);  // "Help"
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.IsFormOpen(FormId::Form3));

    // "OK" (2040, 3480, 1335, 375) with no file selected. The message box
    // holds the click's handling until it closes, so Enter comes from a
    // timer that its loop runs.
    bool shown = false;
    OnceShown("ERROR", [&] {
        shown = true;
        EXPECT_EQ(MessagesLogged(), "ERROR: No File Selected.\n");
        Key(XK_Return);
    });
    Click("Load Snapshot", Centre(2040, 3480, 1335, 375));
    EXPECT_TRUE(WaitFor([&] { return shown && FindByCaption("ERROR") == 0; }));
    EXPECT_TRUE(session.IsFormOpen(FormId::Form4));

    // A click on the file (3480, 360, 3135, 2205: its first line) shows its
    // name; "Cancel" (3480, 3480, 1335, 375) gives the main window back.
    Click("Load Snapshot", {3480 / 15 + 20, 360 / 15 + 8});
    EXPECT_EQ(session.ControlText(FormId::Form4, "Text1"), "oasis.snp");
    // A double-click on the directory list's second line, "maps" (the lines
    // are 240 twips high), opens it.
    const Point maps{240 / 15 + 40, 360 / 15 + 3 * 16 / 2};
    Click("Load Snapshot", maps);
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "/");
    const Point at = OnScreen("Load Snapshot", maps, false);
    XTestFakeMotionEvent(fl_display, fl_screen, at.x, at.y, 0);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(fl_display, 1, True, 0);
        XTestFakeButtonEvent(fl_display, 1, False, 0);
    }
    XFlush(fl_display);
    EXPECT_TRUE(WaitFor([&] { return session.ListedDirectory(FormId::Form4) == "/maps"; }));
    Click("Load Snapshot", Centre(3480, 3480, 1335, 375));
    ASSERT_TRUE(WaitFor([&] { return !session.IsFormOpen(FormId::Form4); }));
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);
    EXPECT_TRUE(WaitFor([&] { return session.IsFormOpen(FormId::Form3); }));
}

// A long operation keeps the windows painted, yet what the user does
// meanwhile starts nothing, then or afterwards.
TEST_F(FltkWindowsTest, InputDuringALongOperationIsDropped) {
    progress.Begin();
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);  // "Help"
    progress.Advance();
    progress.End();
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.IsFormOpen(FormId::Form3));
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);
    EXPECT_TRUE(WaitFor([&] { return session.IsFormOpen(FormId::Form3); }));
}

}  // namespace
}  // namespace quellmark
