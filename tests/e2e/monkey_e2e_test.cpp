// The monkey: thousands of random clicks, keys and menu commands over all of
// Quellmark's windows, with the simulator running and a cheater tampering
// between them, message boxes answered as they appear. Quellmark must stay
// alive and answering, keep a bounded number of windows and flat memory, and
// end cleanly when its main window is closed.
//
// Clicks and keys are real input (SendInput), which Wine delivers as the mouse
// and the keyboard would: a disabled window and a window under a modal box
// take none of it, so what reaches Quellmark is what a user could do. Menu
// commands cannot be clicked across processes and are posted; some clicks are
// posted too, as those reach even disabled windows under Wine and so try the
// program's own guards. The monkey goes wherever the drive and directory lists
// lead and saves what it likes there, so it runs in a Wine session whose
// drives show only a folder of its own (tests/harness/wine-sandbox).
//
// QUELLMARK_MONKEY_SEED replays a run; QUELLMARK_LONG_TESTS=1 makes it ten
// times as long.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game_sim.h"
#include "ops/snapshot_codec.h"
#include "pending_click.h"
#include "quellmark_app.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using driver::Cheat;
using driver::GameSim;
using driver::Milliseconds;
using driver::Window;
using e2e::QuellmarkApp;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDefaultSeed = 20240601;
constexpr int kDefaultEvents = 2500;
constexpr int kTamperEvery = 20;
constexpr int kSampleEvery = 100;
// The main window, Help, About, one snapshot dialog, a message box and a
// list's drop-down: six at most, whatever the order of the clicks.
constexpr std::size_t kMaxTopLevelWindows = 6;
// Growth of the private memory from the end of the warm-up to the end that
// still counts as flat: Wine's heaps grow in steps of a few hundred KiB. A
// leak of 64 KiB per click adds some 8 MiB in 800 events.
constexpr double kFlatMiB = 3.0;

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::uint32_t Seed() {
    const char* seed = std::getenv("QUELLMARK_MONKEY_SEED");
    return seed ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : kDefaultSeed;
}

int EventCount() {
    const char* flag = std::getenv("QUELLMARK_LONG_TESTS");
    return flag && std::string(flag) == "1" ? 10 * kDefaultEvents : kDefaultEvents;
}

PROCESS_MEMORY_COUNTERS MemoryOf(const driver::Program& program) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(program.Handle(), &counters, sizeof counters)) {
        throw driver::DriverError("GetProcessMemoryInfo failed: error " +
                                  std::to_string(GetLastError()));
    }
    return counters;
}

// The form a top-level window of Quellmark's realises, by its caption.
const FormTable* FormOf(const Window& window) {
    if (window.ClassName() != e2e::kFormClass) return nullptr;
    const std::string caption = window.Text();
    for (const FormTable* form :
         {&MainForm(), &AboutForm(), &HelpForm(), &LoadSnapshotForm(), &SaveSnapshotForm()}) {
        if (caption == form->caption) return form;
    }
    return nullptr;
}

struct Key {
    WORD code;
    bool shift;
};

// No Alt: with the menu bar open a letter or Enter could reach "E&xit".
const Key kKeys[] = {{VK_TAB, false},  {VK_TAB, true},    {VK_SPACE, false}, {VK_RETURN, false},
                     {VK_ESCAPE, false}, {VK_UP, false},  {VK_DOWN, false},  {VK_LEFT, false},
                     {VK_RIGHT, false}, {VK_HOME, false}, {VK_END, false},   {VK_BACK, false},
                     {VK_DELETE, false}, {'A', false},    {'S', true},       {'N', false},
                     {'P', false},      {'7', false},     {VK_OEM_PERIOD, false}};

const Cheat kCheats[] = {Cheat::Flood, Cheat::Disco, Cheat::Gravity, Cheat::HighAsciiName,
                         Cheat::ChangeLevel};

enum class Event { MouseClick, DoubleClick, Key, MenuCommand, PostedClick, CloseWindow, Activate };

const char* NameOf(Event event) {
    switch (event) {
        case Event::MouseClick: return "mouse clicks";
        case Event::DoubleClick: return "double-clicks";
        case Event::Key: return "keys";
        case Event::MenuCommand: return "menu commands";
        case Event::PostedClick: return "posted clicks";
        case Event::CloseWindow: return "window closes";
        case Event::Activate: break;
    }
    return "activations";
}

class Monkey {
public:
    Monkey(QuellmarkApp& app, std::uint32_t seed) : app_(app), random_(seed) {}

