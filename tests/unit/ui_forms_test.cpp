/*
 * Checks the data behind the windows without opening one: the help text, the tables of five forms
 * and the conversion from twips to pixels. The form tests walk the tables row by row, so they test
 * rules that a changed layout must still meet, such as controls inside their container and a
 * complete tab order. The help tests pin exact lines and count them from one, as their failure
 * messages do. No test depends on another having run.
 */
#include "ui/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "seen_help_lines.h"
#include "ui/help_lines.h"
#include "ui/twips.h"

namespace quellmark {
namespace {

// The layout and tab order tests loop over this list, so a new form is covered only once its table
// is added here.
const FormTable* const kForms[] = {&MainForm(), &AboutForm(), &HelpForm(), &LoadSnapshotForm(),
                                   &SaveSnapshotForm()};

// Numbers start at one; 0 would wrap round to a huge index. There is no bounds check, so the size
// is asserted before the first use.
std::string Line(std::size_t number) { return std::string(HelpLines()[number - 1]); }

TEST(HelpLinesTest, NinetyNineLinesInOrderWithTheirRuns) {
    ASSERT_EQ(HelpLines().size(), 99u);
    EXPECT_EQ(Line(1), " ");
    EXPECT_EQ(Line(2), std::string(102, '*'));
    EXPECT_EQ(Line(16), std::string(102, '*'));
    EXPECT_EQ(Line(98), " ");
    EXPECT_EQ(Line(99), " ");
    const struct {
        std::size_t line;
        std::size_t hyphens;
    } rules[] = {{20, 96}, {35, 49}, {59, 71}, {73, 50}, {85, 57}};
    for (const auto& rule : rules) EXPECT_EQ(Line(rule.line), std::string(rule.hyphens, '-'));

    EXPECT_EQ(Line(7), "BEFORE DOING ANYTHING:");
    EXPECT_EQ(Line(31), "10.  Repeat 4 through 9 when a new cheater enters.");
    EXPECT_EQ(Line(37), "1.   Host or join a game.");
    EXPECT_EQ(Line(48),
              "8.  Everything will be back to normal and you can inform the host or kick if you "
              "are host.");
    EXPECT_EQ(Line(52), std::string(17, ' ') +
                            "the level.  You only have to load the snapshot once per level.");
    EXPECT_EQ(Line(62), "     file for.");
    EXPECT_EQ(Line(95), std::string(16, ' ') + "Pretty Nasty!!");
}

// Every line as a user reads it, runs of spaces and rules included.
TEST(HelpLinesTest, AreTheNinetyNineLinesOfTheHelpText) {
    const std::vector<std::string> expected = seen::HelpLines();
    // An assertion rather than an expectation, because the loop indexes both lists up to the
    // expected size.
    ASSERT_EQ(HelpLines().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(HelpLines()[i], expected[i]) << "line " << i + 1;
    }
}

TEST(HelpLinesTest, BlankLinesAreOneSpaceAndNoTextEndsInSpace) {
    std::size_t blanks = 0;
    for (std::string_view line : HelpLines()) {
        ASSERT_FALSE(line.empty());
        // True for a line of spaces only, whatever their number. A line of two spaces lands here
        // as well and then fails the comparison with a single one.
        if (line.find_first_not_of(' ') == std::string_view::npos) {
            EXPECT_EQ(line, " ");
            ++blanks;
        } else {
            EXPECT_NE(line.back(), ' ') << line;
        }
    }
    EXPECT_EQ(blanks, 29u);
}

TEST(HelpLinesTest, TheLinesThatNameTheProgramSayQuellmark) {
    std::vector<std::size_t> naming;
    for (std::size_t i = 0; i < HelpLines().size(); ++i) {
        if (HelpLines()[i].find("Quellmark") != std::string_view::npos) naming.push_back(i + 1);
    }
    // Comparing the whole list catches a mention that appears on a new line as well as one that
    // has gone missing.
    EXPECT_EQ(naming, (std::vector<std::size_t>{25, 39, 63, 77, 88}));
}

// A control cut off by its window's edge would not be seen; the sizes of the
// tables are client sizes, which is what makes every control fit.
TEST(FormTablesTest, EveryControlLiesInsideItsWindowOrFrame) {
    for (const FormTable* form : kForms) {
        for (const ControlRow& row : form->controls) {
            // A control's position is relative to what holds it, so the limits are the window's
            // size unless the row names a container. The frame is a row too and is checked against
            // its own holder in its own turn.
            int width = form->placement.width;
            int height = form->placement.height;
            if (!row.container.empty()) {
                const ControlRow* frame = form->Control(row.container);
                ASSERT_NE(frame, nullptr) << row.name;
                EXPECT_EQ(frame->kind, ControlKind::Frame);
                width = frame->place.width;
                height = frame->place.height;
            }
            // Taking the smaller and the larger edge keeps the checks valid for a row whose
            // Right() is less than its left, or whose Bottom() is less than its top.
            const int left = std::min(row.place.left, row.place.Right());
            const int top = std::min(row.place.top, row.place.Bottom());
            EXPECT_GE(left, 0) << form->name << "." << row.name;
            EXPECT_GE(top, 0) << form->name << "." << row.name;
            EXPECT_LE(std::max(row.place.left, row.place.Right()), width)
                << form->name << "." << row.name;
            EXPECT_LE(std::max(row.place.top, row.place.Bottom()), height)
                << form->name << "." << row.name;
        }
    }
}

TEST(FormTablesTest, TabOrderVisitsEveryInputControlOnceFromTheInitialFocus) {
    for (const FormTable* form : kForms) {
        std::set<std::string_view> visited;
        for (std::string_view name : form->tabOrder) {
            const ControlRow* row = form->Control(name);
            ASSERT_NE(row, nullptr) << form->name << "." << name;
            // insert reports false for a name already in the set, so a control listed twice in the
            // tab order fails here.
            EXPECT_TRUE(visited.insert(name).second) << form->name << "." << name;
        }
        for (const ControlRow& row : form->controls) {
            // The comparison below works both ways: one of these kinds missing from the tab order
            // fails, and so does a label or frame that appears in it. A new kind of control that
            // takes input has to be added to this condition.
            const bool input =
                row.kind == ControlKind::Button || row.kind == ControlKind::TextBox ||
                row.kind == ControlKind::OptionButton || row.kind == ControlKind::ListBox ||
                row.kind == ControlKind::DriveList || row.kind == ControlKind::DirectoryList ||
                row.kind == ControlKind::FileList;
            EXPECT_EQ(input, visited.count(row.name) == 1) << form->name << "." << row.name;
        }
        // Must stop the test when it fails, since front() on an empty list is undefined.
        ASSERT_FALSE(form->tabOrder.empty());
        EXPECT_EQ(form->initialFocus, form->tabOrder.front()) << form->name;
    }
    EXPECT_EQ(MainForm().initialFocus, "Command1");
    EXPECT_EQ(MainForm().Control("Command1")->caption, "Get Player Names");
}

TEST(FormTablesTest, OneOptionIsSelectedAtStartAndMenuEntriesHaveOneAccessKey) {
    int selected = 0;
    for (const ControlRow& row : MainForm().controls) selected += row.selectedAtStart ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(MainForm().Control("Option1")->selectedAtStart);

    for (const MenuRow& entry : MainForm().menu) {
        // An entry that names a menu must find it in the same table; an empty name marks an entry
        // that has no parent.
        if (!entry.menu.empty()) {
            EXPECT_NE(MainForm().MenuEntry(entry.menu), nullptr) << entry.name;
        }
        const std::size_t amp = entry.caption.find('&');
        ASSERT_NE(amp, std::string_view::npos) << entry.name;
        // The letter after '&' is the access key, so a second '&' anywhere in the caption is
        // refused, a doubled one included.
        EXPECT_EQ(entry.caption.find('&', amp + 1), std::string_view::npos) << entry.name;
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(entry.caption[amp + 1])));
    }
}

