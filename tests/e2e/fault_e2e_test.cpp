// Faults end to end under Wine, against the simulator and real files: the game
// killed in the middle of a long "Take a Snapshot" and of a long "Restore
// Level", the level changed in the middle of a long restore, files named like
// devices in the Load dialog, the wrong "Jedi Knight" version chosen, saves into
// a read-only and a full volume, what the windows do while a long take or
// restore runs, and keys held and clicks made around an operation. The
// level has a few thousand sectors; QUELLMARK_LONG_TESTS=1 gives it the most a
// snapshot holds, 32767. Figures go to the test's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game_sim.h"
#include "ops/snapshot_codec.h"
#include "pending_click.h"
#include "quellmark_app.h"
#include "scratch_directory.h"
#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using driver::Cheat;
using driver::GameSim;
using driver::Milliseconds;
using driver::Window;
using e2e::PendingClick;
using e2e::QuellmarkApp;
using e2e::ScratchDirectory;
using e2e::ShownMessage;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr char kTakeRefused[] =
    "Cannot take a snapshot: not every value of the running level could be read, so nothing was "
    "recorded.";
constexpr char kRestored[] = "Level Has Been Restored!";

bool LongRun() {
    const char* flag = std::getenv("QUELLMARK_LONG_TESTS");
    return flag && std::string(flag) == "1";
}

// Long enough that a take or restore of it lasts several seconds under Wine
// (six transfer cycles per sector, each some 0.3 ms), so the kill lands in it.
std::int32_t LongLevelSectors() { return LongRun() ? 32767 : 3000; }
Milliseconds KillDelay() { return Milliseconds(LongRun() ? 5000 : 1000); }
// Bounds a whole take or restore of such a level, on a machine busy with
// other tests too.
Milliseconds LongOperationTimeout() { return Milliseconds(LongRun() ? 900000 : 90000); }

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A snapshot file as Quellmark writes one after a take: the level's 21 name
// bytes, n sectors of values that differ from sector to sector.
Bytes SnapshotFile(const std::string& levelName, std::int32_t sectors) {
    LevelSnapshot snapshot;
    snapshot.SectorCount = {static_cast<std::int16_t>(sectors), 0};
    snapshot.LevelName[0] = levelName;
    snapshot.LevelName[0].resize(21, '\0');
    const auto entries = static_cast<std::size_t>(sectors) + 1;
    snapshot.SectorBytes.assign(entries, 0);
    snapshot.SectorTriples.assign(entries, {});
    snapshot.SectorPairs.assign(entries, {});
    for (std::size_t i = 0; i + 1 < entries; ++i) {
        const auto value = static_cast<std::int32_t>(i);
        snapshot.SectorBytes[i] = static_cast<std::uint8_t>(i % 7);
        snapshot.SectorTriples[i] = {value, value + 1, value + 2, 0};
        snapshot.SectorPairs[i] = {-value, value * 3, 0};
    }
    return EncodeSnapshot(snapshot).bytes;
}

LRESULT Send(const Window& window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window.Handle(), message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                             &result)) {
        throw driver::DriverError("no answer to message " + std::to_string(message));
    }
    return static_cast<LRESULT>(result);
}

// Quellmark answers at once: it runs, and its thread takes messages.
void ExpectResponsive(const QuellmarkApp& app, const std::string& after) {
    ASSERT_TRUE(app.Process().IsRunning()) << "Quellmark ended after " << after;
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(app.MainWindow().Handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000,
                                  &result),
              0)
        << "Quellmark does not answer after " << after;
}

void WaitForMainEnabled(const QuellmarkApp& app) {
    driver::WaitUntil([&] { return app.MainWindow().IsEnabled(); }, "the main window enabled");
}

// The snapshot dialogs, driven as far as these tests need them.
class Dialogs {
public:
    explicit Dialogs(const QuellmarkApp& app) : app_(app) {}

