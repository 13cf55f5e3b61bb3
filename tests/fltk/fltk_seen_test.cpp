// The FLTK windows against what a user must see of them, as tests/seen writes
// it out for both builds: every window where it belongs, and in it every
// control as a widget of its kind, with its caption, at its row's rectangle
// and in its face; the panels' lines on the screen; the menu bar's captions;
// the Help list's 99 lines; and the drive list showing the places a listing
// gives as they stand. On a private X display of 96 dpi, 15 twips to the
// pixel, without a window manager, so a window stands where it is put.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program_icon.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "kept_forms_renderer.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "seen_help_lines.h"
#include "seen_windows.h"
#include "ui/fltk/fltk_form.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/fltk/fltk_widgets.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"
// FLTK's and X's own headers last: X's macros (None, Status) clash with
// GoogleTest's names.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quellmark {
namespace {

using Clock = std::chrono::steady_clock;
using seen::ControlType;
using seen::ExpectedControl;
using seen::ExpectedForm;

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "{" << rect.x << ", " << rect.y << ", " << rect.w << " x " << rect.h << "}";
}

Rect RectOf(const Fl_Widget& widget) { return {widget.x(), widget.y(), widget.w(), widget.h()}; }

constexpr int Pixels(int twips) { return twips / seen::kTwipsPerPixel; }

// The kind of control a user meets in a widget of this class; none for the
// menu bar and the painted lines.
std::optional<ControlType> TypeOf(const Fl_Widget& widget) {
    if (dynamic_cast<const OptionButton*>(&widget)) return ControlType::OptionButton;
    if (dynamic_cast<const Fl_Button*>(&widget)) return ControlType::Button;
    if (dynamic_cast<const CaptionBox*>(&widget)) return ControlType::Label;
    if (dynamic_cast<const Fl_Input*>(&widget)) return ControlType::TextBox;
    if (dynamic_cast<const Fl_Choice*>(&widget)) return ControlType::DropDownList;
    if (dynamic_cast<const Fl_Browser_*>(&widget)) return ControlType::ListBox;
    if (dynamic_cast<const PictureBox*>(&widget)) return ControlType::Picture;
    if (dynamic_cast<const Fl_Box*>(&widget)) return ControlType::Frame;
    return std::nullopt;
}

const char* TypeName(ControlType type) {
    switch (type) {
        case ControlType::Label: return "label";
        case ControlType::TextBox: return "text box";
        case ControlType::Button: return "button";
        case ControlType::OptionButton: return "option button";
        case ControlType::Frame: return "frame";
        case ControlType::Picture: return "picture";
        case ControlType::ListBox: return "list";
        case ControlType::DropDownList: break;
    }
    return "drop-down list";
}

std::string CaptionOf(const Fl_Widget& widget) {
    if (const auto* label = dynamic_cast<const CaptionBox*>(&widget)) return label->Caption();
    if (const auto* input = dynamic_cast<const Fl_Input*>(&widget)) return input->value();
    if (dynamic_cast<const Fl_Button*>(&widget) && widget.label()) return widget.label();
    return {};
}

bool Fits(const ExpectedControl& row, const std::string& caption) {
    switch (row.match) {
        case seen::CaptionMatch::Exact: return caption == row.caption;
        case seen::CaptionMatch::Begins: return caption.starts_with(row.caption);
        case seen::CaptionMatch::Any: break;
    }
    return true;
}

// The face a widget draws its caption or its text in.
struct WidgetFace {
    Fl_Font font;
    Fl_Fontsize size;
};

WidgetFace FaceOf(const Fl_Widget& widget, ControlType type) {
    switch (type) {
        case ControlType::TextBox: {
            const auto& input = static_cast<const Fl_Input&>(widget);
            return {input.textfont(), input.textsize()};
        }
        case ControlType::DropDownList: {
            const auto& choice = static_cast<const Fl_Choice&>(widget);
            return {choice.textfont(), choice.textsize()};
        }
        case ControlType::ListBox: {
            const auto& list = static_cast<const Fl_Browser_&>(widget);
            return {list.textfont(), list.textsize()};
        }
        default: return {widget.labelfont(), widget.labelsize()};
    }
}

