// The native Quellmark as a Linux player meets it, on the private display
// with openbox managing it or without any window manager: its command line,
// no X display, a second start, a dialog that stays in front of the window
// it disables, the drive list that reaches the games' Wine prefixes (a
// snapshot saved into one by quellmark.exe under Wine loads natively), and a
// home folder left as it was found.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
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

constexpr Milliseconds kEndTimeout{20000};
constexpr Milliseconds kEffectTimeout{10000};

// A folder of the run's own, made empty.
std::string Folder(const std::string& name) {
    const std::string path = Session::ScratchFile("folder-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The native program run to its end, its standard output and error apart.
struct Ended {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

Ended RunNative(const std::vector<std::string>& environment,
                const std::vector<std::string>& arguments) {
    const std::string out = Session::ScratchFile("command-line.out");
    const std::string err = Session::ScratchFile("command-line.err");
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>'" + err + "'", "sh", "env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(fs::absolute(SessionOptions::Get().quellmark).string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = RunToEnd(command, kEndTimeout, out);
    Ended ended;
    ended.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.out = ReadText(out);
    ended.err = ReadText(err);
    return ended;
}

class DesktopE2e : public ::testing::Test {
protected:
    TestDisplay display;
    XInput input;
};

// ---------------------------------------------------------------------------

TEST_F(DesktopE2e, TheCommandLineAnswersWithoutAWindow) {
    const Ended help = RunNative({}, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: quellmark [--help | --version]\n")) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Ended version = RunNative({}, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "Quellmark V1.03b (quellmark " QUELLMARK_PACKAGE_VERSION ")\n");
    EXPECT_EQ(version.err, "");

    const Ended wrong = RunNative({}, {"--fullscreen"});
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_TRUE(wrong.err.starts_with("quellmark: unknown option: --fullscreen\n"
                                      "Usage: quellmark [--help | --version]\n"))
        << wrong.err;
}

TEST_F(DesktopE2e, WithoutAnXDisplayItSaysSoInOneLine) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::string line;
    };
    const Case cases[] = {
        {"no DISPLAY", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
         "quellmark: Quellmark needs an X display (X11 or XWayland), and DISPLAY is not set."},
        {"a Wayland session without XWayland",
         {"-u", "DISPLAY", "WAYLAND_DISPLAY=wayland-0"},
         "quellmark: Quellmark needs an X display (X11 or XWayland), and this Wayland session "
         "offers none: DISPLAY is not set."},
        {"a display that is not there", {"DISPLAY=:9999"},
         "quellmark: Quellmark needs an X display (X11 or XWayland), and cannot open DISPLAY "
         ":9999."},
    };
    // Started as from a desktop's menu (standard error no terminal), the
    // line also goes to the desktop's notifications: a notify-send of the
    // test's own takes it.
    const std::string bin = Folder("notify-bin");
    const std::string notice = Session::ScratchFile("notice.txt");
    {
        std::ofstream script(bin + "/notify-send");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << notice << "'\n";
    }
    ::chmod((bin + "/notify-send").c_str(), 0755);
    const std::string path = bin + ":" + std::getenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(notice);
        std::vector<std::string> environment = c.environment;
        environment.push_back("PATH=" + path);
        const Ended ended = RunNative(environment, {});
        EXPECT_EQ(ended.exitStatus, 1);
        EXPECT_EQ(ended.out, "");
        EXPECT_EQ(ended.err, c.line + "\n");
        const std::vector<std::string> told = TextLines(ReadText(notice));
        ASSERT_FALSE(told.empty()) << "nothing reached the notifications";
        EXPECT_EQ(told.back(), c.line.substr(std::string("quellmark: ").size()));
        EXPECT_NE(std::find(told.begin(), told.end(), "Quellmark cannot start"), told.end());
    }
}

// ---------------------------------------------------------------------------

TEST_F(DesktopE2e, ASecondStartBringsTheFirstForwardAndEnds) {
    const std::string home = Folder("second-start");
    QuellmarkProgram first = QuellmarkProgram::Start(display, {.folder = home});
    // Another window over it, as the game's would be.
    const TestWindow cover(display, "A window over Quellmark's");
    display.Raise(cover.Id());
    ASSERT_FALSE(display.OnTop(first.MainWindow()));

    const Ended second = RunNative({"HOME=" + home}, {});
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(second.err,
              "quellmark: Quellmark already runs on this display; its window comes to the "
              "front.\n");
    EXPECT_TRUE(WaitUntil([&] { return display.OnTop(first.MainWindow()); }, kEffectTimeout))
        << "the first Quellmark's window did not come to the front";
    EXPECT_TRUE(WaitUntil([&] { return display.FocusSetIn(first.MainWindow()); }, kEffectTimeout))
        << "the first Quellmark's window did not get the keyboard";
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(first.Close(), 0);
}

TEST_F(DesktopE2e, OfStartsAtTheSameMomentOneOpensItsWindow) {
    const std::string home = Folder("racing-starts");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<ChildProcess> starts;
        std::vector<std::string> logs;
        for (int i = 0; i < 4; ++i) {
            logs.push_back(Session::ScratchFile("race-" + std::to_string(i) + ".log"));
            starts.push_back(ChildProcess::Start(
                {"env", "HOME=" + home, fs::absolute(SessionOptions::Get().quellmark).string()},
                logs.back(), false, home));
        }
        // All but one end, each saying so; the one left shows its window.
        ASSERT_TRUE(WaitUntil(
            [&] {
                int running = 0;
                for (ChildProcess& start : starts) running += start.Running();
                return running <= 1;
            },
            kEndTimeout));
        int windows = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (starts[i].Running()) {
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        return display.WindowOfProcess(starts[i].Id(), "Quellmark V1.03b") != 0;
                    },
                    kEndTimeout));
                const xcb_window_t main =
                    display.WindowOfProcess(starts[i].Id(), "Quellmark V1.03b");
                ++windows;
                display.Close(main);
                EXPECT_EQ(starts[i].Wait(kEndTimeout), 0);
            } else {
                EXPECT_EQ(starts[i].Wait(kEndTimeout), 0);
                EXPECT_EQ(ReadText(logs[i]),
                          "quellmark: Quellmark already runs on this display; its window comes "
                          "to the front.\n");
            }
        }
        EXPECT_EQ(windows, 1);
    }
}