    // Loads `name` from the directory the Load dialog starts in, by a
    // double-click on it; the message shown.
    ShownMessage Load(const std::string& name) const {
        const Window dialog = Open("Command13", LoadSnapshotForm());
        const Window files = QuellmarkApp::Control(LoadSnapshotForm(), dialog, "File1");
        const std::vector<std::string> items = files.ListBoxItems();
        const auto at = std::find(items.begin(), items.end(), name);
        if (at == items.end()) throw driver::DriverError("the Load dialog lists no " + name);
        Send(files, LB_SETCURSEL, static_cast<WPARAM>(at - items.begin()));
        const WPARAM command = MAKEWPARAM(ControlIdOf(LoadSnapshotForm(), "File1"), LBN_DBLCLK);
        PostMessageW(dialog.Handle(), WM_COMMAND, command, reinterpret_cast<LPARAM>(files.Handle()));
        const ShownMessage shown = AnswerOne();
        CloseIfOpen(LoadSnapshotForm(), dialog);
        return shown;
    }

    // Types `name` into the Save dialog and presses OK; the message shown.
    // `stayedOpen` tells whether the dialog was still there afterwards.
    ShownMessage Save(const std::string& name, bool* stayedOpen = nullptr) const {
        const Window dialog = Open("Command12", SaveSnapshotForm());
        const std::wstring wide = driver::Utf8ToWide(name);
        Send(QuellmarkApp::Control(SaveSnapshotForm(), dialog, "Text1"), WM_SETTEXT, 0,
             reinterpret_cast<LPARAM>(wide.c_str()));
        QuellmarkApp::Control(SaveSnapshotForm(), dialog, "Command1").Click();
        const ShownMessage shown = AnswerOne();
        if (stayedOpen) *stayedOpen = dialog.Exists() && dialog.IsVisible();
        CloseIfOpen(SaveSnapshotForm(), dialog);
        return shown;
    }

private:
    Window Open(std::string_view button, const FormTable& form) const {
        WaitForMainEnabled(app_);
        app_.ClickAndWait(button);
        return app_.WaitForForm(form);
    }
    ShownMessage AnswerOne() const {
        const driver::MessageBoxWindow box = driver::WaitForMessageBox(app_.Process().Id());
        const ShownMessage shown{box.Title(), box.Text()};
        box.PressOk();
        return shown;
    }
    void CloseIfOpen(const FormTable& form, const Window& dialog) const {
        if (dialog.Exists()) {
            e2e::ClickAndWait(QuellmarkApp::Control(form, dialog, "Command2"));
            dialog.WaitUntilGone();
        }
        WaitForMainEnabled(app_);
    }

    const QuellmarkApp& app_;
};

// Closes the main window as a user would; Quellmark must end by itself.
void ExpectCleanEnd(QuellmarkApp& app) {
    app.MainWindow().Close();
    EXPECT_EQ(app.Process().WaitForExit(), 0u);
}

class GameKilled : public ::testing::Test {
protected:
    ScratchDirectory scratch{"faults"};
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
    Dialogs dialogs{app};
};

TEST_F(GameKilled, InALongTakeTheEarlierSnapshotStaysWhole) {
    const Bytes earlier = SnapshotFile("first_level.jkl", 50);
    WriteBytes(scratch.Path() / "first.snp", earlier);
    ASSERT_EQ(dialogs.Load("first.snp").title, "Success");
    ASSERT_EQ(app.Control("Label14").Text(), "first_level.jkl");

    GameSim sim = GameSim::Start({.level = "huge_level.jkl", .sectors = LongLevelSectors()});
    PendingClick take(app.Control("Command9"), app.Process().Id());
    std::this_thread::sleep_for(KillDelay());
    ASSERT_FALSE(take.Done()) << "the take ended before the game was killed";
    const Clock::time_point killed = Clock::now();
    sim.Kill();
    const std::vector<ShownMessage> shown = take.Finish();
    std::printf("fault: game killed %lld ms into a take of %d sectors; Quellmark reported %lld ms "
                "after the kill\n",
                static_cast<long long>(KillDelay().count()), LongLevelSectors(),
                MillisecondsSince(killed));

    EXPECT_EQ(shown, (std::vector<ShownMessage>{{"ERROR", kTakeRefused}}));
    EXPECT_EQ(app.Control("Label14").Text(), "first_level.jkl");
    // The snapshot held is the loaded one, byte for byte.
    EXPECT_EQ(dialogs.Save("after.snp").title, "Success");
    EXPECT_EQ(ReadBytes(scratch.Path() / "after.snp"), earlier);
    ExpectResponsive(app, "the interrupted take");
    ExpectCleanEnd(app);
}

