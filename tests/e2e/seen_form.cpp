/*
 * Reads a live window's child controls through Win32, pairs them with the rows of an expected
 * table and checks caption, place, style and focus against those rows. SeenControls::Match comes
 * first: the pairs it stores turn row names into windows and back, and the place, focus and Tab
 * checks work through them. Mismatches are recorded as test failures and the run goes on, while a
 * name without a control or a focus that does not arrive throws DriverError. ExpectControlPlaces
 * and ExpectTabRound catch that error themselves; other callers must expect it.
 */
#include "seen_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>

namespace quellmark {

std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
    return out << "{left " << rect.left << ", top " << rect.top << ", width " << rect.width
               << ", height " << rect.height << "}";
}

namespace e2e {
namespace {

// Bounds a single focus wait. ExpectTabRound waits anew after each press but stops at the first
// miss, so a broken round costs one timeout and not one per stop.
constexpr driver::Milliseconds kFocusTimeout{3000};

// Window class names do not depend on case, so neither does this comparison. The sizes are
// compared first because std::equal would otherwise read past the end of a shorter b, and the
// casts keep tolower from receiving a negative char.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The kind of control a user meets in a window of this class and style.
std::optional<ControlType> TypeOf(const driver::Window& control) {
    const std::string className = control.ClassName();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control.Handle(), GWL_STYLE));
    if (SameText(className, "Static")) {
        // The low bits of a static's style hold one enumerated value and not separate flags, so
        // they are masked out and compared whole. The button styles below work the same way.
        switch (style & SS_TYPEMASK) {
            case SS_ICON:
            case SS_BITMAP:
            case SS_OWNERDRAW:
            case SS_ENHMETAFILE: return ControlType::Picture;
            default: return ControlType::Label;
        }
    }
    if (SameText(className, "Edit")) return ControlType::TextBox;
    if (SameText(className, "ListBox")) return ControlType::ListBox;
    // The combo box style is not looked at: each combo box counts as a drop-down list.
    if (SameText(className, "ComboBox")) return ControlType::DropDownList;
    if (SameText(className, "Button")) {
        switch (style & BS_TYPEMASK) {
            case BS_PUSHBUTTON:
            // Windows can switch a push button between these two styles as the focus moves, so
            // both must give the same type or a match would depend on where the focus is.
            case BS_DEFPUSHBUTTON: return ControlType::Button;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON: return ControlType::OptionButton;
            // A group box has the window class of a button too; only its style tells it apart.
            case BS_GROUPBOX: return ControlType::Frame;
            default: break;
        }
    }
    // Other classes, and button styles such as check boxes, have no type. An empty type equals no
    // row's type, so Match leaves such a control unclaimed and reports it.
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
        case ControlType::ListBox: return "list box";
        case ControlType::DropDownList: break;
    }
    return "drop-down list";
}

// Decides on the caption alone; the caller compares the types. Looking for the row's caption from
// position 0 only makes Begins a prefix test: "Load" fits "Load Snapshot" under Begins but not
// under Exact.
bool Fits(const ExpectedControl& row, const std::string& caption) {
    switch (row.match) {
        case CaptionMatch::Exact: return caption == row.caption;
        case CaptionMatch::Begins: return caption.rfind(row.caption, 0) == 0;
        case CaptionMatch::Any: break;
    }
    return true;
}

// From top to bottom, then from left to right.
bool ReadsBefore(const PixelRect& a, const PixelRect& b) {
    // The left edge counts only when the tops are equal to the pixel: a control at top 100, left
    // 300 comes before one at top 101, left 10.
    return std::tie(a.top, a.left) < std::tie(b.top, b.left);
}

// The division drops any remainder, so it is exact only for whole pixels, as in 3480 / 15 = 232.
int Pixels(int twips) { return twips / kTwipsPerPixel; }

}  // namespace

PixelRect ExpectedPixels(const ExpectedForm& form, const ExpectedControl& control) {
    const Twips place = seen::ClientPlace(form, control);
    return {Pixels(place.left), Pixels(place.top), Pixels(place.width), Pixels(place.height)};
}

driver::Window FindForm(const QuellmarkApp& app, const ExpectedForm& form) {
    return driver::WaitForWindow(app.Process().Id(), kFormClass, std::string(form.caption));
}