    // One random event; false when it found nothing to do.
    bool Play(Event event) {
        switch (event) {
            case Event::MouseClick: return MouseClick(false);
            case Event::DoubleClick: return MouseClick(true);
            case Event::Key: return PressKey();
            case Event::MenuCommand: {
                const char* entries[] = {"mnuHelp", "mnuAbout2"};
                app_.MainWindow().PostCommand(MenuIdOf(MainForm(), entries[Pick(2)]));
                return true;
            }
            case Event::PostedClick: {
                const std::vector<Window> buttons = Buttons();
                if (buttons.empty()) return false;
                buttons[Pick(buttons.size())].Click();
                return true;
            }
            case Event::CloseWindow: {
                std::vector<Window> others;
                for (const Window& window : Windows()) {
                    if (window.Handle() != app_.MainWindow().Handle()) others.push_back(window);
                }
                if (others.empty()) return false;
                others[Pick(others.size())].Close();
                return true;
            }
            case Event::Activate: {
                const std::vector<Window> windows = Windows();
                if (windows.empty()) return false;
                SetForegroundWindow(windows[Pick(windows.size())].Handle());
                return true;
            }
        }
        return false;
    }

    Event NextEvent() {
        const int roll = static_cast<int>(Pick(100));
        if (roll < 40) return Event::MouseClick;
        if (roll < 47) return Event::DoubleClick;
        if (roll < 75) return Event::Key;
        if (roll < 83) return Event::MenuCommand;
        if (roll < 90) return Event::PostedClick;
        if (roll < 95) return Event::CloseWindow;
        return Event::Activate;
    }

    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Quellmark's visible top-level windows: its forms and message boxes.
    std::vector<Window> Windows() const { return driver::TopLevelWindows(app_.Process().Id()); }

private:
    bool MouseClick(bool twice) {
        const std::vector<Window> windows = Windows();
        if (windows.empty()) return false;
        const Window& window = windows[Pick(windows.size())];
        std::vector<Window> targets = window.Children();
        targets.push_back(window);
        const Window& target = targets[Pick(targets.size())];
        RECT rect;
        if (!GetWindowRect(target.Handle(), &rect) || rect.right <= rect.left) return false;
        const POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        // What lies on top there gets the click; the simulator's window must
        // not, or the cheater's buttons would be pressed at random.
        DWORD owner = 0;
        GetWindowThreadProcessId(WindowFromPoint(point), &owner);
        if (owner != app_.Process().Id()) return false;
        e2e::ClickWithTheMouse(point);
        if (twice) e2e::ClickWithTheMouse(point);
        return true;
    }

    bool PressKey() {
        const HWND foreground = GetForegroundWindow();
        DWORD owner = 0;
        GetWindowThreadProcessId(foreground, &owner);
        if (owner != app_.Process().Id()) {
            SetForegroundWindow(app_.MainWindow().Handle());
            return false;
        }
        const Key& key = kKeys[Pick(std::size(kKeys))];
        e2e::PressKey(key.code, key.shift);
        return true;
    }

    std::vector<Window> Buttons() const {
        std::vector<Window> buttons;
        for (const Window& window : Windows()) {
            for (const Window& child : window.Children()) {
                if (child.ClassName() == "Button") buttons.push_back(child);
            }
        }
        return buttons;
    }