TEST_F(GameKilled, InALongRestoreNoSuccessIsReported) {
    const std::int32_t sectors = LongLevelSectors();
    GameSim sim = GameSim::Start({.level = "huge_level.jkl", .sectors = sectors});
    WriteBytes(scratch.Path() / "huge.snp", SnapshotFile("huge_level.jkl", sectors));
    ASSERT_EQ(dialogs.Load("huge.snp").title, "Success");
    ASSERT_EQ(app.Control("Label15").Text(), "huge_level.jkl");

    PendingClick restore(app.Control("Command10"), app.Process().Id());
    std::this_thread::sleep_for(KillDelay());
    ASSERT_FALSE(restore.Done()) << "the restore ended before the game was killed";
    // The kill lands in the middle: sector 1 holds the file's values, the last
    // one still the game's own.
    EXPECT_EQ(sim.Memory().ReadLong(sim.SectorAddress(1) + 4), -1);
    EXPECT_NE(sim.Memory().ReadLong(sim.SectorAddress(sectors - 1) + 4), 1 - sectors);
    const Clock::time_point killed = Clock::now();
    sim.Kill();
    const std::vector<ShownMessage> shown = restore.Finish();
    std::printf("fault: game killed %lld ms into a restore of %d sectors; Quellmark reported %lld "
                "ms after the kill: %s\n",
                static_cast<long long>(KillDelay().count()), sectors, MillisecondsSince(killed),
                shown.empty() ? "nothing" : shown[0].text.c_str());

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "ERROR");
    EXPECT_NE(shown[0].text, kRestored);
    EXPECT_EQ(shown[0].text.rfind("The level restore is incomplete: only ", 0), 0u)
        << shown[0].text;

    // With the game gone, the next restore refuses at once.
    PendingClick again(app.Control("Command10"), app.Process().Id());
    EXPECT_EQ(again.Finish(),
              (std::vector<ShownMessage>{{"ERROR",
                                          "Cannot restore the level: the game was not found for "
                                          "the selected version (JK v1.00)."}}));
    ExpectResponsive(app, "the interrupted restore");
    ExpectCleanEnd(app);
}

class LevelChanged : public ::testing::Test {
protected:
    ScratchDirectory scratch{"faults"};
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
    Dialogs dialogs{app};
};

TEST_F(LevelChanged, InALongRestoreTheErrorSaysHowFarItGotAndTheOldTableIsLeftAlone) {
    const std::int32_t sectors = LongLevelSectors();
    GameSim sim = GameSim::Start({.level = "huge_level.jkl", .sectors = sectors});
    WriteBytes(scratch.Path() / "huge.snp", SnapshotFile("huge_level.jkl", sectors));
    ASSERT_EQ(dialogs.Load("huge.snp").title, "Success");
    // The level's last sector holds the game's own value, not the file's.
    const std::uint32_t lastSector = sim.SectorAddress(sectors - 1) + 4;
    const std::int32_t gamesOwn = sim.Memory().ReadLong(lastSector);
    ASSERT_NE(gamesOwn, 1 - sectors);

    PendingClick restore(app.Control("Command10"), app.Process().Id());
    std::this_thread::sleep_for(KillDelay());
    ASSERT_FALSE(restore.Done()) << "the restore ended before the level changed";
    sim.Play(Cheat::ChangeLevel);
    const Clock::time_point changed = Clock::now();
    const std::vector<ShownMessage> shown = restore.Finish(LongOperationTimeout());
    std::printf("fault: level changed %lld ms into a restore of %d sectors; Quellmark reported "
                "%lld ms after the change: %s\n",
                static_cast<long long>(KillDelay().count()), sectors, MillisecondsSince(changed),
                shown.empty() ? "nothing" : shown[0].text.c_str());

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "ERROR");
    const std::string head = "The running level changed while it was being restored: ";
    ASSERT_EQ(shown[0].text.rfind(head, 0), 0u) << shown[0].text;
    const unsigned long written = std::stoul(shown[0].text.substr(head.size()));
    EXPECT_EQ(shown[0].text, head + std::to_string(written) + " of " +
                                 std::to_string(6 * sectors) +
                                 " values were written; restore again.");
    // Seen at a check after a whole number of 256 sectors, well before the end.
    EXPECT_EQ(written % (6 * 256), 0u) << written;
    EXPECT_LT(written, 6u * static_cast<unsigned long>(sectors));
    EXPECT_EQ(sim.Memory().ReadLong(lastSector), gamesOwn);
    ExpectResponsive(app, "the restore of a changed level");
    ExpectCleanEnd(app);
}