SeenControls SeenControls::Match(const ExpectedForm& form, const driver::Window& window) {
    struct Real {
        driver::Window control;
        std::optional<ControlType> type;
        std::string caption;
        PixelRect place;
        bool claimed = false;
    };
    std::vector<Real> reals;
    // Type, caption and place are read once here, so the whole matching works on one snapshot. The
    // list does not grow afterwards, which keeps the pointers taken into it below valid.
    for (const driver::Window& child : window.Children()) {
        reals.push_back({child, TypeOf(child), child.Text(), ClientRectOf(child, window)});
    }

    SeenControls seen;
    std::vector<bool> done(form.controls.size());
    // The exact captions first, so that a row of any caption cannot take a
    // control that an exact row names.
    for (const CaptionMatch pass : {CaptionMatch::Exact, CaptionMatch::Begins, CaptionMatch::Any}) {
        for (std::size_t i = 0; i < form.controls.size(); ++i) {
            const ExpectedControl& row = form.controls[i];
            if (done[i] || row.match != pass) continue;
            // The rows of one type and caption, and the controls they may be.
            std::vector<const ExpectedControl*> rows;
            // Starting at i is enough: an earlier row of the same pass, type and caption would
            // already have gathered this one and marked it done. The row itself is always
            // included, so the group is never empty.
            for (std::size_t j = i; j < form.controls.size(); ++j) {
                const ExpectedControl& other = form.controls[j];
                if (!done[j] && other.match == pass && other.type == row.type &&
                    other.caption == row.caption) {
                    rows.push_back(&other);
                    done[j] = true;
                }
            }
            std::vector<Real*> candidates;
            for (Real& real : reals) {
                if (!real.claimed && real.type == row.type && Fits(row, real.caption)) {
                    candidates.push_back(&real);
                }
            }
            // Rows and candidates are both put in reading order and then paired by index, so the
            // second of several "Rename!" rows gets the second such button. Only the order decides
            // here; a wrong place is left for ExpectControlPlaces to report.
            std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
                return ReadsBefore(ExpectedPixels(form, *a), ExpectedPixels(form, *b));
            });
            std::stable_sort(
                candidates.begin(), candidates.end(),
                [](const Real* a, const Real* b) { return ReadsBefore(a->place, b->place); });
            if (candidates.size() != rows.size()) {
                ADD_FAILURE() << form.name << ": " << rows.size() << " " << TypeName(row.type)
                              << "(s) \"" << row.caption << "\" (" << row.name << "...) wanted, "
                              << candidates.size() << " in the window";
            }
            // When the counts differ, the shorter list decides. With three rows and two controls
            // the first two rows are paired, and Control throws for the third. With surplus
            // controls, the extra ones stay unclaimed for a later pass or for the report at the
            // end.
            for (std::size_t k = 0; k < std::min(rows.size(), candidates.size()); ++k) {
                candidates[k]->claimed = true;
                seen.found_.push_back({std::string(rows[k]->name), candidates[k]->control,
                                       candidates[k]->caption, candidates[k]->place, row.type});
            }
        }
    }
    for (const Real& real : reals) {
        if (real.claimed) continue;
        ADD_FAILURE() << form.name << ": a " << (real.type ? TypeName(*real.type) : "control")
                      << " \"" << real.caption << "\" (" << real.control.ClassName() << ") at "
                      << real.place << " that no row holds";
    }
    return seen;
}

driver::Window SeenControls::Control(std::string_view name) const {
    for (const Found& found : found_) {
        if (found.name == name) return found.control;
    }
    throw driver::DriverError("no control found for " + std::string(name));
}

std::string SeenControls::NameOf(HWND control) const {
    for (const Found& found : found_) {
        if (found.control.Handle() == control) return found.name;
    }
    return {};
}

std::vector<std::string> SeenControls::CaptionsFromTopToBottom(ControlType type) const {
    std::vector<const Found*> ofType;
    for (const Found& found : found_) {
        if (found.type == type) ofType.push_back(&found);
    }
    // The stored pairs stand in the order of the matching passes, not of the screen, so they are
    // sorted here, by the places that Match saved. The captions are also those of that moment and
    // not read again.
    std::stable_sort(ofType.begin(), ofType.end(), [](const Found* a, const Found* b) {
        return ReadsBefore(a->place, b->place);
    });
    std::vector<std::string> captions;
    for (const Found* found : ofType) captions.push_back(found->caption);
    return captions;
}

