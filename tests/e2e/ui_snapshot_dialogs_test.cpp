// The Load Snapshot and Save Snapshot dialogs as a user meets them, over real
// files in a directory of each test's own: the main window held disabled,
// the linked lists, what "OK", a click and a double-click do, the refusals,
// and a snapshot saved, found again and restored into the simulator's level.
// Drives Q: (empty) and R: (unreadable) are the Wine session's.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game_sim.h"
#include "quellmark_app.h"
#include "scratch_directory.h"
#include "seen_form.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using driver::Cheat;
using driver::GameSim;
using driver::MessageBoxWindow;
using driver::Window;
using e2e::ControlType;
using e2e::ExpectedControl;
using e2e::ExpectedForm;
using e2e::QuellmarkApp;
using e2e::ScratchDirectory;
using e2e::SeenControls;
using Bytes = std::vector<std::uint8_t>;

// What a user sees of the two dialogs: seen_windows.h.
using enum ControlType;
using seen::kLoadDialog;
using seen::kSaveDialog;

constexpr std::string_view kHelpCaption = "Help";
constexpr char kEmptyDrive[] = "q:";       // an empty directory
constexpr char kUnreadableDrive[] = "r:";  // a plain file, as a drive without a medium
constexpr driver::Milliseconds kStep{3000};

// Waits until `condition` holds of lists that Quellmark may be filling
// meanwhile: a read that meets a list mid-change counts as not yet.
void WaitForLists(const std::function<bool()>& condition, const std::string& what) {
    driver::WaitUntil(
        [&] {
            try {
                return condition();
            } catch (const driver::DriverError&) {
                return false;
            }
        },
        what, kStep);
}

LRESULT Send(const Window& window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window.Handle(), message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                             &result)) {
        throw driver::DriverError("no answer to message " + std::to_string(message) + " from a " +
                                  window.ClassName());
    }
    return static_cast<LRESULT>(result);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One open snapshot dialog, driven through its controls.
class Dialog {
public:
    // Found by the table's caption; its controls by their kind, caption and
    // place, not through the program's table.
    Dialog(const QuellmarkApp& app, const ExpectedForm& form)
        : app_(app),
          window_(e2e::FindForm(app, form)),
          seen_(SeenControls::Match(form, window_)) {}

    const Window& Get() const { return window_; }
    const SeenControls& Seen() const { return seen_; }
    Window Control(std::string_view name) const {
        return seen_.Control(name);
    }

    std::vector<std::string> Directories() const { return Control("Dir1").ListBoxItems(); }
    std::vector<std::string> Files() const { return Control("File1").ListBoxItems(); }
    std::vector<std::string> Drives() const {
        const Window drives = Control("Drive1");
        std::vector<std::string> items;
        const LRESULT count = Send(drives, CB_GETCOUNT);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring text(static_cast<std::size_t>(Send(drives, CB_GETLBTEXTLEN, i)) + 1,
                              L'\0');
            Send(drives, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            items.push_back(driver::WideToUtf8(text.substr(0, text.find(L'\0'))));
        }
        return items;
    }
    std::string Drive() const { return Control("Drive1").Text(); }
    std::string Text() const { return Control("Text1").Text(); }
    LRESULT SelectedFile() const { return Send(Control("File1"), LB_GETCURSEL); }
    // The current directory, which the list selects, until the keyboard
    // moves the selection.
    std::string SelectedEntry() const {
        const std::vector<std::string> entries = Directories();
        const LRESULT at = Send(Control("Dir1"), LB_GETCURSEL);
        return at >= 0 && static_cast<std::size_t>(at) < entries.size()
                   ? entries[static_cast<std::size_t>(at)]
                   : std::string();
    }

