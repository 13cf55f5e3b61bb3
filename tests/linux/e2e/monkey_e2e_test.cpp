// The monkey on the native program: thousands of seeded random clicks, keys
// and menu picks over all of Quellmark's FLTK windows, with the simulator
// running under Wine and a cheater pressing its buttons between them, the
// message boxes answered as they come. Quellmark must stay alive, keep a
// bounded number of windows and flat memory, write nothing to standard error
// but its message lines, and end cleanly when its main window is closed.
//
// Every click and key is real input through XTest, which goes where a user's
// would: to the window under the pointer or with the keyboard. Clicks land
// on the controls at the places the windows' descriptions give, or anywhere
// in a message box. Menus are picked with their access keys (Alt+A, then E
// or B); no other key holds Alt, so "E&xit" is never reached. The monkey goes
// wherever the drive and directory lists lead and saves what it likes there,
// so it runs in tests/harness/native-sandbox, whose files hold nothing of the
// machine's that can be written: "/" in the drive list is the sandbox's own.
//
// QUELLMARK_MONKEY_SEED replays a run; QUELLMARK_LONG_TESTS=1 makes it ten
// times as long; QUELLMARK_MONKEY_FLAT_MEMORY=0 leaves the memory unjudged.
#include <gtest/gtest.h>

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

#include "e2e_session.h"
#include "game_sim_process.h"
#include "quellmark_program.h"
#include "seen_places.h"
#include "test_display.h"
#include "x_input.h"

namespace quellmark::linuxtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDefaultSeed = 20240601;
constexpr int kDefaultEvents = 2500;
constexpr int kTamperEvery = 20;
constexpr int kSampleEvery = 100;
// The main window, Help, About, one snapshot dialog, a message box and a
// menu or a list's drop-down: six at most, whatever the order of the input.
constexpr std::size_t kMaxTopLevelWindows = 6;
// Growth of the resident memory from the end of the warm-up to the end that
// still counts as flat. A leak of 16 KiB per event adds some 37 MiB.
constexpr double kFlatMiB = 3.0;
constexpr Milliseconds kMenuTimeout{1500};

std::uint32_t Seed() {
    const char* seed = std::getenv("QUELLMARK_MONKEY_SEED");
    return seed ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : kDefaultSeed;
}

int EventCount() {
    const char* flag = std::getenv("QUELLMARK_LONG_TESTS");
    return flag && std::string(flag) == "1" ? 10 * kDefaultEvents : kDefaultEvents;
}

// Under the sanitizers, which hold freed memory back for a while, the
// resident memory says nothing about leaks: QUELLMARK_MONKEY_FLAT_MEMORY=0.
bool MemoryIsJudged() {
    const char* judged = std::getenv("QUELLMARK_MONKEY_FLAT_MEMORY");
    return !judged || std::string(judged) != "0";
}

// VmRSS and RssAnon of /proc/PID/status, in KiB.
struct Memory {
    long resident = 0;
    long anonymous = 0;
};

Memory MemoryOf(std::uint32_t processId) {
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    Memory memory;
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) memory.resident = std::stol(line.substr(6));
        if (line.starts_with("RssAnon:")) memory.anonymous = std::stol(line.substr(8));
    }
    return memory;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

bool IsMessageTitle(const std::string& caption) {
    return caption == "ERROR" || caption == "Success" || caption == "SUCCESS";
}

struct Stroke {
    Key key;
    bool shift;
};
// No Left or Right: in an open menu they walk over to "&File", whose only
// entry is "E&xit".
const Stroke kStrokes[] = {
    {Key::Tab, false},   {Key::Tab, true},  {Key::Space, false}, {Key::Return, false},
    {Key::Escape, false}, {Key::Up, false}, {Key::Down, false},  {Key::Home, false},
    {Key::End, false},   {Key::BackSpace, false}, {Key::Delete, false},
};
// Letters and signs of file names; typed into whichever box has the focus.
const char* const kTyped[] = {"a", "S", "n", "p", "7", "."};

const Cheat kCheats[] = {Cheat::Flood, Cheat::Disco, Cheat::Gravity, Cheat::HighAsciiName,
                         Cheat::ChangeLevel};