// The regular face of the family of `font`: FLTK names a face by its family
// after one letter for the style, and keeps the very pointer it is given.
Fl_Font RegularOf(Fl_Font font) {
    constexpr Fl_Font kSlot = FL_FREE_FONT + 20;  // beyond the program's own
    static std::set<std::string> names;
    const std::string name = Fl::get_font(font);
    Fl::set_font(kSlot, names.insert(" " + name.substr(1)).first->c_str());
    return kSlot;
}

// Grey levels, 0 black to 255 white, of a rectangle of pixels.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;

    int At(int x, int y) const { return levels[static_cast<std::size_t>(y * width + x)]; }
};

Grey GreyOf(const unsigned char* rgb, int width, int height) {
    Grey grey{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (int i = 0; i < width * height; ++i) {
        grey.levels[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
    }
    return grey;
}

// How much `text` darkens white paper, drawn in black in that face: the
// grey edges of smoothed text count by their share.
int Ink(Fl_Font font, Fl_Fontsize size, const std::string& text) {
    constexpr int kWidth = 600;
    constexpr int kHeight = 60;
    const Fl_Offscreen paper = fl_create_offscreen(kWidth, kHeight);
    fl_begin_offscreen(paper);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, kWidth, kHeight);
    fl_color(FL_BLACK);
    fl_font(font, size);
    fl_draw(text.c_str(), static_cast<int>(text.size()), 4, 4 + fl_height() - fl_descent());
    unsigned char* rgb = fl_read_image(nullptr, 0, 0, kWidth, kHeight);
    fl_end_offscreen();
    fl_delete_offscreen(paper);
    int ink = 0;
    for (int i = 0; i < kWidth * kHeight * 3; ++i) ink += 255 - rgb[i];
    delete[] rgb;
    return ink / 3;
}

// Text drawn as it stands, black on white, in a rectangle of that size.
Grey PlainText(Fl_Font font, Fl_Fontsize size, const std::string& text, int width, int height) {
    const Fl_Offscreen paper = fl_create_offscreen(width, height);
    fl_begin_offscreen(paper);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, width, height);
    fl_color(FL_BLACK);
    fl_font(font, size);
    const int baseline = (height + fl_height()) / 2 - fl_descent();
    fl_draw(text.c_str(), static_cast<int>(text.size()), 2, baseline);
    unsigned char* rgb = fl_read_image(nullptr, 0, 0, width, height);
    fl_end_offscreen();
    fl_delete_offscreen(paper);
    Grey grey = GreyOf(rgb, width, height);
    delete[] rgb;
    return grey;
}

// The part of `grey` that anything darker than the paper covers; empty when
// nothing does.
Grey Inked(const Grey& grey) {
    int left = grey.width;
    int right = -1;
    int top = grey.height;
    int bottom = -1;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            if (grey.At(x, y) > 230) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Grey inked;
    if (right < 0) return inked;
    inked.width = right - left + 1;
    inked.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            inked.levels.push_back(static_cast<std::uint8_t>(grey.At(x, y)));
        }
    }
    return inked;
}

// Whether two inked patches show the same thing: the same size, and no pixel
// more than a little apart.
bool SameInk(const Grey& a, const Grey& b) {
    if (a.width != b.width || a.height != b.height || a.levels.empty()) return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        if (std::abs(a.levels[i] - b.levels[i]) > 48) return false;
    }
    return true;
}

class FltkSeenTest : public ::testing::Test {
protected:
    FltkSeenTest() {
        listing.paths = kPosixPaths;
        listing.drives = {"/"};
        listing.driveDirectories["/"] = "/";
        listing.directories["/"] = {{"maps"}, {"oasis.snp"}, {}};
    }
    ~FltkSeenTest() override {
        if (session) session->EndProgram();
        Pump(std::chrono::milliseconds(100));
    }

    // The program's windows over `listing`, its dialogs starting in
    // `directory`; the main window shown.
    void Start(const std::string& directory) {
        session.emplace(kept, listing, directory);
        operations.emplace(game, *session, files);
        controller.emplace(*operations, *session);
        ASSERT_TRUE(session->Start(*controller));
        ASSERT_TRUE(WaitFor([&] { return Shown(FormId::Form1); })) << "the main window shows";
    }

