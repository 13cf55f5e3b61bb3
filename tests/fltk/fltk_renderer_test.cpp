// The FLTK windows through a real form session on a private X display
// (tests/harness/private-display), driven as a user drives them: clicks and
// keys sent through XTest at the places the windows' tables give, in
// screen pixels of a 96 dpi display. The game is the fake one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_icon.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "kept_forms_renderer.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "ui/fltk/fltk_form.h"
#include "ui/fltk/fltk_operation_progress.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"
// X's own headers last: their macros (None, Status) clash with GoogleTest's names.
#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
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

    // The screen's pixels (0xRRGGBB) of a rectangle of the window of that
    // caption, in its client coordinates, as the user sees them.
    std::vector<unsigned long> Seen(const std::string& caption, int x, int y, int width,
                                    int height, bool hasMenu = false) {
        Pump(std::chrono::milliseconds(100));
        const Point at = OnScreen(caption, {x, y}, hasMenu);
        XImage* image = XGetImage(fl_display, RootWindow(fl_display, fl_screen), at.x, at.y,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (!image) return pixels;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return pixels;
    }
    Fl_Window* WindowOf(FormId form) {
        return kept.forms[static_cast<std::size_t>(form)]->Window();
    }
    // The window drawn anew from scratch, as the next full repaint draws it.
    void RepaintWholly(FormId form) {
        WindowOf(form)->redraw();
        Fl::flush();
        Pump(std::chrono::milliseconds(100));
    }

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

// The widgets of a window and of the groups in it that show `tip` as their
// tool tip.
int WidgetsWithTip(const Fl_Group& group, const std::string& tip) {
    int count = 0;
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget* child = group.child(i);
        if (child->tooltip() && tip == child->tooltip()) ++count;
        if (const Fl_Group* inner = child->as_group()) count += WidgetsWithTip(*inner, tip);
    }
    return count;
}