// An inch has 1440 twips, so pixels are twips times dpi over 1440: 8280 * 96 / 1440 = 552. Halves
// go away from zero on both sides: 795 at 144 dpi is 79.5 and gives 80, and -795 gives -80, where
// cutting off the fraction would give 79 and -79.
TEST(TwipsTest, FifteenTwipsToThePixelAt96DpiAndEdgesRoundedAtOtherDpis) {
    EXPECT_EQ(PixelsFromTwips(15, 96), 1);
    EXPECT_EQ(PixelsFromTwips(8280, 96), 552);
    EXPECT_EQ(PixelsFromTwips(4815, 96), 321);
    EXPECT_EQ(PixelsFromTwips(1440, 120), 120);
    EXPECT_EQ(PixelsFromTwips(795, 144), 80);  // 79.5
    EXPECT_EQ(PixelsFromTwips(-795, 144), -80);

    EXPECT_EQ(PixelsFromTwips(TwipsRect{3480, 3600, 3255, 525}, 96),
              (PixelRect{232, 240, 217, 35}));
    // Neighbours that touch in twips touch in pixels: the right edge of one
    // is the left edge of the next, whatever the rounding.
    const PixelRect header = PixelsFromTwips(TwipsRect{120, 120, 1215, 255}, 144);
    const PixelRect next = PixelsFromTwips(TwipsRect{1335, 120, 1215, 255}, 144);
    EXPECT_EQ(header.left + header.width, next.left);
}

}  // namespace
}  // namespace quellmark