void ExpectWindow(const ExpectedForm& form, const driver::Window& window) {
    SCOPED_TRACE(std::string(form.name));
    EXPECT_EQ(window.Text(), form.caption);
    RECT outer{};
    GetWindowRect(window.Handle(), &outer);
    // The placement mixes two measures: its left and top are the outer corner of the window on the
    // screen, while its width and height are those of the client area, without border and title
    // bar.
    EXPECT_EQ(outer.left, Pixels(form.placement.left));
    EXPECT_EQ(outer.top, Pixels(form.placement.top));
    EXPECT_EQ(ClientArea(window),
              (PixelRect{0, 0, Pixels(form.placement.width), Pixels(form.placement.height)}));
    const LONG_PTR style = GetWindowLongPtrW(window.Handle(), GWL_STYLE);
    EXPECT_EQ((style & WS_THICKFRAME) != 0, form.sizable);
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, form.minimizeBox);
    EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, form.maximizeBox);
    EXPECT_EQ(HasTaskbarEntry(window), form.taskbarEntry);
}

void ExpectControlPlaces(const ExpectedForm& form, const SeenControls& seen,
                         const driver::Window& window) {
    SCOPED_TRACE(std::string(form.name));
    for (const ExpectedControl& row : form.controls) {
        const driver::Window control = [&] {
            try {
                return seen.Control(row.name);
            } catch (const driver::DriverError&) {
                return driver::Window();  // Match has failed the test for it
            }
        }();
        if (!control.Handle()) continue;
        // The rectangle is read from the window again instead of taken from Match, so the check
        // holds for the layout at the time of the call.
        EXPECT_EQ(ClientRectOf(control, window), ExpectedPixels(form, row)) << row.name;
        EXPECT_TRUE(control.IsVisible()) << row.name;
    }
}

std::vector<std::string_view> TabStops(const ExpectedForm& form, std::string_view selectedOption) {
    std::vector<std::string_view> stops;
    for (const std::string_view name : form.tabOrder) {
        const ExpectedControl* row = Row(form, name);
        // A name in the Tab order that has no row counts as an ordinary stop. With an empty
        // selectedOption every option button is left out.
        const bool option = row && row->type == ControlType::OptionButton;
        if (!option || name == selectedOption) stops.push_back(name);
    }
    return stops;
}

std::string FocusedName(const QuellmarkApp& app, const SeenControls& seen) {
    return seen.NameOf(app.FocusedControl());
}

void WaitForFocus(const QuellmarkApp& app, const SeenControls& seen, std::string_view name) {
    const std::string wanted(name);
    driver::WaitUntil([&] { return FocusedName(app, seen) == wanted; }, "the focus on " + wanted,
                      kFocusTimeout, [&] {
                          const std::string at = FocusedName(app, seen);
                          return "it is on " + (at.empty() ? std::string("none of them") : at);
                      });
}

void ExpectTabRound(const QuellmarkApp& app, const SeenControls& seen,
                    const std::vector<std::string_view>& stops, bool backward) {
    const std::string first = FocusedName(app, seen);
    const auto start = std::find(stops.begin(), stops.end(), first);
    // An empty list of stops also ends here, so the remainders below never divide by zero.
    if (start == stops.end()) {
        ADD_FAILURE() << "the focus is on \"" << first << "\", which is no tab stop";
        return;
    }
    const std::size_t count = stops.size();
    std::size_t at = static_cast<std::size_t>(start - stops.begin());
    for (std::size_t press = 1; press <= count; ++press) {
        const std::string_view from = stops[at];
        // Adding count before taking one away keeps the unsigned index from wrapping below zero:
        // with five stops, backward from 0 gives (0 + 5 - 1) % 5 = 4, and forward from 4 gives 0.
        // After count presses the index is back at the start.
        at = backward ? (at + count - 1) % count : (at + 1) % count;
        PressKey(VK_TAB, backward);
        try {
            WaitForFocus(app, seen, stops[at]);
        } catch (const driver::DriverError& error) {
            ADD_FAILURE() << (backward ? "Shift+Tab" : "Tab") << " from " << from << ": "
                          << error.what();
            // After a miss the real focus and the index no longer agree, so further presses would
            // only repeat the same failure.
            return;
        }
    }
}

}  // namespace e2e
}  // namespace quellmark