    // What typing does: the text box's text changes, which it reports.
    void Type(const std::string& text) const {
        const std::wstring wide = driver::Utf8ToWide(text);
        Send(Control("Text1"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }

    // A click on a file of the list, as the list reports it.
    void ClickFile(const std::string& name) const {
        Select("File1", name);
        Notify("File1", LBN_SELCHANGE);
    }
    // Clicks and double-clicks; returns at once, as a message box may follow.
    void DoubleClickFile(const std::string& name) const {
        ClickFile(name);
        Post("File1", LBN_DBLCLK);
    }
    // Double-clicks an entry of the directory list; returns at once.
    void DoubleClickDirectory(const std::string& entry) const {
        Select("Dir1", entry);
        Post("Dir1", LBN_DBLCLK);
    }
    // Double-clicks an entry that can be read; returns once it is listed.
    void OpenDirectory(const std::string& entry) const {
        Select("Dir1", entry);
        Notify("Dir1", LBN_DBLCLK);
    }
    // Chooses a drive as the keyboard does in the closed list; returns once
    // it is listed.
    void ChooseDrive(const std::string& drive) const {
        SelectDrive(drive);
        Notify("Drive1", CBN_SELCHANGE);
    }
    // The same with a drive that cannot be read; returns at once.
    void StartChoosingDrive(const std::string& drive) const {
        SelectDrive(drive);
        Post("Drive1", CBN_SELCHANGE);
    }

    void PressOk() const { Control("Command1").Click(); }

    // The message box that the dialog's last action shows, checked for its
    // title and owner; `whileOpen` runs before OK is pressed.
    std::string ExpectMessage(const std::string& title, bool overDialog = true,
                              const std::function<void()>& whileOpen = {}) const {
        const MessageBoxWindow box = driver::WaitForMessageBox(app_.Process().Id());
        const std::string text = box.Text();
        EXPECT_EQ(box.Title(), title) << text;
        EXPECT_EQ(GetWindow(box.Box().Handle(), GW_OWNER),
                  overDialog ? window_.Handle() : app_.MainWindow().Handle())
            << text;
        EXPECT_FALSE(app_.MainWindow().IsEnabled()) << text;
        if (!overDialog) {
            EXPECT_FALSE(window_.Exists()) << "closed before " << text;
        }
        if (whileOpen) whileOpen();
        box.PressOk();
        return text;
    }

private:
    void SelectDrive(const std::string& drive) const {
        const std::vector<std::string> drives = Drives();
        const auto at = std::find(drives.begin(), drives.end(), drive);
        if (at == drives.end()) throw driver::DriverError("no drive " + drive + " in the list");
        Send(Control("Drive1"), CB_SETCURSEL, static_cast<WPARAM>(at - drives.begin()));
    }
    void Select(std::string_view list, const std::string& item) const {
        const std::vector<std::string> items = Control(list).ListBoxItems();
        const auto at = std::find(items.begin(), items.end(), item);
        if (at == items.end()) throw driver::DriverError("no " + item + " in " + std::string(list));
        Send(Control(list), LB_SETCURSEL, static_cast<WPARAM>(at - items.begin()));
    }
    WPARAM Command(std::string_view control, UINT notice) const {
        return MAKEWPARAM(GetDlgCtrlID(Control(control).Handle()), notice);
    }
    void Notify(std::string_view control, UINT notice) const {
        Send(window_, WM_COMMAND, Command(control, notice),
             reinterpret_cast<LPARAM>(Control(control).Handle()));
    }
    void Post(std::string_view control, UINT notice) const {
        PostMessageW(window_.Handle(), WM_COMMAND, Command(control, notice),
                     reinterpret_cast<LPARAM>(Control(control).Handle()));
    }

    const QuellmarkApp& app_;
    Window window_;
    SeenControls seen_;
};

// The directory list's entries for `directory` and its subdirectories: the
// root as it stands, then every name of the path.
std::vector<std::string> TreeOf(const fs::path& directory,
                                const std::vector<std::string>& subdirectories) {
    std::vector<std::string> entries = {directory.root_path().string()};
    for (const fs::path& part : directory.relative_path()) entries.push_back(part.string());
    entries.insert(entries.end(), subdirectories.begin(), subdirectories.end());
    return entries;
}

std::string DriveOf(const fs::path& directory) {
    std::string drive = directory.root_name().string();
    for (char& c : drive) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return drive;
}

bool ShowsMessageBox(std::uint32_t processId) {
    for (const Window& window : driver::TopLevelWindows(processId)) {
        if (window.ClassName() == "#32770") return true;
    }
    return false;
}

std::string LevelNameOf(const GameSim& sim) {
    std::string name;
    for (std::uint8_t byte :
         sim.Memory().Read(sim.LevelRecordAddress() + gamesim::kLevelNameOffset, 21)) {
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

class SnapshotDialogs : public ::testing::Test {
protected:
    Dialog Open(const ExpectedForm& form) const {
        WaitForMainEnabled();
        app.ClickAndWait(&form == &kLoadDialog ? "Command13" : "Command12");
        return Dialog(app, form);
    }
    void WaitForMainEnabled() const {
        driver::WaitUntil([&] { return app.MainWindow().IsEnabled(); }, "the main window enabled",
                          kStep);
    }
    // Restores the level and checks the outcome's message.
    void RestoreLevel(const std::string& message) const {
        app.Control("Command10").Click();
        const MessageBoxWindow box = driver::WaitForMessageBox(app.Process().Id());
        EXPECT_EQ(box.Text(), message);
        box.PressOk();
        WaitForMainEnabled();
    }

    ScratchDirectory scratch{"dialogs"};
    QuellmarkApp app = QuellmarkApp::Start(scratch.Listed());
};

TEST_F(SnapshotDialogs, EachDialogStandsAsItsTableSaysAndStartsAtTheProgramsDirectory) {
    scratch.Add("b.snp");
    scratch.Add("A.SNP");
    scratch.Add("notes.txt");
    scratch.Add("plain");
    scratch.AddDirectory("maps");
    scratch.AddDirectory("Clean");
    for (const ExpectedForm* form : {&kLoadDialog, &kSaveDialog}) {
        SCOPED_TRACE(std::string(form->name));
        const Dialog dialog = Open(*form);
        const Window& window = dialog.Get();
        EXPECT_FALSE(app.MainWindow().IsEnabled());
        e2e::ExpectWindow(*form, window);
        e2e::ExpectControlPlaces(*form, dialog.Seen(), window);
        // Sizable, and the controls keep their places at any size.
        for (const SIZE size : {SIZE{700, 520}, SIZE{300, 200}}) {
            SetWindowPos(window.Handle(), nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            e2e::ExpectControlPlaces(*form, dialog.Seen(), window);
        }

        EXPECT_EQ(e2e::FocusedName(app, dialog.Seen()), "Dir1");
        EXPECT_EQ(dialog.Text(), e2e::Row(*form, "Text1")->caption);
        EXPECT_EQ(dialog.Directories(), TreeOf(scratch.Path(), {"Clean", "maps"}));
        EXPECT_EQ(dialog.SelectedEntry(), scratch.Path().filename().string());
        EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"A.SNP", "b.snp"}));
        EXPECT_EQ(dialog.SelectedFile(), LB_ERR);
        EXPECT_EQ(dialog.Drive(), DriveOf(scratch.Path()));
        const std::vector<std::string> drives = dialog.Drives();
        for (const char* drive : {"c:", kEmptyDrive, kUnreadableDrive}) {
            EXPECT_NE(std::find(drives.begin(), drives.end(), drive), drives.end()) << drive;
        }

        // Browsing is not remembered from one opening to the next.
        dialog.OpenDirectory("maps");
        dialog.Control("Command2").Click();
        dialog.Get().WaitUntilGone();
        const Dialog reopened = Open(*form);
        EXPECT_EQ(reopened.SelectedEntry(), scratch.Path().filename().string());
        reopened.Control("Command2").Click();
        reopened.Get().WaitUntilGone();
    }
}

TEST_F(SnapshotDialogs, CancelAndTheCloseBoxEnableTheMainWindowAndGiveItTheFocusBack) {
    const struct {
        const ExpectedForm* form;
        bool closeBox;
    } closings[] = {{&kLoadDialog, false},
                    {&kLoadDialog, true},
                    {&kSaveDialog, false},
                    {&kSaveDialog, true}};
    for (const auto& closing : closings) {
        SCOPED_TRACE(std::string(closing.form->name) +
                     (closing.closeBox ? " close box" : " Cancel"));
        const Dialog dialog = Open(*closing.form);
        EXPECT_FALSE(app.MainWindow().IsEnabled());
        // The main window's buttons take no clicks meanwhile, even sent ones.
        for (const char* button : {"Command13", "Command12", "Command15"}) {
            app.ClickAndWait(button);
        }
        EXPECT_EQ(app.CountForms(kLoadDialog.caption) + app.CountForms(kSaveDialog.caption), 1u);
        EXPECT_EQ(app.CountForms(kHelpCaption), 0u);

        if (closing.closeBox) {
            dialog.Get().Close();
        } else {
            dialog.Control("Command2").Click();
        }
        dialog.Get().WaitUntilGone();
        WaitForMainEnabled();
        EXPECT_EQ(GetForegroundWindow(), app.MainWindow().Handle());
        driver::WaitUntil(
            [&] { return GetParent(app.FocusedControl()) == app.MainWindow().Handle(); },
            "the focus back in the main window", kStep);
    }
}

TEST_F(SnapshotDialogs, TabFollowsEachDialogsOrderAndOnlyAFocusedButtonTakesEnter) {
    scratch.AddDirectory("sub");
    scratch.Add("sub/inside.snp");
    for (const ExpectedForm* form : {&kLoadDialog, &kSaveDialog}) {
        SCOPED_TRACE(std::string(form->name));
        const Dialog dialog = Open(*form);
        const std::vector<std::string_view> order = e2e::TabStops(*form);
        auto focused = [&] { return e2e::FocusedName(app, dialog.Seen()); };
        auto waitForFocus = [&](std::string_view name) {
            driver::WaitUntil([&] { return focused() == name; },
                              "the focus on " + std::string(name), kStep,
                              [&] { return "it is on " + focused(); });
        };
        // Tab by Tab, each one taken before the next is pressed.
        auto tabTo = [&](std::string_view name) {
            for (std::size_t at = static_cast<std::size_t>(
                     std::find(order.begin(), order.end(), focused()) - order.begin());
                 order[at % order.size()] != name; ++at) {
                e2e::PressKey(VK_TAB);
                waitForFocus(order[(at + 1) % order.size()]);
            }
        };
        waitForFocus(order.front());
        e2e::ExpectTabRound(app, dialog.Seen(), order);
        e2e::ExpectTabRound(app, dialog.Seen(), order, true);

        // Enter in the text box and Escape do nothing; the Tab after them
        // shows that they were taken.
        tabTo("Text1");
        dialog.Type("typed.snp");
        e2e::PressKey(VK_RETURN);
        e2e::PressKey(VK_ESCAPE);
        e2e::PressKey(VK_TAB);
        driver::WaitUntil([&] { return focused() != "Text1"; }, "the focus off Text1", kStep);
        EXPECT_EQ(app.CountForms(form->caption), 1u);
        EXPECT_FALSE(ShowsMessageBox(app.Process().Id()));
        EXPECT_FALSE(fs::exists(scratch.Path() / "typed.snp"));

        // The arrow keys move in the directory list; Enter opens the entry.
        tabTo("Dir1");
        e2e::PressKey(VK_DOWN);
        driver::WaitUntil([&] { return dialog.SelectedEntry() == "sub"; }, "sub selected", kStep);
        EXPECT_EQ(dialog.Directories(), TreeOf(scratch.Path(), {"sub"}));
        e2e::PressKey(VK_RETURN);
        WaitForLists([&] { return dialog.Files() == std::vector<std::string>{"inside.snp"}; },
                     "sub listed");
        EXPECT_EQ(dialog.Directories(), TreeOf(scratch.Path() / "sub", {}));

        // Enter on the focused Cancel button closes the dialog.
        tabTo("Command2");
        e2e::PressKey(VK_RETURN);
        dialog.Get().WaitUntilGone();
    }
}

TEST_F(SnapshotDialogs, SaveRefusesWhatItMustAndWritesTheEnteredNameAsItStands) {
    const Bytes junk = {'j', 'u', 'n', 'k'};
    scratch.Add("old.snp", junk);
    scratch.Add("other.snp", junk);
    auto savedMessage = [&](const std::string& directory, const std::string& name) {
        return Upper(directory + "\\" + name) + " Saved Successfully";
    };
    {
        const Dialog dialog = Open(kSaveDialog);
        for (const char* text : {".snp", ""}) {
            dialog.Type(text);
            dialog.PressOk();
            EXPECT_EQ(dialog.ExpectMessage("ERROR"), "Please enter a filename.") << text;
        }
        dialog.Type("first.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("ERROR"), "No Snapshot Loaded or Taken!");
        EXPECT_EQ(dialog.Text(), "first.snp");
        EXPECT_TRUE(dialog.Get().IsEnabled());
        EXPECT_FALSE(fs::exists(scratch.Path() / "first.snp"));
        dialog.Control("Command2").Click();
        dialog.Get().WaitUntilGone();
    }
    const GameSim sim = GameSim::Start({.sectors = 4});
    WaitForMainEnabled();
    app.ClickAndWait("Command9");

    {  // No extension added, and a name without ".snp" is not listed.
        const Dialog dialog = Open(kSaveDialog);
        dialog.Type("plain");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("Success", false), savedMessage(scratch.Listed(), "plain"));
        WaitForMainEnabled();
    }
    const Bytes saved = ReadFile(scratch.Path() / "plain");
    EXPECT_EQ(saved.size(), 29u * (4 + 2));
    {  // A click on a listed file, then "OK": written over without a question.
        const Dialog dialog = Open(kSaveDialog);
        EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"old.snp", "other.snp"}));
        dialog.ClickFile("old.snp");
        EXPECT_EQ(dialog.Text(), "old.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("Success", false),
                  savedMessage(scratch.Listed(), "old.snp"));
        EXPECT_EQ(ReadFile(scratch.Path() / "old.snp"), saved);
    }
    {  // A double-click writes over it at once.
        const Dialog dialog = Open(kSaveDialog);
        dialog.Type("not-this.snp");
        dialog.DoubleClickFile("other.snp");
        EXPECT_EQ(dialog.ExpectMessage("Success", false),
                  savedMessage(scratch.Listed(), "other.snp"));
        EXPECT_EQ(ReadFile(scratch.Path() / "other.snp"), saved);
        EXPECT_FALSE(fs::exists(scratch.Path() / "not-this.snp"));
    }
    {  // A name the file system refuses: the dialog stays and saves the next.
        const Dialog dialog = Open(kSaveDialog);
        dialog.Type("bad|name.snp");
        dialog.PressOk();
        const std::string refusal = dialog.ExpectMessage("ERROR");
        EXPECT_NE(refusal.find(scratch.Listed() + "\\bad|name.snp"), std::string::npos) << refusal;
        EXPECT_EQ(dialog.Text(), "bad|name.snp");
        dialog.Type("good.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("Success", false),
                  savedMessage(scratch.Listed(), "good.snp"));
    }
    {  // In a drive's root the path holds two backslashes, and the message too.
        const Dialog dialog = Open(kSaveDialog);
        dialog.ChooseDrive(kEmptyDrive);
        WaitForLists([&] { return dialog.Directories() == std::vector<std::string>{"Q:\\"}; },
                     "the lists on Q:\\");
        EXPECT_EQ(dialog.Drive(), kEmptyDrive);
        EXPECT_TRUE(dialog.Files().empty());
        dialog.Type("Root.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("Success", false), "Q:\\\\ROOT.SNP Saved Successfully");
        EXPECT_EQ(ReadFile("Q:\\Root.snp"), saved);
        fs::remove("Q:\\Root.snp");
    }
    WaitForMainEnabled();
}