// The in-game keys act only through the grabs of the whole display (which
// this test does not take): pressed in Quellmark's own window they are no
// shortcuts of the menu that shows them, whose entry still works. The line
// of an outcome heard from inside the game is the status line's tool tip,
// and the guard's timer ticks from the loop until it is gone.
TEST_F(FltkWindowsTest, InGameKeysAreNoShortcutsInTheWindowAndAHeardLineIsTheStatusLinesTip) {
    Click("Quellmark V1.03b", {4, 4}, true);
    // Were the key "Restore Level"'s shortcut, its box would show; closed
    // at once, so that the test goes on to say so.
    bool boxShown = false;
    OnceShown("ERROR", [&] {
        boxShown = FindByCaption("ERROR") != 0;
        if (boxShown) Key(XK_Return);
    });
    const KeyCode control = XKeysymToKeycode(fl_display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(fl_display, XK_Shift_L);
    const KeyCode f9 = XKeysymToKeycode(fl_display, XK_F9);
    for (const KeyCode code : {control, shift, f9}) XTestFakeKeyEvent(fl_display, code, True, 0);
    for (const KeyCode code : {f9, shift, control}) XTestFakeKeyEvent(fl_display, code, False, 0);
    XFlush(fl_display);
    Pump(std::chrono::milliseconds(300));
    Fl::remove_timeout(Poll, this);
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(MessagesLogged(), "");

    // "&In Game", then "&Restore Level": no snapshot yet, and its box. The
    // open menu holds the loop until an entry is picked, so its key comes
    // from a timer that the menu's loop runs.
    bool shown = false;
    OnceShown("ERROR", [&] {
        shown = true;
        Key(XK_Return);
    });
    Fl::add_timeout(
        0.3,
        [](void*) {
            const KeyCode r = XKeysymToKeycode(fl_display, XK_r);
            XTestFakeKeyEvent(fl_display, r, True, 0);
            XTestFakeKeyEvent(fl_display, r, False, 0);
            XFlush(fl_display);
        },
        nullptr);
    Key(XK_i, XK_Alt_L);
    EXPECT_TRUE(WaitFor([&] { return shown && FindByCaption("ERROR") == 0; }));
    EXPECT_EQ(MessagesLogged(), "ERROR: No Snapshot Loaded or Taken!\n");

    RenderedForm& main = *kept.forms[0];
    main.SetToolTip("Label14", "Guard: on for canyon_oasis.jkl");
    main.SetToolTip("Label15", "Guard: on for canyon_oasis.jkl");
    main.SetToolTip("Label15", "SUCCESS: Level Has Been Restored!");
    EXPECT_EQ(WidgetsWithTip(*WindowOf(FormId::Form1), "Guard: on for canyon_oasis.jkl"), 1);
    EXPECT_EQ(WidgetsWithTip(*WindowOf(FormId::Form1), "SUCCESS: Level Has Been Restored!"), 1);
    // The pointer over "Level Running:"'s name: FLTK shows its tip.
    const Point name = OnScreen("Quellmark V1.03b", Centre(5760, 4440, 2415, 255), true);
    for (int step = 0; step < 3; ++step) {
        XTestFakeMotionEvent(fl_display, fl_screen, name.x + step, name.y, 0);
        XFlush(fl_display);
        Pump(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(WaitFor([&] {
        return Fl_Tooltip::current() != nullptr && Fl_Tooltip::current()->tooltip() &&
               std::string(Fl_Tooltip::current()->tooltip()) ==
                   "SUCCESS: Level Has Been Restored!";
    })) << "the status line's tip is not the one shown";

    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer =
        renderer.StartTimer(std::chrono::milliseconds(20), [&] {
            if (++ticks == 3) timer.reset();
        });
    Pump(std::chrono::milliseconds(400));
    EXPECT_EQ(ticks, 3);
}

// A long operation keeps the windows painted, yet what the user does
// meanwhile starts nothing, then or afterwards.
TEST_F(FltkWindowsTest, InputDuringALongOperationIsDropped) {
    progress.Begin();
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);  // "Help"
    progress.Advance(1, 2);
    progress.End();
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.IsFormOpen(FormId::Form3));
    Click("Quellmark V1.03b", Centre(240, 3720, 1695, 375), true);
    EXPECT_TRUE(WaitFor([&] { return session.IsFormOpen(FormId::Form3); }));
}

// The option buttons as Windows draws them: a ring sunk into the black
// face, grey above and to the left, around a white well that holds a black
// dot only when the option is selected. JK v1.00 and v1.01 at 6960, 3480 and
// 3720 twips: the glyph of 13 pixels at the left, centred in the 17 pixels
// of the row.
TEST_F(FltkWindowsTest, AnOptionIsASunkenRingWithADotOnlyWhenChosen) {
    constexpr int kLeft = 6960 / 15;
    constexpr int kFirstTop = 3480 / 15 + 2;   // the glyph's top row
    constexpr int kSecondTop = 3720 / 15 + 2;
    const auto chosen = Seen("Quellmark V1.03b", kLeft, kFirstTop, 13, 13, true);
    const auto other = Seen("Quellmark V1.03b", kLeft, kSecondTop, 13, 13, true);
    ASSERT_EQ(chosen.size(), 169u);
    ASSERT_EQ(other.size(), 169u);
    auto at = [](const std::vector<unsigned long>& glyph, int x, int y) {
        return glyph[static_cast<std::size_t>(y * 13 + x)];
    };
    auto grey = [](unsigned long pixel) {
        const unsigned long red = pixel >> 16;
        return pixel != 0 && pixel != 0xFFFFFF && red == ((pixel >> 8) & 0xFF) &&
               red == (pixel & 0xFF);
    };
    EXPECT_EQ(at(chosen, 6, 6), 0x000000u) << "no dot in the chosen option";
    EXPECT_EQ(at(other, 6, 6), 0xFFFFFFu) << "a dot in an option not chosen";
    for (const auto* glyph : {&chosen, &other}) {
        EXPECT_TRUE(grey(at(*glyph, 6, 0))) << "no sunken ring at the top";
        EXPECT_TRUE(grey(at(*glyph, 0, 6))) << "no sunken ring at the left";
        EXPECT_EQ(at(*glyph, 6, 3), 0xFFFFFFu) << "no white well";
        EXPECT_EQ(at(*glyph, 0, 0), 0x000000u) << "the glyph is no disc";
    }

    // Choosing JK v1.01 moves the dot.
    Click("Quellmark V1.03b", Centre(6960, 3720, 1095, 255), true);
    EXPECT_EQ(Seen("Quellmark V1.03b", kLeft + 6, kSecondTop + 6, 1, 1, true).at(0), 0x000000u);
    EXPECT_EQ(Seen("Quellmark V1.03b", kLeft + 6, kFirstTop + 6, 1, 1, true).at(0), 0xFFFFFFu);
}

// The stacked ANTI-HACK buttons share a row of pixels; a button redrawn on
// its own (pressed, or losing the focus) leaves that row as a full repaint
// draws it.
TEST_F(FltkWindowsTest, ARedrawnButtonLeavesItsNeighboursAsAFullRepaintDoes) {
    // The panel's buttons: 240, 600 to 240 + 1695, 3000 + 375 twips.
    auto panel = [&] { return Seen("Quellmark V1.03b", 16, 40, 113, 185, true); };
    Click("Quellmark V1.03b", Centre(240, 1320, 1695, 375), true);  // "Load Snapshot"
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Load Snapshot") != 0; }));
    Click("Load Snapshot", Centre(3480, 3480, 1335, 375));  // "Cancel"
    ASSERT_TRUE(WaitFor([&] { return !session.IsFormOpen(FormId::Form4); }));
    const auto afterPress = panel();
    RepaintWholly(FormId::Form1);
    EXPECT_EQ(afterPress, panel()) << "pressing Load Snapshot left stale pixels";

    kept.forms[0]->Focus("Command10");  // "Restore Level"
    Pump(std::chrono::milliseconds(100));
    Key(XK_Tab);
    EXPECT_EQ(Focused(FormId::Form1), "Command12");
    const auto afterFocus = panel();
    RepaintWholly(FormId::Form1);
    EXPECT_EQ(afterFocus, panel()) << "the focus leaving Restore Level left stale pixels";
}

// Letters typed into a list select the next line that begins with them,
// Home and End the first and the last, each as the user's choice; a list
// with the focus and no selected line shows a focus frame where a line is.
TEST_F(FltkWindowsTest, ListsFindALineAsItIsTypedAndFrameTheFocusWithoutASelection) {
    listing.directories["/"] = {{"alpha", "Beta", "bravo", "charlie"},
                                {"ab.snp", "Bc.snp", "bd.snp", "oasis.snp"},
                                {}};
    Click("Quellmark V1.03b", Centre(240, 1320, 1695, 375), true);  // "Load Snapshot"
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Load Snapshot") != 0; }));
    kept.forms[3]->Focus("File1");
    Pump(std::chrono::milliseconds(100));
    struct Step {
        KeySym key;
        const char* selected;
    };
    for (const Step step : {Step{XK_b, "Bc.snp"}, Step{XK_b, "bd.snp"}, Step{XK_b, "Bc.snp"},
                            Step{XK_End, "oasis.snp"}, Step{XK_Home, "ab.snp"}}) {
        Key(step.key);
        EXPECT_EQ(session.ControlText(FormId::Form4, "Text1"), step.selected);
    }
    // Typed together, letters make one beginning: "bd" from "Bc.snp".
    Key(XK_b);
    EXPECT_EQ(session.ControlText(FormId::Form4, "Text1"), "Bc.snp");
    Key(XK_d);
    EXPECT_EQ(session.ControlText(FormId::Form4, "Text1"), "bd.snp");

    // The directory list: "ch" reaches "charlie"; Enter opens it.
    listing.directories["/charlie"] = {{}, {}, {}};
    kept.forms[3]->Focus("Dir1");
    Pump(std::chrono::milliseconds(100));
    Key(XK_c);
    Key(XK_h);
    Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return session.ListedDirectory(FormId::Form4) == "/charlie"; }));

    // /charlie's file list is empty: with the focus it shows a dotted frame
    // (black and white pixels) at its top, which without the focus is all
    // white. The list lies at 3480, 360 twips; its first line inside the
    // sunken border.
    auto firstLine = [&] { return Seen("Load Snapshot", 3480 / 15 + 2, 360 / 15 + 2, 150, 16); };
    const auto unfocused = firstLine();
    kept.forms[3]->Focus("File1");
    const auto focused = firstLine();
    EXPECT_TRUE(std::all_of(unfocused.begin(), unfocused.end(),
                            [](unsigned long pixel) { return pixel == 0xFFFFFF; }));
    EXPECT_GT(std::count(focused.begin(), focused.end(), 0x000000u), 50);
}