// Windows, and Wine alike, open the device for a name such as "com1.snp" in
// any directory: a serial port whose read never ends. Such files exist on a
// network or Linux drive, and the Load dialog lists them.
TEST(DeviceNames, AListedFileNamedLikeADeviceIsRefusedAndTheWindowStaysResponsive) {
    ScratchDirectory scratch{"faults"};
    const struct {
        const char* name;
        const char* device;
    } files[] = {{"com1.snp", "COM1"}, {"AUX.snp", "AUX"}, {"nul.snp", "NUL"}};
    // Made and removed through the path that the system takes as it stands;
    // through any other it would open the device.
    const std::string verbatim = "\\\\?\\" + fs::absolute(scratch.Path()).string() + "\\";
    struct Removal {
        std::vector<std::string> paths;
        ~Removal() {
            std::error_code ignored;
            for (const std::string& path : paths) fs::remove(path, ignored);
        }
    } removal;
    for (const auto& file : files) {
        removal.paths.push_back(verbatim + file.name);
        WriteBytes(removal.paths.back(), SnapshotFile("canyon_oasis.jkl", 10));
        ASSERT_TRUE(fs::exists(removal.paths.back())) << removal.paths.back();
    }
    WriteBytes(scratch.Path() / "plain.snp", SnapshotFile("canyon_oasis.jkl", 10));
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
    const Dialogs dialogs(app);

    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const Clock::time_point start = Clock::now();
        const ShownMessage shown = dialogs.Load(file.name);
        std::printf("fault: loading %s: refused after %lld ms: %s\n", file.name,
                    MillisecondsSince(start), shown.text.c_str());
        EXPECT_EQ(shown, (ShownMessage{"ERROR", "Could not load " + scratch.Listed() + "\\" +
                                                    file.name + ": its name is that of the "
                                                    "device " + file.device + ", not of a file."}));
        ExpectResponsive(app, std::string("refusing ") + file.name);
    }
    EXPECT_EQ(dialogs.Load("plain.snp").title, "Success");
    ExpectCleanEnd(app);
}

// The chosen version finds the simulator of the other "Jedi Knight" by its
// caption, so every address points at unrelated bytes of it.
struct WrongVersionCase {
    const char* name;
    GameVersion running;
    const char* chosenOption;
};

void PrintTo(const WrongVersionCase& wrong, std::ostream* out) { *out << wrong.name; }

class WrongVersion : public ::testing::TestWithParam<WrongVersionCase> {
protected:
    // Clicks a main-window button, answers what it shows and, when it opens a
    // window, closes that again (a dialog after its "OK" has been refused).
    std::vector<ShownMessage> Press(std::string_view button) const {
        const std::set<HWND> before = TopLevels();
        PendingClick click(app.Control(button), app.Process().Id());
        std::vector<ShownMessage> shown = click.Finish();
        for (const HWND opened : TopLevels()) {
            if (before.count(opened)) continue;
            const Window window(opened);
            for (const FormTable* form : {&LoadSnapshotForm(), &SaveSnapshotForm()}) {
                if (window.Text() != form->caption) continue;
                PendingClick ok(QuellmarkApp::Control(*form, window, "Command1"),
                                app.Process().Id());
                for (ShownMessage& message : ok.Finish()) shown.push_back(std::move(message));
            }
            window.Close();
            window.WaitUntilGone();
        }
        return shown;
    }

    std::set<HWND> TopLevels() const {
        std::set<HWND> windows;
        for (const Window& window : driver::TopLevelWindows(app.Process().Id())) {
            windows.insert(window.Handle());
        }
        return windows;
    }

    ScratchDirectory scratch{"faults"};
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
};

