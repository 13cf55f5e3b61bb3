// Quellmark started from a test, its windows found and driven by the names of
// the form tables: a control by its table name, a menu entry by its name, a
// form by its caption. Its path comes from `--program quellmark=PATH`.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "game_sim.h"
#include "program.h"
#include "ui/form_table.h"
#include "ui/twips.h"
#include "window.h"

namespace quellmark::e2e {

inline constexpr char kFormClass[] = "QuellmarkForm";

class QuellmarkApp {
public:
    // Starts Quellmark in `workingDirectory` (empty: the test's) and waits
    // until its main window shows its controls.
    static QuellmarkApp Start(const std::string& workingDirectory = {},
                              const driver::StartOptions& options = {});

    const driver::Program& Process() const { return program_; }
    driver::Program& Process() { return program_; }
    const driver::Window& MainWindow() const { return main_; }

    // A control of the main window, or of `form` shown as `window`.
    driver::Window Control(std::string_view name) const;
    static driver::Window Control(const FormTable& form, const driver::Window& window,
                                  std::string_view name);

    // Sends BM_CLICK and returns once the click's handler has returned; for
    // operations that show no message box.
    void ClickAndWait(std::string_view name) const;
    // Sends the menu entry's WM_COMMAND and returns once it is handled.
    void ChooseMenu(std::string_view entryName) const;

    // The form's window once it is shown; throws if it does not appear.
    driver::Window WaitForForm(const FormTable& form) const;
    // The form's visible windows of this process, however many there are.
    std::size_t CountForms(const FormTable& form) const { return CountForms(form.caption); }
    std::size_t CountForms(std::string_view caption) const;

    // The control that has the keyboard focus in Quellmark's thread.
    HWND FocusedControl() const;
    // The table name of the focused control of `form`, or "" if none of it.
    std::string FocusedName(const FormTable& form, const driver::Window& window) const;

private:
    QuellmarkApp(driver::Program program, driver::Window main)
        : program_(std::move(program)), main_(main) {}

    driver::Program program_;
    driver::Window main_;
};

// Sends BM_CLICK to a control and returns once it is handled.
void ClickAndWait(const driver::Window& control);

// Presses and releases keys as the keyboard does, into the foreground window.
void PressKey(WORD key, bool shift = false);
// With Alt held, as a menu's access key.
void PressWithAlt(WORD key);
// The key held down until the keyboard has repeated it `repeats` times, and
// let go; all of it at once, behind whatever input came before.
void HoldKey(WORD key, int repeats);
// Clicks the left button at a point of the screen as the mouse does: the
// click goes to whatever window lies on top there, unless it takes no input.
void ClickWithTheMouse(POINT point);

// A control's rectangle in its top-level window's client area, in pixels.
PixelRect ClientRectOf(const driver::Window& control, const driver::Window& window);
PixelRect ClientArea(const driver::Window& window);

// The six fields of every sector of the running level that "Restore Level"
// writes back, in sector order.
std::vector<std::uint8_t> RestorableSectorFields(const driver::GameSim& sim);

// What the taskbar shows: visible top-level windows without an owner, unless
// they are tool windows, and owned ones only with WS_EX_APPWINDOW.
bool HasTaskbarEntry(const driver::Window& window);

}  // namespace quellmark::e2e