// A click that comes right behind the key that refills a list, before the
// list is drawn again, selects the line under it.
TEST_F(FltkWindowsTest, AClickRightAfterAListIsRefilledSelectsItsLine) {
    listing.directories["/maps"] = {{}, {"maps.snp"}, {}};
    Click("Quellmark V1.03b", Centre(240, 1320, 1695, 375), true);  // "Load Snapshot"
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Load Snapshot") != 0; }));
    ASSERT_EQ(Focused(FormId::Form4), "Dir1");
    Key(XK_m);  // "maps"
    // Enter opens it; the click on the file list's first line follows at once.
    const Point line = OnScreen("Load Snapshot", {3480 / 15 + 20, 360 / 15 + 8}, false);
    const KeyCode enter = XKeysymToKeycode(fl_display, XK_Return);
    XTestFakeKeyEvent(fl_display, enter, True, 0);
    XTestFakeKeyEvent(fl_display, enter, False, 0);
    XTestFakeMotionEvent(fl_display, fl_screen, line.x, line.y, 0);
    XTestFakeButtonEvent(fl_display, 1, True, 0);
    XTestFakeButtonEvent(fl_display, 1, False, 0);
    XSync(fl_display, False);
    EXPECT_TRUE(WaitFor([&] { return session.ControlText(FormId::Form4, "Text1") == "maps.snp"; }));
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "/maps");
}