    QuellmarkApp& app_;
    std::mt19937 random_;
};

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The folder Quellmark starts in, with snapshot files for its dialogs to find.
class MonkeyFolder {
public:
    MonkeyFolder() : path_(fs::current_path() / ("monkey-" + std::to_string(GetCurrentProcessId()))) {
        fs::remove_all(path_);
        fs::create_directories(path_ / "sub");
        LevelSnapshot snapshot;
        snapshot.SectorCount = {2, 0};
        snapshot.LevelName[0] = std::string("canyon_oasis.jkl").append(5, '\0');
        snapshot.SectorBytes.assign(3, 1);
        snapshot.SectorTriples.assign(3, {1, 2, 3, 0});
        snapshot.SectorPairs.assign(3, {4, 5, 0});
        const std::vector<std::uint8_t> bytes = EncodeSnapshot(snapshot).bytes;
        WriteFile(path_ / "canyon.snp", bytes);
        WriteFile(path_ / "cut.snp", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
    }
    ~MonkeyFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    MonkeyFolder(const MonkeyFolder&) = delete;
    MonkeyFolder& operator=(const MonkeyFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

TEST(Monkey, ThousandsOfRandomEventsLeaveQuellmarkAliveBoundedAndFlat) {
    const std::uint32_t seed = Seed();
    const int events = EventCount();
    std::printf("monkey: seed %u (QUELLMARK_MONKEY_SEED=%u replays it), %d events\n", seed, seed,
                events);
    std::fflush(stdout);

    MonkeyFolder folder;
    QuellmarkApp app = QuellmarkApp::Start(folder.Path().string());
    GameSim sim = GameSim::Start({.sectors = 200});
    // Away from Quellmark's windows, so that no click meant for them lands on it.
    SetWindowPos(sim.MainWindow().Handle(), nullptr, 760, 560, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetForegroundWindow(app.MainWindow().Handle());
    Monkey monkey(app, seed);
    std::mt19937 cheater(seed + 1);

    std::map<Event, int> played;
    int skipped = 0;
    int raced = 0;
    std::map<std::string, int> messages;  // the boxes answered, by their start
    std::map<std::string, int> formsSeen;  // events after which each form was open
    std::size_t mostWindows = 0;
    std::vector<SIZE_T> privateBytes;
    SIZE_T peakWorkingSet = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= events; ++i) {
        const Event event = monkey.NextEvent();
        const bool answer = monkey.Pick(10) < 7;
        // A window may go while the monkey looks at it, by its own doing or
        // Quellmark's; that event then does nothing.
        try {
            if (monkey.Play(event)) {
                ++played[event];
            } else {
                ++skipped;
            }
            std::this_thread::sleep_for(Milliseconds(5));
            if (answer) {
                for (const e2e::ShownMessage& shown : e2e::AnswerMessageBoxes(app.Process().Id())) {
                    ++messages[shown.title + ": " + shown.text.substr(0, 60)];
                }
            }
        } catch (const driver::DriverError&) {
            ++raced;
        }
        if (i % kTamperEvery == 0 && sim.Process().IsRunning()) {
            sim.Play(kCheats[std::uniform_int_distribution<std::size_t>(
                0, std::size(kCheats) - 1)(cheater)]);
        }

        ASSERT_TRUE(app.Process().IsRunning()) << "Quellmark ended at event " << i;
        const std::vector<Window> open = monkey.Windows();
        const std::size_t windows = open.size();
        mostWindows = std::max(mostWindows, windows);
        for (const Window& window : open) {
            try {
                if (const FormTable* form = FormOf(window)) ++formsSeen[std::string(form->name)];
            } catch (const driver::DriverError&) {
            }
        }
        ASSERT_LE(windows, kMaxTopLevelWindows) << "at event " << i;
        if (i % kSampleEvery == 0) {
            DWORD_PTR result = 0;
            ASSERT_NE(SendMessageTimeoutW(app.MainWindow().Handle(), WM_NULL, 0, 0,
                                          SMTO_ABORTIFHUNG, 5000, &result),
                      0)
                << "Quellmark stopped answering at event " << i;
            const PROCESS_MEMORY_COUNTERS memory = MemoryOf(app.Process());
            privateBytes.push_back(memory.PagefileUsage);
            peakWorkingSet = std::max(peakWorkingSet, memory.PeakWorkingSetSize);
        }
    }
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();

    // Flat: the last samples hold no more than the first after the warm-up.
    ASSERT_GE(privateBytes.size(), 4u);
    const double warm = MiB(privateBytes[1]);
    const double last = MiB(privateBytes.back());
    const double most = MiB(*std::max_element(privateBytes.begin(), privateBytes.end()));
    std::printf("monkey: %d events in %lld s:", events, seconds);
    for (const auto& [event, count] : played) std::printf(" %d %s,", count, NameOf(event));
    int answered = 0;
    for (const auto& [text, count] : messages) answered += count;
    std::printf(" %d found nothing to do, %d met a window going; %d message boxes answered; %d "
                "cheats played\n",
                skipped, raced, answered, events / kTamperEvery);
    for (const auto& [form, count] : formsSeen) {
        std::printf("monkey: %s open after %d events\n", form.c_str(), count);
    }
    for (const auto& [text, count] : messages) {
        std::printf("monkey: %4d x %s\n", count, text.c_str());
    }
    std::printf("monkey: at most %zu top-level windows; private memory %.1f MiB after the warm-up, "
                "%.1f MiB at the end, %.1f MiB at most; peak working set %.1f MiB\n",
                mostWindows, warm, last, most, MiB(peakWorkingSet));
    const std::size_t stride = (privateBytes.size() + 24) / 25;
    std::printf("monkey: private memory every %zu events (MiB):", stride * kSampleEvery);
    for (std::size_t i = stride - 1; i < privateBytes.size(); i += stride) {
        std::printf(" %.1f", MiB(privateBytes[i]));
    }
    std::printf("\n");
    EXPECT_LE(last - warm, kFlatMiB);

    // Ends cleanly on close, once the boxes and dialogs are answered.
    driver::WaitUntil(
        [&] {
            e2e::AnswerMessageBoxes(app.Process().Id());
            for (const Window& window : monkey.Windows()) {
                if (window.Handle() != app.MainWindow().Handle()) window.Close();
            }
            return monkey.Windows().size() == 1 && app.MainWindow().IsEnabled();
        },
        "only the main window open");
    app.MainWindow().Close();
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
    // Writes at another version's addresses may have hit the simulator's own
    // data; that is its affair, not Quellmark's.
    std::printf("monkey: the simulator %s\n",
                sim.Process().IsRunning() ? "still runs" : "ended on the way");
}

}  // namespace
}  // namespace quellmark