    // Handles events until `done` holds, for at most five seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            Fl::wait(0.02);
            if (done()) return true;
        }
        return done();
    }
    static void Pump(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) Fl::wait(0.01);
    }

    Fl_Window* WindowOf(FormId form) const {
        FltkForm* keptForm = kept.forms[static_cast<std::size_t>(form)];
        return session && session->IsFormOpen(form) && keptForm ? keptForm->Window() : nullptr;
    }
    bool Shown(FormId form) const {
        Fl_Window* window = WindowOf(form);
        return window && window->shown() && window->visible();
    }
    // Opens the form and waits until it shows; throws if it does not.
    Fl_Window& Open(FormId form) {
        session->OpenForm(form);
        if (!WaitFor([&] { return Shown(form); })) {
            throw std::runtime_error(testing::FormName(form) + " did not show");
        }
        return *WindowOf(form);
    }

    // The height of the window's menu bar, which lies above its client area;
    // 0 for a window without one.
    static int MenuBarHeight(const Fl_Window& window) {
        for (int i = 0; i < window.children(); ++i) {
            const auto* bar = dynamic_cast<const Fl_Menu_Bar*>(window.child(i));
            if (bar) return bar->h();
        }
        return 0;
    }
    static Rect ExpectedRect(const ExpectedForm& form, const ExpectedControl& row, int top) {
        const seen::Twips place = seen::ClientPlace(form, row);
        return {Pixels(place.left), top + Pixels(place.top), Pixels(place.width),
                Pixels(place.height)};
    }

    // The widget of every row of `form`, shown as `window`: one of the row's
    // kind and caption at the row's rectangle. A row without one, and a
    // widget that no row holds, each fail the test.
    std::vector<const Fl_Widget*> Match(const ExpectedForm& form, const Fl_Window& window) {
        SCOPED_TRACE(std::string(form.name));
        const int top = MenuBarHeight(window);
        std::vector<const Fl_Widget*> found(form.controls.size(), nullptr);
        std::vector<bool> claimed(static_cast<std::size_t>(window.children()), false);
        for (std::size_t r = 0; r < form.controls.size(); ++r) {
            const ExpectedControl& row = form.controls[r];
            const Rect expected = ExpectedRect(form, row, top);
            std::string elsewhere;
            for (int i = 0; i < window.children(); ++i) {
                const Fl_Widget& widget = *window.child(i);
                const std::string caption = CaptionOf(widget);
                if (claimed[static_cast<std::size_t>(i)] || TypeOf(widget) != row.type ||
                    !Fits(row, caption)) {
                    continue;
                }
                Rect shown = RectOf(widget);
                // A frame without caption is drawn from half a line below its
                // top, where a caption's middle would be, as Windows draws it.
                if (row.type == ControlType::Frame && shown.y > expected.y &&
                    shown.y <= expected.y + 8 && shown.y + shown.h == expected.y + expected.h) {
                    shown = {shown.x, expected.y, shown.w, expected.h};
                }
                if (shown == expected) {
                    claimed[static_cast<std::size_t>(i)] = true;
                    found[r] = &widget;
                    break;
                }
                std::ostringstream at;
                at << " " << RectOf(widget);
                elsewhere += at.str();
            }
            if (!found[r]) {
                ADD_FAILURE() << row.name << ": no " << TypeName(row.type) << " \"" << row.caption
                              << "\" at " << expected
                              << (elsewhere.empty() ? std::string() : "; one is at" + elsewhere);
            }
        }
        for (int i = 0; i < window.children(); ++i) {
            const Fl_Widget& widget = *window.child(i);
            const std::optional<ControlType> type = TypeOf(widget);
            if (!type || claimed[static_cast<std::size_t>(i)]) continue;
            ADD_FAILURE() << "a " << TypeName(*type) << " \"" << CaptionOf(widget) << "\" at "
                          << RectOf(widget) << " that no row holds";
        }
        return found;
    }

    // The widget that Match found for the row of that name.
    static const Fl_Widget* Found(const ExpectedForm& form,
                                  const std::vector<const Fl_Widget*>& widgets,
                                  std::string_view name) {
        const ExpectedControl* row = seen::Row(form, name);
        return row ? widgets[static_cast<std::size_t>(row - form.controls.data())] : nullptr;
    }

    // Each window shown in turn, as `form` and its window, the main window
    // first; one snapshot dialog at a time, as the main window's buttons
    // allow.
    void ForEachWindow(const std::function<void(const ExpectedForm&, const Fl_Window&)>& check) {
        const struct {
            FormId id;
            const ExpectedForm& form;
        } forms[] = {{FormId::Form1, seen::kMainWindow},
                     {FormId::Form2, seen::kAboutWindow},
                     {FormId::Form3, seen::kHelpWindow},
                     {FormId::Form4, seen::kLoadDialog},
                     {FormId::Form5, seen::kSaveDialog}};
        for (const auto& form : forms) {
            const Fl_Window& window =
                form.id == FormId::Form1 ? *WindowOf(FormId::Form1) : Open(form.id);
            check(form.form, window);
            if (form.id == FormId::Form4) session->CloseForm(FormId::Form4);
        }
    }

    // The window of `form` stands where its placement puts it, its client
    // area of the placement's size below its menu bar.
    static void ExpectPlacement(const ExpectedForm& form, const Fl_Window& window) {
        SCOPED_TRACE(std::string(form.name));
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(fl_display, fl_xid(&window), RootWindow(fl_display, fl_screen), 0, 0,
                              &x, &y, &child);
        EXPECT_EQ(window.label(), form.caption);
        EXPECT_EQ(x, Pixels(form.placement.left));
        EXPECT_EQ(y, Pixels(form.placement.top));
        EXPECT_EQ(window.w(), Pixels(form.placement.width));
        EXPECT_EQ(window.h() - MenuBarHeight(window), Pixels(form.placement.height));
    }

    // The grey levels of a rectangle of the window, as the screen shows it.
    static Grey Screen(const Fl_Window& window, const Rect& rect) {
        XImage* image = XGetImage(fl_display, fl_xid(&window), rect.x, rect.y,
                                  static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h),
                                  AllPlanes, ZPixmap);
        Grey grey{rect.w, rect.h, {}};
        if (!image) return grey;
        for (int y = 0; y < rect.h; ++y) {
            for (int x = 0; x < rect.w; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int sum = static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) +
                                                 (pixel & 0xFF));
                grey.levels.push_back(static_cast<std::uint8_t>(sum / 3));
            }
        }
        XDestroyImage(image);
        return grey;
    }

    // What the closed drop-down list of `window` shows, its field inside its
    // border and left of its arrow, compared with `text` drawn as it stands.
    // Empty when it shows exactly that, else what it shows instead.
    static std::string DropDownShows(const Fl_Window& window, const Fl_Choice& list,
                                     const std::string& text) {
        const Rect field{list.x() + 4, list.y() + 4, list.w() - 8 - list.h(), list.h() - 8};
        const Grey shown = Inked(Screen(window, field));
        const Grey plain =
            Inked(PlainText(list.textfont(), list.textsize(), text, field.w, field.h));
        if (SameInk(shown, plain)) return {};
        return "ink of " + std::to_string(shown.width) + " x " + std::to_string(shown.height) +
               " pixels where \"" + text + "\" takes " + std::to_string(plain.width) + " x " +
               std::to_string(plain.height) + " (the list holds \"" +
               (list.text() ? list.text() : "") + "\")";
    }

    testing::FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    testing::FakeListing listing;
    FltkRenderer renderer{ProgramIcon(), 96, stderr};
    KeptFormsRenderer kept{renderer};
    std::optional<FormSession> session;
    std::optional<Operations> operations;
    std::optional<UiController> controller;
};