// ---------------------------------------------------------------------------

TEST_F(DesktopE2e, AClickOnTheDisabledMainWindowLeavesTheDialogInFrontWithTheKeyboard) {
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("dialog-front")});
    app.Click(input, kMainForm, "Command13");  // "Load Snapshot"
    const xcb_window_t dialog = app.WaitForWindow(std::string(kLoadForm.caption));
    ASSERT_TRUE(WaitUntil([&] { return display.FocusIn(dialog); }, kEffectTimeout));
    // "Take a Snapshot", a little in from its left end, where the dialog,
    // which stands right of it, covers nothing.
    const int dpi = app.Dpi();
    const TestDisplay::Point point =
        PointOf(display, dpi, app.MainWindow(), kMainForm, "Command9", PixelsOf(90, dpi),
                PixelsOf(180, dpi));
    ASSERT_EQ(display.TopLevelAt(point.x, point.y), display.TopLevelOf(app.MainWindow()));
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        input.Click(point.x, point.y);
        EXPECT_TRUE(WaitUntil([&] { return display.OnTop(dialog) && display.FocusIn(dialog); },
                              kEffectTimeout))
            << "the dialog went behind the main window, or lost the keyboard";
    }
    // The click did nothing in the disabled window.
    EXPECT_TRUE(app.Lines().empty());
    app.Click(input, kLoadForm, "Command2");  // "Cancel"
    app.WaitUntilGone(std::string(kLoadForm.caption));
    EXPECT_EQ(app.Close(), 0);
}

// ---------------------------------------------------------------------------

// The session's own Wine prefix, where the simulator and quellmark.exe run.
std::string SessionPrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix ? std::string(prefix) : std::string();
}