enum class Event { Click, DoubleClick, Key, MenuPick, CloseWindow, Activate };

const char* NameOf(Event event) {
    switch (event) {
        case Event::Click: return "clicks";
        case Event::DoubleClick: return "double-clicks";
        case Event::Key: return "keys";
        case Event::MenuPick: return "menu picks";
        case Event::CloseWindow: return "window closes";
        case Event::Activate: break;
    }
    return "activations";
}

const SeenForm* FormOfCaption(const std::string& caption) {
    for (const SeenForm* form : kSeenForms) {
        if (caption == form->caption) return form;
    }
    return nullptr;
}

class Monkey {
public:
    Monkey(const TestDisplay& display, XInput& input, QuellmarkProgram& app, std::uint32_t seed)
        : display_(display), input_(input), app_(app), random_(seed) {}

    Event NextEvent() {
        const std::size_t roll = Pick(100);
        if (roll < 45) return Event::Click;
        if (roll < 52) return Event::DoubleClick;
        if (roll < 82) return Event::Key;
        if (roll < 90) return Event::MenuPick;
        if (roll < 95) return Event::CloseWindow;
        return Event::Activate;
    }

    // One random event; false when it found nothing to do.
    bool Play(Event event) {
        switch (event) {
            case Event::Click: return Click(false);
            case Event::DoubleClick: return Click(true);
            case Event::Key: return PressKey();
            case Event::MenuPick: return PickMenu();
            case Event::CloseWindow: {
                std::vector<xcb_window_t> others;
                for (const xcb_window_t window : Windows()) {
                    if (window != app_.MainWindow() && !display_.Caption(window).empty()) {
                        others.push_back(window);
                    }
                }
                if (others.empty()) return false;
                display_.Close(others[Pick(others.size())]);
                return true;
            }
            case Event::Activate: {
                const std::vector<xcb_window_t> windows = Windows();
                if (windows.empty()) return false;
                display_.Activate(windows[Pick(windows.size())]);
                return true;
            }
        }
        return false;
    }

    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Quellmark's mapped top-level windows: its forms, message boxes, menus.
    std::vector<xcb_window_t> Windows() const { return display_.WindowsOfClient(app_.Id()); }

    // Closes every message box that is open; how many there were.
    int AnswerMessages() {
        int answered = 0;
        for (const xcb_window_t window : Windows()) {
            if (IsMessageTitle(display_.Caption(window))) {
                display_.Close(window);
                ++answered;
            }
        }
        return answered;
    }

private:
    bool Click(bool twice) {
        const std::vector<xcb_window_t> windows = Windows();
        if (windows.empty()) return false;
        const xcb_window_t window = windows[Pick(windows.size())];
        const std::string caption = display_.Caption(window);
        TestDisplay::Point at{};
        if (const SeenForm* form = FormOfCaption(caption)) {
            const SeenControl& control = form->controls[Pick(form->controls.size())];
            at = PointOf(display_, app_.Dpi(), window, *form, control.name);
        } else if (IsMessageTitle(caption)) {
            const TestDisplay::Point origin = display_.Origin(window);
            const TestDisplay::Point size = display_.Size(window);
            at = {origin.x + static_cast<int>(Pick(static_cast<std::size_t>(size.x))),
                  origin.y + static_cast<int>(Pick(static_cast<std::size_t>(size.y)))};
        } else {
            return false;  // a menu or a list's drop-down: the keys take care of it
        }
        // What lies on top there gets the click; the simulator's window must
        // not, or the cheater's buttons would be pressed at random.
        const xcb_window_t top = display_.TopLevelAt(at.x, at.y);
        const std::vector<xcb_window_t> ours = Windows();
        if (std::find(ours.begin(), ours.end(), top) == ours.end()) return false;
        if (twice) {
            input_.DoubleClick(at.x, at.y);
        } else {
            input_.Click(at.x, at.y);
        }
        return true;
    }