TEST_F(FltkSeenTest, EveryWindowAndControlStandsWhereItBelongsAt96Dpi) {
    Start("/");
    ForEachWindow([&](const ExpectedForm& form, const Fl_Window& window) {
        ExpectPlacement(form, window);
        Match(form, window);
    });
}

// Painted on the main window: white at a quarter, half and three quarters of
// each line's way, and the black background two pixels to either side.
TEST_F(FltkSeenTest, ThePanelsLinesShowWhereTheyBelong) {
    Start("/");
    const Fl_Window& main = *WindowOf(FormId::Form1);
    const int top = MenuBarHeight(main);
    std::string problems;
    auto linesSeen = [&] {
        problems.clear();
        const Grey client = Screen(main, {0, top, main.w(), main.h() - top});
        auto expect = [&](const seen::ExpectedLine& line, int x, int y, bool white) {
            const int level = client.At(x, y);
            if ((white && level == 255) || (!white && level == 0)) return;
            problems += std::string(line.name) + " at (" + std::to_string(x) + ", " +
                        std::to_string(y) + ") shows grey " + std::to_string(level) + "; ";
        };
        for (const seen::ExpectedLine& line : seen::kMainLines) {
            const bool vertical = line.fromX == line.toX;
            for (const int quarter : {1, 2, 3}) {
                const int x = Pixels(line.fromX + (line.toX - line.fromX) * quarter / 4);
                const int y = Pixels(line.fromY + (line.toY - line.fromY) * quarter / 4);
                expect(line, x, y, true);
                for (const int side : {-2, 2}) {
                    expect(line, vertical ? x + side : x, vertical ? y : y + side, false);
                }
            }
        }
        return problems.empty();
    };
    EXPECT_TRUE(WaitFor(linesSeen)) << problems;
}