TEST_F(SnapshotDialogs, ADriveOrDirectoryThatCannotBeReadLeavesTheListsOnTheLastGoodOne) {
    scratch.Add("kept.snp");
    scratch.AddDirectory("gone");
    const Dialog dialog = Open(kLoadDialog);
    const std::vector<std::string> tree = TreeOf(scratch.Path(), {"gone"});
    ASSERT_EQ(dialog.Directories(), tree);

    // The lists are back on the last good drive while the message explains.
    dialog.StartChoosingDrive(kUnreadableDrive);
    const std::string drive = dialog.ExpectMessage("ERROR", true, [&] {
        EXPECT_EQ(dialog.Drive(), DriveOf(scratch.Path()));
        EXPECT_EQ(dialog.Directories(), tree);
    });
    EXPECT_EQ(drive.rfind("Drive r: cannot be read", 0), 0u) << drive;
    EXPECT_NE(drive.find(scratch.Listed()), std::string::npos) << drive;
    EXPECT_EQ(dialog.Drive(), DriveOf(scratch.Path()));

    fs::remove(scratch.Path() / "gone");
    dialog.DoubleClickDirectory("gone");
    const std::string directory = dialog.ExpectMessage("ERROR");
    EXPECT_EQ(directory.rfind("Directory " + scratch.Listed() + "\\gone cannot be read", 0), 0u)
        << directory;
    EXPECT_EQ(dialog.Directories(), tree);
    EXPECT_EQ(dialog.SelectedEntry(), scratch.Path().filename().string());
    EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"kept.snp"}));

    // Still usable.
    dialog.ClickFile("kept.snp");
    EXPECT_EQ(dialog.Text(), "kept.snp");
    dialog.ChooseDrive(kEmptyDrive);
    EXPECT_EQ(dialog.Directories(), (std::vector<std::string>{"Q:\\"}));
    dialog.Control("Command2").Click();
    dialog.Get().WaitUntilGone();

    // The directory a program started in gone (its parent renamed, which the
    // system allows while the program holds it): the next opening starts at
    // the nearest directory still there, and says so.
    scratch.AddDirectory("a/b");
    const QuellmarkApp moved = QuellmarkApp::Start((scratch.Path() / "a" / "b").string());
    // This second Quellmark finds the in-game keys taken by the first one,
    // and says so once, at start.
    const driver::MessageBoxWindow held = driver::WaitForMessageBox(moved.Process().Id());
    EXPECT_EQ(held.Text(),
              "Ctrl+Shift+F8, Ctrl+Shift+F9, Ctrl+Shift+F10 and Ctrl+Shift+F11 are taken by "
              "another program, so they do not work in the game; \"Take a Snapshot\", \"Restore "
              "Level\", \"Restore Player\" and \"Guard the Level\" in the In Game menu still "
              "work.");
    held.PressOk();
    fs::rename(scratch.Path() / "a", scratch.Path() / "renamed");
    moved.Control("Command12").Click();
    const Dialog save(moved, kSaveDialog);
    const std::string start = save.ExpectMessage("ERROR");
    EXPECT_EQ(start.rfind("Directory " + scratch.Listed() + "\\a\\b cannot be read (", 0), 0u)
        << start;
    EXPECT_NE(start.find("). The lists show " + scratch.Listed() + " instead."), std::string::npos)
        << start;
    EXPECT_EQ(save.Directories(), TreeOf(scratch.Path(), {"renamed"}));
}

