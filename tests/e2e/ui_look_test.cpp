// How Quellmark's windows look and hold together under a user's hands, with no
// game running: the one button framed as the default, and the snapshot
// dialogs, which may be resized but never so far that a control is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quellmark_app.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

using driver::Window;
using e2e::ClientArea;
using e2e::PressKey;
using e2e::QuellmarkApp;

constexpr driver::Milliseconds kStep{3000};

bool IsFramedAsDefault(const Window& button) {
    return (GetWindowLongPtrW(button.Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The push buttons of a window framed as the default one, by caption.
std::vector<std::string> FramedButtons(const Window& window) {
    std::vector<std::string> framed;
    for (const Window& child : window.Children()) {
        if (child.ClassName() == "Button" && IsFramedAsDefault(child)) framed.push_back(child.Text());
    }
    return framed;
}

POINT CentreOf(const Window& control) {
    RECT rect;
    GetWindowRect(control.Handle(), &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class QuellmarkLook : public ::testing::Test {
protected:
    std::string Focused() const { return app.FocusedName(MainForm(), app.MainWindow()); }
    void WaitForFocus(const std::string& name) const {
        driver::WaitUntil([&] { return Focused() == name; }, "the focus on " + name, kStep,
                          [&] { return "it is on " + Focused(); });
    }

    // The focus moves first, the frame right after it.
    void WaitForFramed(const std::vector<std::string>& captions) const {
        auto describe = [&] {
            std::string text = "framed:";

            for (const std::string& caption : FramedButtons(app.MainWindow()))
                text += " \"" + caption + "\"";
            return text;
        };
        driver::WaitUntil([&] { return FramedButtons(app.MainWindow()) == captions; },
                          std::to_string(captions.size()) + " framed buttons", kStep, describe);
    }

    QuellmarkApp app = QuellmarkApp::Start();
};

// Tab frames the button it reaches; a click on another button moves the focus
// there, and the frame must go with it.
TEST_F(QuellmarkLook, OnlyTheFocusedButtonIsFramedAsTheDefault) {
    WaitForFocus("Command1");
    // Command1, Text1 to Text4, then the first "Rename!" button (Command3).
    for (int i = 0; i < 5; ++i) PressKey(VK_TAB);
    WaitForFocus("Command3");
    WaitForFramed({"Rename!"});
    EXPECT_TRUE(IsFramedAsDefault(app.Control("Command3")));

    // The third row's "Rename!" (Command4); without a game it renames nothing
    // and shows no message, and the names it reads afterwards, none, empty
    // the eight boxes once it has ended.
    const Window other = app.Control("Command4");
    e2e::ClickWithTheMouse(CentreOf(other));
    WaitForFocus("Command4");
    driver::WaitUntil(
        [&] {
            for (const char* box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7",
                                    "Text8"}) {
                if (!app.Control(box).Text().empty()) return false;
            }
            return true;
        },
        "the eight name boxes emptied by the rename", kStep);
    WaitForFramed({"Rename!"});
    EXPECT_TRUE(IsFramedAsDefault(other));
    EXPECT_FALSE(IsFramedAsDefault(app.Control("Command3")));

    // Into a text box: no button has the focus, none looks like the default.
    e2e::ClickWithTheMouse(CentreOf(app.Control("Text5")));
    WaitForFocus("Text5");
    WaitForFramed({});
}

// Both dialogs are sizable, but shrunk as far as a user can, their client area
// still holds every control: right to the file list's edge (3480 + 3135 twips)
// and down to the buttons' foot (3480 + 375 twips), 441 x 257 pixels at 96 dpi.
TEST_F(QuellmarkLook, ASnapshotDialogShrinksNoFurtherThanItsControls) {
    const struct {
        const char* opener;
        const char* caption;
    } dialogs[] = {{"Command13", "Load Snapshot"}, {"Command12", "Save Snapshot"}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.caption);
        app.Control(dialog.opener).Click();
        const Window window =
            driver::WaitForWindow(app.Process().Id(), e2e::kFormClass, dialog.caption);
        EXPECT_NE(GetWindowLongPtrW(window.Handle(), GWL_STYLE) & WS_THICKFRAME, 0);

        SetWindowPos(window.Handle(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(ClientArea(window), (PixelRect{0, 0, 441, 257}));

        // And it grows again as a user drags it wider.
        SetWindowPos(window.Handle(), nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
        RECT outer;
        GetWindowRect(window.Handle(), &outer);
        EXPECT_EQ(outer.right - outer.left, 700);
        EXPECT_EQ(outer.bottom - outer.top, 400);

        window.Close();
        window.WaitUntilGone();
    }
}

}  // namespace
}  // namespace quellmark