// Help's list has no selected line when it opens; Tab to it shows the frame.
TEST_F(FltkWindowsTest, HelpsListFramesTheFocus) {
    session.OpenForm(FormId::Form3);
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Help") != 0; }));
    // Inside List1 (120, 120, 6615, 3375), its first line's left edge.
    auto edge = [&] { return Seen("Help", 120 / 15 + 2, 120 / 15 + 2, 2, 12); };
    const auto before = edge();
    kept.forms[2]->Focus("List1");
    const auto after = edge();
    EXPECT_NE(before, after);
    EXPECT_GT(std::count(after.begin(), after.end(), 0x000000u), 3);
}

// A message box is wide enough for its title beside the manager's buttons,
// and a path longer than a line is broken after its separators into lines
// that all show, within the screen.
TEST_F(FltkWindowsTest, AMessageBoxShowsItsTitleAndItsWholeText) {
    struct Shown {
        int width = 0;
        int height = 0;
    };
    auto show = [&](const std::string& prompt, const std::string& title) {
        Shown shown;
        OnceShown(title, [&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(fl_display, FindByCaption(title), &attributes);
            shown = {attributes.width, attributes.height};
            Key(XK_Return);
        });
        session.ShowMessage(prompt, title);
        return shown;
    };
    const Shown narrow = show("No File Selected.", "ERROR");
    // "ERROR" in bold, with 100 pixels for an icon and a close button.
    fl_font(renderer.Look().Font({{}, 8.25, true}), renderer.Look().FontSize({{}, 8.25, true}));
    EXPECT_GE(narrow.width, static_cast<int>(fl_width("ERROR")) + 100);

    std::string path = "/home/player";
    while (path.size() < 600) path += "/.local/share/Steam/steamapps/compatdata/32380/pfx";
    const Shown wide = show(path + "/level.snp cannot be read.", "ERROR");
    EXPECT_LE(wide.width, Fl::w());
    // The path's 600 characters take several lines: at least two more.
    EXPECT_GE(wide.height, narrow.height + 2 * fl_height());
    const std::string logged = MessagesLogged();
    EXPECT_NE(logged.find(path + "/level.snp cannot be read."), std::string::npos);
}

// A snapshot dialog stands in front of the main window it disables: transient
// for it, and a click on the main window raises the dialog and gives it the
// keyboard (no window manager runs here).
TEST_F(FltkWindowsTest, AClickOnTheDisabledMainWindowBringsTheDialogForward) {
    Click("Quellmark V1.03b", Centre(240, 1320, 1695, 375), true);  // "Load Snapshot"
    ASSERT_TRUE(WaitFor([&] { return FindByCaption("Load Snapshot") != 0; }));
    const ::Window main = FindByCaption("Quellmark V1.03b");
    const ::Window dialog = FindByCaption("Load Snapshot");
    ::Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(fl_display, dialog, &owner));
    EXPECT_EQ(owner, main);

    // The main window on top and focused, as a manager would put it on a
    // click; then the click reaches it ("Take a Snapshot", which the dialog
    // does not cover).
    XRaiseWindow(fl_display, main);
    XSetInputFocus(fl_display, main, RevertToParent, CurrentTime);
    Pump(std::chrono::milliseconds(100));
    Click("Quellmark V1.03b", Centre(240, 600, 1695, 375), true);
    auto topmost = [&] {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children,
                   &count);
        ::Window top = 0;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == main || children[i] == dialog) top = children[i];
        }
        if (children) XFree(children);
        return top;
    };
    EXPECT_TRUE(WaitFor([&] { return topmost() == dialog; }));
    EXPECT_TRUE(WaitFor([&] { return session.IsFormOpen(FormId::Form4) &&
                                     kept.forms[3]->IsActive(); }));
    EXPECT_EQ(Focused(FormId::Form4), "Dir1");
    EXPECT_EQ(files.reads.size() + files.writes.size(), 0u);
}

}  // namespace
}  // namespace quellmark