    // The keyboard goes to one of Quellmark's windows, else it is given to
    // the main window and no key is pressed.
    bool KeyboardIsOurs() {
        for (const xcb_window_t window : Windows()) {
            if (display_.FocusIn(window)) return true;
        }
        display_.Activate(app_.MainWindow());
        return false;
    }

    bool PressKey() {
        // A menu that opened late after a pick is closed first.
        CloseMenus();
        if (!KeyboardIsOurs()) return false;
        if (Pick(4) == 0) {
            input_.Type(kTyped[Pick(std::size(kTyped))]);
        } else {
            const Stroke& stroke = kStrokes[Pick(std::size(kStrokes))];
            input_.Press(stroke.key, stroke.shift);
        }
        return true;
    }

    // "H&elp" or "A&bout" of the "&About" menu, by their access keys, in the
    // main window. A menu left open is closed with Escape.
    bool PickMenu() {
        // A snapshot dialog holds the main window, a message box all windows.
        for (const xcb_window_t window : Windows()) {
            const std::string caption = display_.Caption(window);
            if (IsMessageTitle(caption) || caption == kLoadForm.caption ||
                caption == kSaveForm.caption) {
                return false;
            }
        }
        display_.Activate(app_.MainWindow());
        if (!display_.FocusIn(app_.MainWindow())) return false;
        const std::size_t before = Windows().size();
        input_.PressWithAlt('a');
        const bool opened = WaitUntil([&] { return Windows().size() > before; }, kMenuTimeout);
        if (opened) input_.Type(Pick(2) == 0 ? "e" : "b");
        CloseMenus();
        return opened;
    }

    // Menus and a list's drop-down, which have no caption.
    void CloseMenus() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            bool menu = false;
            for (const xcb_window_t window : Windows()) {
                menu = menu || display_.Caption(window).empty();
            }
            if (!menu) return;
            input_.Press(Key::Escape);
            std::this_thread::sleep_for(Milliseconds(50));
        }
    }

    const TestDisplay& display_;
    XInput& input_;
    QuellmarkProgram& app_;
    std::mt19937 random_;
};

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A snapshot file of two sectors of "canyon_oasis.jkl", laid out as the file
// format describes it (counts, name, bytes, then the two blocks of values).
std::vector<std::uint8_t> TwoSectorSnapshot() {
    std::vector<std::uint8_t> file = {2, 0, 0, 0, 21, 0};
    const std::string name("canyon_oasis.jkl\0\0\0\0\0", 21);
    file.insert(file.end(), name.begin(), name.end());
    file.insert(file.end(), {0, 0, 1, 1, 0});
    for (int value = 0; value < 12 + 9; ++value) file.insert(file.end(), {1, 0, 0, 0});
    return file;
}

