#include "quellmark_program.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "e2e_session.h"

namespace quellmark::linuxtest {
namespace {

constexpr Milliseconds kWindowTimeout{20000};
// How long a window of the Windows build may take to get the keyboard from
// the manager before it is clicked, as a player would.
constexpr Milliseconds kWineFocusGrace{3000};
constexpr Milliseconds kMessageTimeout{20000};
constexpr Milliseconds kUncoverTimeout{5000};
// A whole operation on a level of the most sectors, under the sanitizers, on
// a busy machine.
constexpr Milliseconds kIdleTimeout{120000};
constexpr Milliseconds kEffectTimeout{10000};
// Wine lays windows out at the dots per inch of its prefix's settings, 96
// unless a user changes them, whatever the screen's.
constexpr int kWineDpi = 96;

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

QuellmarkProgram::QuellmarkProgram(const TestDisplay& display, ChildProcess process,
                                   xcb_window_t main, std::string log, int dpi)
    : display_(&display),
      process_(std::move(process)),
      main_(main),
      log_(std::move(log)),
      dpi_(dpi) {}

QuellmarkProgram QuellmarkProgram::Start(const TestDisplay& display, const QuellmarkRun& run) {
    if ((run.program.empty() ? SessionOptions::Get().quellmark : run.program).empty()) {
        throw std::runtime_error("no --quellmark PATH given");
    }
    // It starts in its folder; a path from the test's own stays valid there.
    const std::string program = std::filesystem::absolute(
        run.program.empty() ? SessionOptions::Get().quellmark : run.program);
    if (run.folder.empty()) throw std::runtime_error("Quellmark needs a folder to start in");
    mkdir(run.folder.c_str(), 0755);
    std::vector<std::string> command = run.runAs;
    const bool underWine = EndsWith(program, ".exe");
    if (underWine) {
        command.insert(command.end(), {"wine", program});
    } else {
        command.push_back("env");
        command.insert(command.end(), run.environment.begin(), run.environment.end());
        command.insert(command.end(), {"HOME=" + run.folder, program});
    }
    const std::string log = Session::ScratchFile(run.logName);
    ChildProcess process = ChildProcess::Start(command, log, false, run.folder);
    const std::uint32_t id = process.Id();
    xcb_window_t main = 0;
    const bool up = WaitUntil(
        [&] {
            if (!process.Running()) throw std::runtime_error("Quellmark ended at its start");
            main = display.WindowOfProcess(id, std::string(kMainForm.caption));
            return main != 0;
        },
        kWindowTimeout);
    if (!up) throw std::runtime_error("Quellmark's main window did not show");
    display.WaitUntilPlaced(main);
    return QuellmarkProgram(display, std::move(process), main, log,
                            underWine ? kWineDpi : display.Dpi());
}

xcb_window_t QuellmarkProgram::Window(const std::string& caption) const {
    return display_->WindowOfProcess(Id(), caption);
}

xcb_window_t QuellmarkProgram::WaitForWindow(const std::string& caption) const {
    xcb_window_t window = 0;
    if (!WaitUntil([&] { return (window = Window(caption)) != 0; }, kWindowTimeout)) {
        throw std::runtime_error("no window \"" + caption + "\" showed");
    }
    if (placed_.insert(window).second) display_->WaitUntilPlaced(window);
    return window;
}

void QuellmarkProgram::WaitUntilGone(const std::string& caption) const {
    if (!WaitUntil([&] { return Window(caption) == 0; }, kWindowTimeout)) {
        throw std::runtime_error("the window \"" + caption + "\" stayed");
    }
}

std::vector<std::string> QuellmarkProgram::Lines() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    std::string line;
    // A line is whole once its end has been written.
    while (std::getline(in, line)) {
        if (!in.eof()) lines.push_back(line);
    }
    return lines;
}

void QuellmarkProgram::WaitForLines(std::size_t count) const {
    if (WaitUntil([&] { return Lines().size() >= count; }, kMessageTimeout)) return;
    std::string had;
    for (const std::string& line : Lines()) had += "\n  " + line;
    throw std::runtime_error("Quellmark wrote " + std::to_string(Lines().size()) +
                             " lines, not " + std::to_string(count) + ":" + had);
}

void QuellmarkProgram::Click(XInput& input, const SeenForm& form,
                             std::string_view control) const {
    const xcb_window_t window = WaitForWindow(std::string(form.caption));
    ClickAt(input, window, PointOf(*display_, dpi_, window, form, control));
}

void QuellmarkProgram::ClickAt(XInput& input, xcb_window_t window, TestDisplay::Point at) const {
    // A window that has just gone (a manager's frame lingers a moment) or
    // come may still cover the point.
    const xcb_window_t frame = display_->TopLevelOf(window);
    WaitUntil([&] { return display_->TopLevelAt(at.x, at.y) == frame; },
              "the point " + std::to_string(at.x) + "," + std::to_string(at.y) + " of \"" +
                  display_->Caption(window) + "\" uncovered",
              kUncoverTimeout, [&] {
                  return "\"" + display_->Caption(display_->TopLevelAt(at.x, at.y)) +
                         "\" lies there";
              });
    display_->WaitUntilDrawnAgain(window, at, kIdleTimeout);
    input.Click(at.x, at.y);
}

void QuellmarkProgram::SelectOption(XInput& input, std::string_view option) const {
    Click(input, kMainForm, option);
    auto selected = [&] {
        for (const char* other : {"Option1", "Option2", "Option3"}) {
            if (ShownSelected(other) != (other == option)) return false;
        }
        return true;
    };
    WaitUntil(selected, "\"" + std::string(option) + "\" shown selected alone", kEffectTimeout);
}

std::optional<bool> QuellmarkProgram::ShownSelected(std::string_view option) const {
    // The circle, 13 pixels across at 96 dpi, starts the control and is
    // centred in its height: white, with a dot in its middle when selected
    // (black, or Wine's blue while the option has the focus).
    const int middle = (13 * dpi_ + 48) / 96 / 2;
    const TestDisplay::Point at = PointOf(*display_, dpi_, main_, kMainForm, option, middle - 1);
    const std::vector<std::uint8_t> pixels = display_->Pixels(at.x, at.y - 1, 2, 2);
    int dot = 0;
    int white = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int least = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
        dot += least < 128 ? 1 : 0;
        white += least > 192 ? 1 : 0;
    }
    if (dot == 4) return true;
    if (white == 4) return false;
    return std::nullopt;
}