// A file removed on both ends of the test.
class RemovedFile {
public:
    explicit RemovedFile(std::string path) : path_(std::move(path)) { fs::remove(path_); }
    ~RemovedFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST_F(DesktopE2e, TheDriveListReachesTheGamesPrefixesWhereTheWindowsBuildSaved) {
    if (SessionOptions::Get().quellmarkExe.empty()) GTEST_SKIP() << "no --quellmark-exe PATH";
    const std::string prefix = SessionPrefix();
    ASSERT_FALSE(prefix.empty()) << "the Wine session gives no WINEPREFIX";
    // A home with ~/.wine, and a Steam in ~/.local/share/Steam whose
    // libraryfolders.vdf names a second library holding the game's Proton
    // prefix, compatdata/32380/pfx: the session's own prefix, where
    // quellmark.exe saves into its drive C:.
    const std::string home = Folder("prefixes-home");
    const std::string library = Folder("prefixes-library");
    fs::create_directories(home + "/.wine/drive_c");
    fs::create_directories(home + "/.local/share/Steam/steamapps");
    fs::create_directories(library + "/steamapps/compatdata/32380");
    fs::create_directory_symlink(prefix, library + "/steamapps/compatdata/32380/pfx");
    std::ofstream(home + "/.local/share/Steam/steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << home
        << "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" << library
        << "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"32380\"\t\t\"161\"\n\t\t}\n\t}\n}\n";
    const std::string driveC = fs::canonical(prefix + "/drive_c").string();
    const RemovedFile saved(driveC + "/steam.snp");

    const GameSimProcess sim = GameSimProcess::Start(
        display, {.version = GameVersion::JkV100, .level = "nar_shaddaa.jkl", .sectors = 21});
    sim.MoveTo(display, 660, 300);
    {
        // quellmark.exe started in C:\ of the game's prefix saves there.
        QuellmarkProgram exe = QuellmarkProgram::Start(
            display, {.folder = driveC, .program = SessionOptions::Get().quellmarkExe,
                      .logName = "quellmark-exe-prefix.log"});
        exe.TakeSnapshot(input);
        exe.Click(input, kMainForm, "Command12");
        exe.GiveKeyboardTo(input, exe.WaitForWindow(std::string(kSaveForm.caption)));
        input.Press(Key::Tab, true);
        input.Press(Key::Home);
        input.Type("steam");
        exe.Click(input, kSaveForm, "Command1");
        exe.AnswerMessage(input, "Success");
        exe.WaitUntilGone(std::string(kSaveForm.caption));
        EXPECT_EQ(exe.Close(), 0);
    }
    ASSERT_TRUE(fs::exists(saved.Path())) << "quellmark.exe saved no " << saved.Path();
    fs::copy_file(saved.Path(), home + "/.wine/drive_c/wine.snp");

    // The native program, without WINEPREFIX, as from a desktop's menu.
    QuellmarkProgram app = QuellmarkProgram::Start(
        display, {.folder = home, .environment = {"-u", "WINEPREFIX"},
                  .logName = "quellmark-prefixes.log"});
    const int dpi = app.Dpi();
    auto loadFirstFile = [&](const xcb_window_t dialog) {
        const TestDisplay::Point row = PointOf(display, dpi, dialog, kLoadForm, "File1",
                                               PixelsOf(300, dpi), PixelsOf(120, dpi));
        input.Click(row.x, row.y);
        app.Click(input, kLoadForm, "Command1");
    };

    // Hidden folders are listed: the directory list goes into ~/.wine by
    // typing its name's beginning, then into drive_c.
    app.Click(input, kMainForm, "Command13");
    xcb_window_t dialog = app.WaitForWindow(std::string(kLoadForm.caption));
    app.GiveKeyboardTo(input, dialog);
    input.Type(".w");
    input.Press(Key::Return);
    input.Type("d");
    input.Press(Key::Return);
    loadFirstFile(dialog);
    app.WaitForLines(1);
    EXPECT_EQ(app.Lines().at(0),
              "Success: " + Upper(fs::canonical(home).string() + "/.wine/drive_c/wine.snp") +
                  " Loaded Successfully");
    app.AnswerMessage(input, "Success");
    app.WaitUntilGone(std::string(kLoadForm.caption));

    // The drive list: "/", the home folder, then "C: (~/.wine)" and
    // "C: (Steam 32380)". From the home folder's, two steps down.
    app.Click(input, kMainForm, "Command13");
    dialog = app.WaitForWindow(std::string(kLoadForm.caption));
    app.GiveKeyboardTo(input, dialog);
    input.Press(Key::Tab);  // from the directory list to the drive list
    input.Press(Key::Down);
    input.Press(Key::Down);
    loadFirstFile(dialog);
    app.WaitForLines(2);
    EXPECT_EQ(app.Lines().at(1),
              "Success: " + Upper(driveC + "/steam.snp") + " Loaded Successfully");
    app.AnswerMessage(input, "Success");
    app.WaitUntilGone(std::string(kLoadForm.caption));

    // And it restores the level.
    app.Click(input, kMainForm, "Command10");
    app.WaitForLines(3);
    EXPECT_EQ(app.Lines().at(2), "SUCCESS: Level Has Been Restored!");
    app.AnswerMessage(input, "SUCCESS");
    EXPECT_EQ(app.Close(), 0);
}

// ---------------------------------------------------------------------------

TEST_F(DesktopE2e, NothingOfItsOwnIsWrittenInTheHomeFolder) {
    const std::string home = Folder("fresh-home");
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = home});
    app.Click(input, kMainForm, "Command15");  // "Help"
    app.Click(input, kHelpForm, "Command1");
    app.WaitUntilGone(std::string(kHelpForm.caption));
    app.Click(input, kMainForm, "Option2");
    app.Click(input, kMainForm, "Command12");  // "Save Snapshot"
    app.Click(input, kSaveForm, "Command2");
    app.WaitUntilGone(std::string(kSaveForm.caption));
    app.Click(input, kMainForm, "Text3");
    input.Type("typed");
    EXPECT_EQ(app.Close(), 0);
    EXPECT_EQ(Entries(home), std::set<std::string>{});
}

}  // namespace
}  // namespace quellmark::linuxtest