// Each widget's caption is drawn bold exactly where its row says, at the
// row's size: points * 96 / 72 pixels of character height. Bold is judged by
// the ink the widget's face leaves beside the regular face of its family.
TEST_F(FltkSeenTest, EachControlsFaceIsBoldExactlyWhereItsRowSays) {
    Start("/");
    ForEachWindow([&](const ExpectedForm& form, const Fl_Window& window) {
        const std::vector<const Fl_Widget*> widgets = Match(form, window);
        for (std::size_t r = 0; r < widgets.size(); ++r) {
            const ExpectedControl& row = form.controls[r];
            if (!widgets[r] || row.type == ControlType::Picture || row.type == ControlType::Frame) {
                continue;
            }
            SCOPED_TRACE(std::string(form.name) + "." + std::string(row.name));
            const WidgetFace face = FaceOf(*widgets[r], row.type);
            const std::string text =
                row.caption.empty() ? "Quellmark V1.03b" : std::string(row.caption);
            const int ink = Ink(face.font, face.size, text);
            const int regularInk = Ink(RegularOf(face.font), face.size, text);
            const std::string name = Fl::get_font(face.font);
            ASSERT_GT(regularInk, 0);
            if (row.face.bold) {
                EXPECT_GT(ink, regularInk + regularInk / 10) << name << " " << face.size << " px";
                EXPECT_EQ(face.size, std::lround(row.face.points * 96 / 72));
            } else {
                EXPECT_LE(std::abs(ink - regularInk), regularInk / 50)
                    << name << " " << face.size << " px";
            }
        }
    });
}