TEST(Monkey, ThousandsOfRandomEventsLeaveQuellmarkAliveBoundedAndFlat) {
    const std::uint32_t seed = Seed();
    const int events = EventCount();
    std::printf("monkey: seed %u (QUELLMARK_MONKEY_SEED=%u replays it), %d events\n", seed, seed,
                events);
    std::fflush(stdout);

    // Quellmark's start directory and home, with snapshot files to find.
    const fs::path folder = fs::current_path() / "monkey";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    const std::vector<std::uint8_t> snapshot = TwoSectorSnapshot();
    WriteFile(folder / "canyon.snp", snapshot);
    WriteFile(folder / "cut.snp", {snapshot.begin(), snapshot.begin() + 40});

    const TestDisplay display;
    XInput input;
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = folder.string()});
    GameSimProcess sim = GameSimProcess::Start(display, {.sectors = 200});
    // Away from Quellmark's windows, so that no click meant for them lands on it.
    sim.MoveTo(display, 700, 500);
    display.Activate(app.MainWindow());
    Monkey monkey(display, input, app, seed);
    std::mt19937 cheater(seed + 1);

    std::map<Event, int> played;
    int skipped = 0;
    int raced = 0;
    int answered = 0;
    int cheats = 0;
    std::map<std::string, int> formsSeen;  // events after which each form was open
    std::size_t mostWindows = 0;
    std::vector<Memory> samples;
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
            if (answer) answered += monkey.AnswerMessages();
        } catch (const std::runtime_error&) {
            ++raced;
        }
        if (i % kTamperEvery == 0) {
            try {
                sim.Press(display, input,
                          kCheats[std::uniform_int_distribution<std::size_t>(
                              0, std::size(kCheats) - 1)(cheater)]);
                ++cheats;
            } catch (const std::runtime_error&) {
                // A window of Quellmark's covers the button for now.
            }
        }

        if (!app.Running()) {
            std::string said;
            for (const std::string& line : app.Lines()) said += "\n  " + line;
            FAIL() << "Quellmark ended (" << app.Ending() << ") at event " << i << " ("
                   << NameOf(event) << "); it wrote:" << said;
        }
        const std::vector<xcb_window_t> open = monkey.Windows();
        mostWindows = std::max(mostWindows, open.size());
        for (const xcb_window_t window : open) {
            if (const SeenForm* form = FormOfCaption(display.Caption(window))) {
                ++formsSeen[std::string(form->caption)];
            }
        }
        ASSERT_LE(open.size(), kMaxTopLevelWindows) << "at event " << i;
        if (i % kSampleEvery == 0) samples.push_back(MemoryOf(app.Id()));
    }
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();

    ASSERT_GE(samples.size(), 4u);
    const Memory warm = samples[1];
    const Memory last = samples.back();
    long most = 0;
    for (const Memory& sample : samples) most = std::max(most, sample.resident);
    std::printf("monkey: %d events in %lld s:", events, seconds);
    for (const auto& [event, count] : played) std::printf(" %d %s,", count, NameOf(event));
    std::printf(" %d found nothing to do, %d met a window going; %d message boxes answered; %d "
                "cheats played\n",
                skipped, raced, answered, cheats);
    for (const auto& [form, count] : formsSeen) {
        std::printf("monkey: %s open after %d events\n", form.c_str(), count);
    }
    std::map<std::string, int> messages;
    for (const std::string& line : app.Lines()) ++messages[line.substr(0, 70)];
    for (const auto& [text, count] : messages) {
        std::printf("monkey: %4d x %s\n", count, text.c_str());
    }
    std::printf("monkey: at most %zu top-level windows; resident memory %.1f MiB after the "
                "warm-up, %.1f MiB at the end, %.1f MiB at most; anonymous %.1f and %.1f MiB\n",
                mostWindows, MiB(warm.resident), MiB(last.resident), MiB(most),
                MiB(warm.anonymous), MiB(last.anonymous));
    const std::size_t stride = (samples.size() + 24) / 25;
    std::printf("monkey: resident memory every %zu events (MiB):", stride * kSampleEvery);
    for (std::size_t i = stride - 1; i < samples.size(); i += stride) {
        std::printf(" %.1f", MiB(samples[i].resident));
    }
    std::printf("\n");
    if (MemoryIsJudged()) {
        EXPECT_LE(MiB(last.resident - warm.resident), kFlatMiB);
    } else {
        std::printf("monkey: the memory is not judged: the sanitizers hold freed memory back, and "
                    "LeakSanitizer judges the leaks at the end\n");
    }

    // Its standard error holds its message lines and nothing else.
    for (const std::string& line : app.Lines()) {
        EXPECT_TRUE(line.starts_with("ERROR: ") || line.starts_with("Success: ") ||
                    line.starts_with("SUCCESS: "))
            << line;
    }

    // Ends cleanly on close, once the boxes and dialogs are answered.
    const bool quiet = WaitUntil(
        [&] {
            monkey.AnswerMessages();
            for (const xcb_window_t window : monkey.Windows()) {
                if (window != app.MainWindow()) display.Close(window);
            }
            return monkey.Windows().size() == 1;
        },
        Milliseconds(20000));
    ASSERT_TRUE(quiet) << "windows stayed open";
    EXPECT_EQ(app.Close(), 0);
    std::printf("monkey: the simulator %s; files in Quellmark's folder:",
                sim.Running() ? "still runs" : "ended on the way");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::printf(" %s", fs::relative(entry.path(), folder).c_str());
    }
    std::printf("\n");
}

}  // namespace
}  // namespace quellmark::linuxtest