TEST_P(WrongVersion, EveryButtonRepeatedLeavesQuellmarkRunningAndAnswering) {
    const GameSim sim = GameSim::Start({.version = GetParam().running, .sectors = 200});
    // A snapshot of the running level, so that "Restore Level" goes as far as
    // the wrong addresses let it.
    WriteBytes(scratch.Path() / "level.snp", SnapshotFile("canyon_oasis.jkl", 200));
    ASSERT_EQ(Dialogs(app).Load("level.snp").title, "Success");
    app.ClickAndWait(GetParam().chosenOption);
    ASSERT_TRUE(app.Control(GetParam().chosenOption).IsChecked());

    // Every button of the main window: the operations' and those that open
    // the other windows.
    const char* const buttons[] = {"Command1",  "Command2",  "Command3",  "Command4",
                                   "Command5",  "Command6",  "Command7",  "Command8",
                                   "Command9",  "Command10", "Command11", "Command14",
                                   "Command12", "Command13", "Command15"};
    std::map<std::string, std::set<std::string>> seen;
    for (int round = 0; round < 3; ++round) {
        for (const char* button : buttons) {
            SCOPED_TRACE(std::string(button) + " in round " + std::to_string(round));
            for (const ShownMessage& message : Press(button)) {
                seen[button].insert(message.title + ": " + message.text);
            }
            ExpectResponsive(app, button);
            EXPECT_TRUE(app.MainWindow().IsEnabled());
            EXPECT_TRUE(e2e::OpenMessageBoxes(app.Process().Id()).empty());
        }
    }
    for (const auto& [button, messages] : seen) {
        for (const std::string& message : messages) {
            std::printf("fault: %s, %s: %s\n", GetParam().name, button.c_str(), message.c_str());
        }
    }
    std::printf("fault: %s: the simulator %s\n", GetParam().name,
                sim.Process().IsRunning() ? "still runs" : "has ended");
    ExpectCleanEnd(app);
}

INSTANTIATE_TEST_SUITE_P(
    WrongVersion, WrongVersion,
    ::testing::Values(WrongVersionCase{"Jk101ChosenForJk100", GameVersion::JkV100, "Option2"},
                      WrongVersionCase{"Jk100ChosenForJk101", GameVersion::JkV101, "Option1"}),
    [](const ::testing::TestParamInfo<WrongVersionCase>& info) {
        return std::string(info.param.name);
    });