void QuellmarkProgram::WaitUntilIdle() const {
    // A few pixels in from the corner of the window's inside, which no other
    // window of the program's covers.
    const TestDisplay::Point origin = display_->Origin(main_);
    display_->WaitUntilDrawnAgain(main_, {origin.x + 4, origin.y + 4}, kIdleTimeout);
}

std::vector<std::uint8_t> QuellmarkProgram::Shown(std::string_view control) const {
    const TwipsPlace& place = PlaceOf(kMainForm, control);
    const TestDisplay::Point corner = PointOf(*display_, dpi_, main_, kMainForm, control, 0, 0);
    return display_->Pixels(corner.x, corner.y, PixelsOf(place.width, dpi_),
                            PixelsOf(place.height, dpi_));
}

std::vector<std::uint8_t> QuellmarkProgram::Drawn(std::string_view control) const {
    std::vector<std::uint8_t> last;
    const bool drawn = WaitUntil(
        [&] {
            std::vector<std::uint8_t> now = Shown(control);
            const bool lit = std::any_of(now.begin(), now.end(), [](std::uint8_t b) { return b; });
            const bool dark = std::count(now.begin(), now.end(), 0) > 0;
            const bool steady = now == last;
            last = std::move(now);
            return lit && dark && steady;
        },
        kWindowTimeout);
    if (!drawn) throw std::runtime_error(std::string(control) + " was not drawn");
    return last;
}

void QuellmarkProgram::TakeSnapshot(XInput& input) const {
    const std::vector<std::uint8_t> before = Drawn("Label14");
    Click(input, kMainForm, "Command9");
    if (!WaitUntil([&] { return Shown("Label14") != before; }, kMessageTimeout)) {
        throw std::runtime_error("the snapshot's level did not show after Take a Snapshot");
    }
}

void QuellmarkProgram::GiveKeyboardTo(XInput& input, xcb_window_t window) const {
    display_->WaitUntilPlaced(window);
    // Without a manager, and where Wine leaves the focus be, the keyboard
    // goes to the window under the pointer.
    if (display_->FocusFollowsPointer()) {
        const TestDisplay::Point origin = display_->Origin(window);
        input.MoveTo(origin.x + 2, origin.y + 2);
    }
    // Under load, openbox now and then offers a new box of the Windows build
    // the focus once (WM_TAKE_FOCUS, as its focus log shows) and Wine does
    // not take it: the box shows without the keyboard, for the player as for
    // the test. A click on the box, where it has no control, gives it the
    // keyboard as it would the player's; a native window gets no such help.
    const bool wine = display_->InstanceName(window).ends_with(".exe");
    if (wine && display_->ManagerRuns() &&
        !WaitUntil([&] { return display_->FocusIn(window); }, kWineFocusGrace)) {
        const TestDisplay::Point origin = display_->Origin(window);
        std::cerr << "note: \"" << display_->Caption(window)
                  << "\" of the Windows build showed without the keyboard; clicked on it\n";
        input.Click(origin.x + 3, origin.y + 3);
    }
    if (!WaitUntil([&] { return display_->FocusIn(window); }, kWindowTimeout)) {
        throw std::runtime_error("the window \"" + display_->Caption(window) + "\" of " +
                                 display_->InstanceName(window) +
                                 " did not take the keyboard; it is with " +
                                 display_->FocusHolder());
    }
}

void QuellmarkProgram::AnswerMessage(XInput& input, const std::string& title) const {
    const xcb_window_t box = WaitForWindow(title);
    // The box's OK button has the focus; Enter presses it.
    GiveKeyboardTo(input, box);
    input.Press(Key::Return);
    WaitUntilGone(title);
}

std::string QuellmarkProgram::Ending() {
    const int status = process_.Wait(Milliseconds(0));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

int QuellmarkProgram::Close() {
    WaitUntilIdle();
    display_->Close(main_);
    return process_.Wait(kWindowTimeout);
}

}  // namespace quellmark::linuxtest
