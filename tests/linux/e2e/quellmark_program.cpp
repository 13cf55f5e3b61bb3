#include "quellmark_program.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "e2e_session.h"

namespace quellmark::linuxtest {
namespace {

constexpr Milliseconds kWindowTimeout{20000};
constexpr Milliseconds kMessageTimeout{20000};
constexpr Milliseconds kUncoverTimeout{5000};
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
    const TestDisplay::Point at = PointOf(*display_, dpi_, window, form, control);
    // A window that has just gone (a manager's frame lingers a moment) or
    // come may still cover the point; the click waits for it, a while.
    const xcb_window_t frame = display_->TopLevelOf(window);
    WaitUntil([&] { return display_->TopLevelAt(at.x, at.y) == frame; }, kUncoverTimeout);
    input.Click(at.x, at.y);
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
    if (!WaitUntil([&] { return display_->FocusIn(window); }, kWindowTimeout)) {
        throw std::runtime_error("the window \"" + display_->Caption(window) +
                                 "\" did not take the keyboard");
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
    display_->Close(main_);
    return process_.Wait(kWindowTimeout);
}

}  // namespace quellmark::linuxtest