// Real input, as the mouse gives it: a left click in the middle of `window`.
// Unlike a posted message it goes where Windows sends a click, and a window
// that takes no input does not get it.
void ClickWithTheMouse(const Window& window) {
    RECT rect;
    GetWindowRect(window.Handle(), &rect);
    e2e::ClickWithTheMouse({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// Wine answers for the foreground thread's cursor; the handle is that
// process's own, so it can only be compared with others of the same process.
HCURSOR CursorShown() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// Moves the mouse over `window` without a click.
void MoveTheMouseOver(const Window& window) {
    RECT rect;
    GetWindowRect(window.Handle(), &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

struct LongOperationCase {
    const char* name;
    const char* button;
    const char* caption;  // the button's
    std::vector<ShownMessage> outcome;
};

// "0%" to "100%".
int PercentageOf(const std::string& text) {
    if (text.size() < 2 || text.size() > 4 || text.back() != '%') return -1;
    int percent = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        percent = percent * 10 + (text[i] - '0');
    }
    return percent <= 100 ? percent : -1;
}

RECT PlaceOf(const Window& window) {
    RECT place{};
    GetWindowRect(window.Handle(), &place);
    return place;
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const LongOperationCase& operation, std::ostream* out) { *out << operation.name; }

class LongOperation : public ::testing::TestWithParam<LongOperationCase> {};

// The take ends without a message box, whose own loop would keep a click
// from reaching the main window anyway; the restore ends with one.
TEST_P(LongOperation, ShowsTheWaitCursorAndRepaintsButTakesNoInputUntilItHasEnded) {
    ScratchDirectory scratch{"faults"};
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
    const HWND main = app.MainWindow().Handle();
    SetForegroundWindow(main);
    driver::WaitUntil([&] { return GetForegroundWindow() == main; }, "Quellmark in the foreground");
    // Over a label the mouse shows the window's own cursor; Quellmark takes
    // this move long before the operation, while it answers the dialog below.
    ClickWithTheMouse(app.Control("Label12"));
    const std::int32_t sectors = LongLevelSectors();
    const GameSim sim = GameSim::Start({.level = "huge_level.jkl", .sectors = sectors});
    WriteBytes(scratch.Path() / "huge.snp", SnapshotFile("huge_level.jkl", sectors));
    ASSERT_EQ(Dialogs(app).Load("huge.snp").title, "Success");
    SetForegroundWindow(main);
    driver::WaitUntil([&] { return GetForegroundWindow() == main; }, "Quellmark in the foreground");

    PendingClick operation(app.Control(GetParam().button), app.Process().Id());
    // Uncovered meanwhile, the window paints again, within a few of its
    // repaint intervals.
    std::this_thread::sleep_for(Milliseconds(200));
    InvalidateRect(main, nullptr, TRUE);
    driver::WaitUntil([&] { return !GetUpdateRect(main, nullptr, FALSE); },
                      "the main window painted while the operation runs", Milliseconds(2000));
    // A click on "Help", a click into the second name box and a key.
    ClickWithTheMouse(app.Control("Command15"));
    ClickWithTheMouse(app.Control("Text2"));
    e2e::PressKey('X');
    MoveTheMouseOver(app.Control("Label12"));
    const HCURSOR during = CursorShown();
    ASSERT_FALSE(operation.Done()) << "the operation ended before the window was tried";
    // Past half a second the pressed button counts the percent done, a few
    // times a second, in its own place and size.
    const Window button = app.Control(GetParam().button);
    const RECT place = PlaceOf(button);
    std::vector<int> counted;
    driver::WaitUntil(
        [&] {
            const int percent = PercentageOf(button.Text());
            if (percent >= 0 && (counted.empty() || counted.back() != percent)) {
                counted.push_back(percent);
            }
            return counted.size() >= 3 || operation.Done();
        },
        "three percentages on the pressed button", LongOperationTimeout());
    ASSERT_GE(counted.size(), 3u) << "the operation ended first";
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
    EXPECT_TRUE(PlaceOf(button) == place);

    EXPECT_EQ(operation.Finish(LongOperationTimeout()), GetParam().outcome);
    EXPECT_EQ(button.Text(), GetParam().caption);
    EXPECT_TRUE(PlaceOf(button) == place);
    // The label's cursor again, where the wait cursor showed.
    const HCURSOR after = CursorShown();
    EXPECT_NE(after, nullptr);
    EXPECT_NE(during, after);
    // Input made after the operation is taken; what came during it is not.
    ClickWithTheMouse(app.Control("Text3"));
    e2e::PressKey('Y');
    driver::WaitUntil(
        [&] { return app.Control("Text3").Text().find_first_of("yY") != std::string::npos; },
        "the key pressed after the operation in the third name box");
    EXPECT_EQ(app.Control("Text2").Text(), "Player 2");
    EXPECT_EQ(app.CountForms(HelpForm()), 0u);
    ExpectCleanEnd(app);
}

INSTANTIATE_TEST_SUITE_P(
    LongOperation, LongOperation,
    ::testing::Values(LongOperationCase{"Take", "Command9", "Take a Snapshot", {}},
                      LongOperationCase{"Restore", "Command10", "Restore Level",
                                        {{"SUCCESS", kRestored}}}),
    [](const ::testing::TestParamInfo<LongOperationCase>& info) {
        return std::string(info.param.name);
    });

// Real keys and clicks around short operations, as a user gives them: Enter
// held on "Get Player Names", whose repeats start nothing once the names
// show, and a click made the moment an outcome shows, which is taken: once
// the names show, and once the message box of a load, which still reads the
// game afterwards, is closed with Enter.
TEST(OperationInput, AHeldEnterGetsTheNamesOnceAndAClickRightAfterAnOutcomeIsTaken) {
    ScratchDirectory scratch{"faults"};
    WriteBytes(scratch.Path() / "level.snp", SnapshotFile("canyon_oasis.jkl", 10));
    const GameSim sim = GameSim::Start();  // "Torvin" plays in the third slot
    QuellmarkApp app = QuellmarkApp::Start(scratch.Path().string());
    const HWND main = app.MainWindow().Handle();
    SetForegroundWindow(main);
    driver::WaitUntil([&] { return GetForegroundWindow() == main; }, "Quellmark in the foreground");
    driver::WaitUntil([&] { return app.FocusedName(MainForm(), app.MainWindow()) == "Command1"; },
                      "the focus on Get Player Names");
    auto clickHelpAtOnce = [&](const char* after) {
        SCOPED_TRACE(after);
        ClickWithTheMouse(app.Control("Command15"));
        const Window help = app.WaitForForm(HelpForm());
        e2e::ClickAndWait(QuellmarkApp::Control(HelpForm(), help, "Command1"));
        help.WaitUntilGone();
    };

    e2e::HoldKey(VK_RETURN, 10);
    driver::WaitUntil([&] { return app.Control("Text3").Text() == "Torvin"; },
                      "the game's names in their boxes");
    // The third player takes another name: a second run would show it, and
    // would drop the click.
    sim.Memory().Write(sim.NameSlotAddress(3), {'Z', 0, 'e', 0, 'd', 0, 0, 0});
    clickHelpAtOnce("the names");
    EXPECT_EQ(app.Control("Text3").Text(), "Torvin");

    app.ClickAndWait("Command13");
    const Window load = app.WaitForForm(LoadSnapshotForm());
    const Window files = QuellmarkApp::Control(LoadSnapshotForm(), load, "File1");
    ASSERT_EQ(files.ListBoxItems(), std::vector<std::string>{"level.snp"});
    Send(files, LB_SETCURSEL, 0);
    QuellmarkApp::Control(LoadSnapshotForm(), load, "Command1").Click();
    const driver::MessageBoxWindow box = driver::WaitForMessageBox(app.Process().Id());
    EXPECT_EQ(box.Title(), "Success");
    driver::WaitUntil([&] { return GetForegroundWindow() == box.Box().Handle(); },
                      "the message box in the foreground");
    e2e::PressKey(VK_RETURN);
    clickHelpAtOnce("the load's message");
    EXPECT_EQ(app.Control("Label14").Text(), "canyon_oasis.jkl");
    EXPECT_FALSE(box.Box().Exists());
    ExpectCleanEnd(app);
}

// Two clicks on "Get Player Names" as quick as a double-click, the second
// once the first one's names show: both run it. Without a game each empties
// the name boxes, and the text put into one between them shows which did.
TEST(OperationInput, ASecondQuickClickOnAButtonIsAClickToo) {
    QuellmarkApp app = QuellmarkApp::Start();
    const Window button = app.Control("Command1");
    const Window box = app.Control("Text1");
    ClickWithTheMouse(button);
    driver::WaitUntil([&] { return box.Text().empty(); }, "the first click's empty names");
    Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
    ClickWithTheMouse(button);
    driver::WaitUntil([&] { return box.Text().empty(); }, "the second click's empty names",
                      driver::kDefaultTimeout, [&] { return "the box holds " + box.Text(); });
    ExpectCleanEnd(app);
}

// Saves through the Save dialog into the volumes that tests/harness/small-volumes
// mounts, with Quellmark started in the volume so that its dialogs list it.
class SaveFaults : public ::testing::Test {
protected:
    // The volume `name`, or none when the harness could not make it.
    std::optional<fs::path> Volume(const std::string& name) {
        const char* volumes = std::getenv("QUELLMARK_VOLUMES_DIR");
        if (!volumes) {
            reason_ = "QUELLMARK_VOLUMES_DIR is not set; ctest's small_volumes fixture sets it";
            return std::nullopt;
        }
        const fs::path volume = fs::path(volumes) / name;
        if (!fs::is_directory(volume)) {
            const Bytes why = ReadBytes(fs::path(volumes) / "unavailable");
            reason_ = "no volume " + volume.string() + ": " + std::string(why.begin(), why.end());
            return std::nullopt;
        }
        return volume;
    }

    // The error of a refused save: the whole path and the system's reason.
    static void ExpectRefused(const ShownMessage& shown, bool stayedOpen, const fs::path& volume,
                              const std::string& name) {
        std::printf("fault: saving %s into %s: %s: %s\n", name.c_str(),
                    volume.filename().string().c_str(), shown.title.c_str(), shown.text.c_str());
        EXPECT_EQ(shown.title, "ERROR");
        EXPECT_EQ(shown.text.rfind("Could not save " + volume.string() + "\\" + name + ": ", 0),
                  0u)
            << shown.text;
        EXPECT_TRUE(stayedOpen) << "the Save dialog closed after " << shown.text;
    }

    std::string reason_;
};

std::set<std::string> Entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The room left on a small volume; none where the platform reports the space
// of the drive the volume lies on instead (Wine's Z: drive does).
std::optional<std::uintmax_t> RoomOnSmallVolume(const fs::path& directory) {
    const fs::space_info space = fs::space(directory);
    if (space.capacity > 1024 * 1024) return std::nullopt;
    return space.available;
}

// Appends to `path` until the volume takes no more, then gives back `room`
// bytes of it.
void FillLeaving(const fs::path& path, std::uintmax_t room) {
    {
        std::ofstream filler(path, std::ios::binary | std::ios::app);
        const std::vector<char> block(4096, '\x5A');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }
    const std::uintmax_t size = fs::file_size(path);
    ASSERT_GT(size, room);
    if (room > 0) fs::resize_file(path, size - room);
}

TEST_F(SaveFaults, IntoAReadOnlyVolumeAnErrorAndTheFileAsItWas) {
    const std::optional<fs::path> volume = Volume("readonly");
    if (!volume) GTEST_SKIP() << reason_;
    const Bytes kept = ReadBytes(*volume / "kept.snp");
    ASSERT_FALSE(kept.empty());
    QuellmarkApp app = QuellmarkApp::Start(volume->string());
    const Dialogs dialogs(app);
    ASSERT_EQ(dialogs.Load("kept.snp").title, "Success");

    for (const std::string name : {"kept.snp", "new.snp"}) {
        bool stayedOpen = false;
        const ShownMessage shown = dialogs.Save(name, &stayedOpen);
        ExpectRefused(shown, stayedOpen, *volume, name);
    }
    EXPECT_EQ(ReadBytes(*volume / "kept.snp"), kept);
    EXPECT_EQ(Entries(*volume), std::set<std::string>{"kept.snp"});
    ExpectResponsive(app, "the refused saves");
    ExpectCleanEnd(app);
}

TEST_F(SaveFaults, IntoAFullVolumeAndOverAFileAsTheVolumeFillsAnErrorAndTheFileAsItWas) {
    const std::optional<fs::path> volume = Volume("full");
    if (!volume) GTEST_SKIP() << reason_;
    struct Cleanup {
        fs::path volume;
        ~Cleanup() {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(volume, ignored)) {
                fs::remove_all(entry.path(), ignored);
            }
        }
    } cleanup{*volume};
    const Bytes level = SnapshotFile("canyon_oasis.jkl", 100);
    WriteBytes(*volume / "level.snp", level);
    WriteBytes(*volume / "big.snp", SnapshotFile("canyon_oasis.jkl", 1000));
    QuellmarkApp app = QuellmarkApp::Start(volume->string());
    const Dialogs dialogs(app);
    ASSERT_EQ(dialogs.Load("big.snp").title, "Success");
    fs::remove(*volume / "big.snp");

    // 29058 bytes over the file, with 8 KiB left: the volume fills during the
    // write. Then a new file on the volume filled to the brim.
    const struct {
        const char* name;
        std::uintmax_t roomLeft;
    } saves[] = {{"level.snp", 8192}, {"new.snp", 0}};
    for (const auto& save : saves) {
        FillLeaving(*volume / "filler.bin", save.roomLeft);
        const std::optional<std::uintmax_t> room = RoomOnSmallVolume(*volume);
        bool stayedOpen = false;
        const ShownMessage shown = dialogs.Save(save.name, &stayedOpen);
        ExpectRefused(shown, stayedOpen, *volume, save.name);
        EXPECT_EQ(ReadBytes(*volume / "level.snp"), level);
        EXPECT_EQ(Entries(*volume), (std::set<std::string>{"filler.bin", "level.snp"}));
        EXPECT_EQ(RoomOnSmallVolume(*volume), room);
    }
    ExpectResponsive(app, "the refused saves");
    ExpectCleanEnd(app);
}

}  // namespace
}  // namespace quellmark