// The menu bar's menus and entries, access keys marked, the in-game keys
// shown right-aligned beside their entries, and the two switches with their
// check marks at start.
TEST_F(FltkSeenTest, TheMainWindowsMenusAreFileAboutAndInGameWithTheirKeysAndChecks) {
    Start("/");
    const Fl_Window& main = *WindowOf(FormId::Form1);
    const Fl_Menu_Bar* bar = nullptr;
    for (int i = 0; i < main.children() && !bar; ++i) {
        bar = dynamic_cast<const Fl_Menu_Bar*>(main.child(i));
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(RectOf(*bar), (Rect{0, 0, main.w(), bar->h()}));
    // Each menu's caption, then its entries' as "caption|key|checkable|checked".
    std::vector<std::vector<std::string>> menus;
    for (const Fl_Menu_Item* item = bar->menu(); item && item->label(); ++item) {
        ASSERT_TRUE(item->submenu()) << item->label();
        menus.push_back({item->label()});
        for (++item; item->label(); ++item) {
            const std::string key = item->shortcut() ? fl_shortcut_label(item->shortcut()) : "";
            menus.back().push_back(std::string(item->label()) + "|" + key + "|" +
                                   (item->checkbox() ? "checkable" : "") + "|" +
                                   (item->value() ? "checked" : ""));
        }
    }
    std::vector<std::vector<std::string>> expected;
    for (const seen::ExpectedMenu& menu : seen::kMainMenu) {
        expected.push_back({std::string(menu.caption)});
        for (const seen::ExpectedMenuEntry& entry : menu.entries) {
            expected.back().push_back(std::string(entry.caption) + "|" +
                                      std::string(entry.keyText) + "|" +
                                      (entry.checkable ? "checkable" : "") + "|" +
                                      (entry.checkedAtStart ? "checked" : ""));
        }
    }
    EXPECT_EQ(menus, expected);
}

TEST_F(FltkSeenTest, HelpListsTheNinetyNineLinesInOrder) {
    Start("/");
    const Fl_Window& help = Open(FormId::Form3);
    const std::vector<const Fl_Widget*> widgets = Match(seen::kHelpWindow, help);
    const auto* list = dynamic_cast<const Fl_Browser*>(Found(seen::kHelpWindow, widgets, "List1"));
    ASSERT_NE(list, nullptr) << "List1";
    const std::vector<std::string> expected = seen::HelpLines();
    ASSERT_EQ(list->size(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char* line = list->text(static_cast<int>(i) + 1);
        EXPECT_EQ(std::string(line ? line : ""), expected[i]) << "line " << i + 1;
    }
}

// The drive list shows the place that holds the dialog's directory, the
// first of the list too: "/" for a directory outside the home folder.
TEST_F(FltkSeenTest, TheDriveListShowsTheRootForADirectoryOutsideHome) {
    listing.drives = {"/", "/home/u"};
    listing.driveDirectories = {{"/", "/"}, {"/home/u", "/home/u"}};
    listing.directories["/srv/snp"] = {{}, {"oasis.snp"}, {}};
    Start("/srv/snp");
    const Fl_Window& load = Open(FormId::Form4);
    ASSERT_EQ(session->ListedDirectory(FormId::Form4), "/srv/snp");
    const auto* drives = dynamic_cast<const Fl_Choice*>(
        Found(seen::kLoadDialog, Match(seen::kLoadDialog, load), "Drive1"));
    ASSERT_NE(drives, nullptr) << "Drive1";
    std::string shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = DropDownShows(load, *drives, "/")).empty(); }))
        << shown;
}

// Places whose names hold "&" or "@", which FLTK's menus would take as an
// access key or a symbol: the drive list shows them as they stand, chosen at
// the start and chosen by the user.
TEST_F(FltkSeenTest, TheDriveListShowsNamesWithAmpersandsAndAtSignsAsTheyStand) {
    listing.drives = {"/", "/mnt/A&B", "/mnt/x@y"};
    for (const std::string& drive : listing.drives) {
        listing.driveDirectories[drive] = drive;
        listing.directories[drive] = {{}, {}, {}};
    }
    Start("/mnt/A&B");
    const Fl_Window& load = Open(FormId::Form4);
    const auto* drives = dynamic_cast<const Fl_Choice*>(
        Found(seen::kLoadDialog, Match(seen::kLoadDialog, load), "Drive1"));
    ASSERT_NE(drives, nullptr) << "Drive1";
    std::string shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = DropDownShows(load, *drives, "/mnt/A&B")).empty(); }))
        << shown;

    // The next place, by the arrow key on the list, as a user chooses it.
    kept.forms[static_cast<std::size_t>(FormId::Form4)]->Focus("Drive1");
    XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Down), True, 0);
    XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Down), False, 0);
    XFlush(fl_display);
    ASSERT_TRUE(WaitFor([&] { return session->ListedDirectory(FormId::Form4) == "/mnt/x@y"; }))
        << "the lists moved to /mnt/x@y";
    kept.forms[static_cast<std::size_t>(FormId::Form4)]->Focus("Dir1");
    EXPECT_TRUE(WaitFor([&] { return (shown = DropDownShows(load, *drives, "/mnt/x@y")).empty(); }))
        << shown;
}

}  // namespace
}  // namespace quellmark
