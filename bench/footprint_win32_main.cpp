// quellmark_footprint.exe: what Quellmark costs the machine. Starts
// quellmark.exe several times and times each start until its main window is
// shown with its controls, then opens every window it has and reads the
// process's working set. Every process started here is ended by its own handle.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "program.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"
#include "wait.h"
#include "window.h"

namespace {

using namespace quellmark;
using Clock = std::chrono::steady_clock;

// The same array serves the wide window search here and, as narrow text, the driver's waits for
// the other windows, so it stays plain ASCII: ShownMainWindow widens it character by character.
constexpr char kFormClass[] = "QuellmarkForm";
constexpr driver::Milliseconds kStartTimeout{10000};
constexpr driver::Milliseconds kDialogTimeout{3000};
// Long enough for the windows just opened to have painted.
constexpr driver::Milliseconds kSettle{500};

// The main window of `processId`, once it is visible and has its controls.
HWND ShownMainWindow(std::uint32_t processId) {
    // The end is moved back by one to drop the array's closing zero, which leaves the 13
    // characters of the class name.
    const std::wstring className(std::begin(kFormClass), std::end(kFormClass) - 1);
    const std::wstring caption(kProgramTitle.begin(), kProgramTitle.end());
    HWND window = nullptr;
    // Passing the last window found makes each search go on after it. Another running copy has the
    // same class and caption, so the first match may belong to a different process. A null result
    // ends the walk, and StartQuellmark simply asks again.
    while ((window = FindWindowExW(nullptr, window, className.c_str(), caption.c_str())) !=
           nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window) &&
            GetWindow(window, GW_CHILD) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// StartQuellmark fills this by position, so the order of the fields matters.
struct Started {
    driver::Program program;
    driver::Window main;
    double millis;
};

Started StartQuellmark(const std::string& path) {
    // The clock is read before the process is created, so loading the program counts as part of
    // its start.
    const Clock::time_point start = Clock::now();
    driver::Program program = driver::Program::Start(path);
    HWND main = nullptr;
    while ((main = ShownMainWindow(program.Id())) == nullptr) {
        // The limit is checked only after a failed search, so a window that is found counts even
        // if it came late. The text below spells out kStartTimeout's 10000 ms by hand; change both
        // together.
        if (Clock::now() - start > kStartTimeout) {
            throw driver::DriverError("quellmark.exe showed no main window within 10 s");
        }
        // The pause sets how finely a start is timed: a window may be up to one pause old when it
        // is seen, and Windows may stretch 1 ms to a whole timer tick.
        Sleep(1);
    }
    const double millis =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return {std::move(program), driver::Window(main), millis};
}

// Closes the main window, which closes the others and ends the program; ends
// it by its handle if it does not go.
void Close(Started& started) {
    started.main.Close();
    // Only the wait is covered. An error from closing the window goes on to the caller.
    try {
        started.program.WaitForExit();
    } catch (const driver::DriverError&) {
        started.program.End();
    }
}

PROCESS_MEMORY_COUNTERS MemoryOf(const driver::Program& program) {
    PROCESS_MEMORY_COUNTERS counters{};
    // Windows expects the structure's size in cb as well as in the last argument.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(program.Handle(), &counters, sizeof counters)) {
        throw driver::DriverError("GetProcessMemoryInfo failed: Windows error " +
                                  std::to_string(GetLastError()));
    }
    return counters;
}

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Takes a copy, because it sorts: MeasureStarts still needs its own order to name the first start.
// The list must not be empty. Seven values give the one at index 3, four give the mean of those at
// 1 and 2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Needs at least one start, which main's clamp ensures; with none, the lowest, the highest and the
// median would have nothing to read. Each program is closed before the next starts, so that two
// never compete.
void MeasureStarts(const std::string& path, int starts) {
    std::vector<double> millis;
    for (int i = 0; i < starts; ++i) {
        Started started = StartQuellmark(path);
        millis.push_back(started.millis);
        Close(started);
    }
    const auto [low, high] = std::minmax_element(millis.begin(), millis.end());
    std::printf("start to main window shown: median %.0f ms over %d starts "
                "(lowest %.0f, highest %.0f, first %.0f)\n",
                Median(millis), starts, *low, *high, millis.front());
}

void MeasureWorkingSet(const std::string& path, driver::Milliseconds hold) {
    Started started = StartQuellmark(path);
    const std::uint32_t processId = started.program.Id();
    std::this_thread::sleep_for(kSettle);
    // Read before any other window is asked for, since the second reading is compared with this
    // one.
    const PROCESS_MEMORY_COUNTERS alone = MemoryOf(started.program);

    const FormTable& main = MainForm();
    started.main.PostCommand(MenuIdOf(main, "mnuHelp"));
    driver::WaitForWindow(processId, kFormClass, std::string(HelpForm().caption));
    started.main.PostCommand(MenuIdOf(main, "mnuAbout2"));
    driver::WaitForWindow(processId, kFormClass, std::string(AboutForm().caption));
    std::string opened = "main window, Help, About";
    started.main.ControlById(ControlIdOf(main, "Command13")).Click();
    try {
        // A dialog that does not come within kDialogTimeout is no failure: the error is caught and
        // the printed list of windows says so, which keeps the second figure honest about what was
        // open.
        driver::WaitUntil(
            [&] {
                for (const driver::Window& window : driver::TopLevelWindows(processId)) {
                    // The title alone is not enough; the window must also have its controls, or
                    // the reading could fall in the middle of its creation.
                    if (!window.Children().empty() && window.Text() == "Load Snapshot") {
                        return true;
                    }
                }
                return false;
            },
            "the Load Snapshot dialog", kDialogTimeout);
        opened += ", Load Snapshot";
    } catch (const driver::DriverError&) {
        opened += " (this build opens no Load Snapshot dialog)";
    }
    std::this_thread::sleep_for(kSettle);
    const PROCESS_MEMORY_COUNTERS all = MemoryOf(started.program);
    if (hold.count() > 0) {
        // Lets a script look at the process from outside while all is open.
        std::printf("holding the windows open for %lld ms\n", static_cast<long long>(hold.count()));
        // Without the flush, a script reading through a pipe could see this line only after the
        // hold is over.
        std::fflush(stdout);
        std::this_thread::sleep_for(hold);
    }
    Close(started);

    std::printf("working set with the main window alone: %.1f MiB\n", MiB(alone.WorkingSetSize));
    std::printf("working set with %s open: %.1f MiB, peak %.1f MiB\n", opened.c_str(),
                MiB(all.WorkingSetSize), MiB(all.PeakWorkingSetSize));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Must run before the loop below, which knows only --starts and --hold-ms and answers
        // anything else, --program included, with the usage text.
        driver::TakeProgramArguments(argc, argv);
        int starts = 7;
        int holdMillis = 0;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--starts" && i + 1 < argc) {
                // Text that is no number reads as 0 and is raised to 1, so MeasureStarts has a
                // sample. A flag without its value falls through to the usage text.
                starts = std::clamp(std::atoi(argv[++i]), 1, 100);
            } else if (argument == "--hold-ms" && i + 1 < argc) {
                holdMillis = std::clamp(std::atoi(argv[++i]), 0, 60000);
            } else {
                std::fprintf(stderr, "usage: quellmark_footprint.exe --program quellmark=PATH "
                                     "[--starts N] [--hold-ms MS]\n");
                return 2;
            }
        }
        const std::string path = driver::ProgramPath("quellmark");
        std::printf("\n== Footprint of %s\n", path.c_str());
        MeasureStarts(path, starts);
        MeasureWorkingSet(path, driver::Milliseconds(holdMillis));
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quellmark_footprint: %s\n", error.what());
        return 2;
    }
}