TEST_F(SnapshotDialogs, ALoadedFileRestoresTheLevelAndACorruptOneLeavesTheSnapshotThere) {
    const GameSim sim = GameSim::Start({.level = "canyon_oasis.jkl", .sectors = 60});
    scratch.AddDirectory("elsewhere");
    app.ClickAndWait("Command9");
    const Bytes clean = e2e::RestorableSectorFields(sim);
    {
        const Dialog dialog = Open(kSaveDialog);
        dialog.Type("oasis.snp");
        dialog.PressOk();
        dialog.ExpectMessage("Success", false);
    }
    // The snapshot in memory now holds a tampered level.
    sim.Play(Cheat::Flood);
    sim.Play(Cheat::Disco);
    ASSERT_NE(e2e::RestorableSectorFields(sim), clean);
    app.ClickAndWait("Command9");
    WaitForMainEnabled();
    {
        const Dialog dialog = Open(kLoadDialog);
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("ERROR"), "No File Selected.");
        // A typed name is never loaded.
        dialog.Type("oasis.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("ERROR"), "No File Selected.");

        // The last clicked name stays shown while nothing is selected.
        dialog.ClickFile("oasis.snp");
        EXPECT_EQ(dialog.Text(), "oasis.snp");
        dialog.OpenDirectory("elsewhere");
        EXPECT_TRUE(dialog.Files().empty());
        EXPECT_EQ(dialog.Text(), "oasis.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("ERROR"), "No File Selected.");

        dialog.OpenDirectory(scratch.Path().filename().string());
        EXPECT_EQ(dialog.SelectedFile(), LB_ERR);
        dialog.ClickFile("oasis.snp");
        dialog.PressOk();
        EXPECT_EQ(dialog.ExpectMessage("Success", false),
                  Upper(scratch.Listed() + "\\oasis.snp") + " Loaded Successfully");
    }
    WaitForMainEnabled();
    EXPECT_EQ(app.Control("Label14").Text(), "canyon_oasis.jkl");
    EXPECT_EQ(app.Control("Label15").Text(), LevelNameOf(sim));
    RestoreLevel("Level Has Been Restored!");
    EXPECT_EQ(e2e::RestorableSectorFields(sim), clean);

    // A file that announces more sectors than it holds is refused.
    Bytes corrupt = ReadFile(scratch.Path() / "oasis.snp");
    corrupt.resize(corrupt.size() / 2);
    scratch.Add("corrupt.snp", corrupt);
    sim.Play(Cheat::Flood);
    {
        const Dialog dialog = Open(kLoadDialog);
        dialog.DoubleClickFile("corrupt.snp");
        const std::string refusal = dialog.ExpectMessage("ERROR");
        EXPECT_NE(refusal.find(scratch.Listed() + "\\corrupt.snp"), std::string::npos) << refusal;
        EXPECT_TRUE(dialog.Get().IsEnabled());
        dialog.Control("Command2").Click();
        dialog.Get().WaitUntilGone();
    }
    WaitForMainEnabled();
    RestoreLevel("Level Has Been Restored!");
    EXPECT_EQ(e2e::RestorableSectorFields(sim), clean);
}

// A directory of the session's drive C: with one file, named in the system's
// 8-bit code page, removed afterwards.
class AnsiNamedFile {
public:
    AnsiNamedFile(std::string directory, std::string name, const Bytes& bytes)
        : directory_(std::move(directory)), path_(directory_ + "\\" + name) {
        CreateDirectoryA(directory_.c_str(), nullptr);
        HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw driver::DriverError("cannot create " + path_);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    ~AnsiNamedFile() {
        DeleteFileA(path_.c_str());
        RemoveDirectoryA(directory_.c_str());
    }
    AnsiNamedFile(const AnsiNamedFile&) = delete;
    AnsiNamedFile& operator=(const AnsiNamedFile&) = delete;

private:
    std::string directory_;
    std::string path_;
};

// The success message shows the path in the system's capitals: the letters of
// the Western code page beyond ASCII too, not only a to z.
TEST(SnapshotDialogText, TheSuccessMessageShowsThePathInTheSystemsCapitals) {
    ASSERT_EQ(GetACP(), 1252u) << "the test session runs in the Western code page";
    // A snapshot taken without a game: no sectors and a name of 21 NULs.
    Bytes taken(58, 0);
    taken[4] = 21;
    const AnsiNamedFile file("c:\\jeux", "\xE9t\xE9.snp", taken);  // été

    const QuellmarkApp app = QuellmarkApp::Start("c:\\jeux");
    app.ClickAndWait("Command13");
    const Dialog dialog(app, kLoadDialog);
    WaitForLists([&] { return dialog.Files() == std::vector<std::string>{"\u00E9t\u00E9.snp"}; },
                 "the file listed");
    dialog.DoubleClickFile("\u00E9t\u00E9.snp");
    EXPECT_EQ(dialog.ExpectMessage("Success", false),
              "C:\\JEUX\\\u00C9T\u00C9.SNP Loaded Successfully");
}

}  // namespace
}  // namespace quellmark
