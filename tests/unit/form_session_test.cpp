// The windows' behaviour written once, over a renderer that draws nothing:
// the option group's arrows and tab stop, Enter and Escape, the order in
// which the windows close, a window closed by its own handler, input held
// back while an operation or a message box runs, and where the snapshot
// dialogs' lists go when a drive or a directory cannot be read.
#include "ui/form_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "hooked_progress.h"
#include "ops/operations.h"
#include "ui/forms.h"
#include "ui/ui_controller.h"

namespace quellmark {
namespace {

using testing::FakeForm;
using testing::FakeListing;
using testing::FakePlatform;
using testing::FakeRenderer;
using testing::HookedProgress;

class FormSessionTest : public ::testing::Test {
protected:
    FormSessionTest() {
        listing.drives = {"c:", "q:", "r:"};
        listing.driveDirectories = {{"q:", "Q:\\"}, {"r:", "R:\\"}};
        listing.directories["C:\\"] = {{"games"}, {}, {}};
        listing.directories["C:\\games"] = {{"old", "maps"}, {"b.snp", "a.snp", "notes.txt"}, {}};
        listing.directories["C:\\games\\maps"] = {{}, {"oasis.snp"}, {}};
        listing.directories["C:\\games\\old"] = {{}, {}, {}};
        listing.directories["Q:\\"] = {};
        EXPECT_TRUE(session.Start(controller));
        renderer.log.clear();
    }

    FakeForm& Window(FormId form) { return renderer.Form(form); }
    FakeForm& Main() { return Window(FormId::Form1); }
    FakeForm& OpenDialog(FormId dialog) {
        Main().Click(dialog == FormId::Form4 ? "Command13" : "Command12");
        return Window(dialog);
    }
    std::vector<std::string> Prompts() const {
        std::vector<std::string> prompts;
        for (const auto& message : renderer.messages) prompts.push_back(message.prompt);
        return prompts;
    }
    // The game of the active version, running a level of `sectors`.
    void StartGame(std::int32_t sectors) {
        const std::uint32_t pid =
            platform.StartProcess(std::string(operations.ActiveProfile().windowTitle));
        level.emplace(platform.Process(pid), operations.ActiveProfile(), sectors, "oasis.jkl",
                      static_cast<std::uint32_t>(sectors));
    }

    FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    HookedProgress progress;
    FakeRenderer renderer;
    FakeListing listing;
    FormSession session{renderer, listing, "C:\\games"};
    Operations operations{game, session, files, progress};
    UiController controller{operations, session};
    std::optional<testing::FakeLevel> level;
};

TEST_F(FormSessionTest, ArrowsMoveTheOptionGroupAndOnlyTheSelectedOptionIsATabStop) {
    FakeForm& main = Main();
    auto expectSelected = [&](const std::string& option, GameVersion version) {
        for (const char* name : {"Option1", "Option2", "Option3"}) {
            EXPECT_EQ(main.checked[name], name == option) << name;
            EXPECT_EQ(main.tabStops[name], name == option) << name;
        }
        EXPECT_EQ(main.focus, option);
        EXPECT_EQ(operations.ActiveProfile().version, version) << option;
    };
    EXPECT_TRUE(main.checked["Option1"]);
    EXPECT_TRUE(main.tabStops["Option1"]);
    EXPECT_FALSE(main.tabStops["Option2"]);

    main.Focus("Option1");
    const struct {
        FormKey key;
        const char* selected;
        GameVersion version;
    } presses[] = {
        {FormKey::Down, "Option2", GameVersion::JkV101}, {FormKey::Right, "Option3", GameVersion::Mots},
        {FormKey::Down, "Option1", GameVersion::JkV100}, {FormKey::Up, "Option3", GameVersion::Mots},
        {FormKey::Left, "Option2", GameVersion::JkV101},
    };
    for (const auto& press : presses) {
        EXPECT_TRUE(main.Press(press.key));
        expectSelected(press.selected, press.version);
    }

    // Anywhere else the arrows are the control's own.
    main.Focus("Text1");
    EXPECT_FALSE(main.Press(FormKey::Down));
    EXPECT_EQ(main.focus, "Text1");
    EXPECT_TRUE(main.checked["Option2"]);
}

TEST_F(FormSessionTest, EnterPressesOnlyTheFocusedButtonAndEscapeNothing) {
    FakeForm& main = Main();
    main.Focus("Text1");
    EXPECT_TRUE(main.Press(FormKey::Enter));
    EXPECT_TRUE(main.Press(FormKey::Escape));
    EXPECT_TRUE(renderer.log.empty());
    EXPECT_TRUE(renderer.messages.empty());

    main.Focus("Command15");
    EXPECT_TRUE(main.Press(FormKey::Enter));
    EXPECT_TRUE(renderer.IsOpen(FormId::Form3));

    // A dialog's Escape neither cancels nor closes; Enter on the directory
    // list opens its entry; on the name box it saves nothing.
    FakeForm& save = OpenDialog(FormId::Form5);
    save.Focus("Text1");
    EXPECT_TRUE(save.Press(FormKey::Escape));
    save.Type("Text1", "mine.snp");
    EXPECT_TRUE(save.Press(FormKey::Enter));
    EXPECT_TRUE(renderer.IsOpen(FormId::Form5));
    EXPECT_TRUE(files.writes.empty());
    save.Focus("Dir1");
    save.SelectItem("Dir1", 2);  // C:\, games, then maps before old
    EXPECT_EQ(save.SelectedText("Dir1"), "maps");
    EXPECT_TRUE(save.Press(FormKey::Enter));
    EXPECT_EQ(session.ListedDirectory(FormId::Form5), "C:\\games\\maps");
    EXPECT_EQ(save.items["File1"], std::vector<std::string>{"oasis.snp"});
    EXPECT_TRUE(renderer.messages.empty());
}

// What Enter did, as far as a user or the files could tell.
struct AfterEnter {
    std::vector<std::string> open;  // the open windows
    bool mainEnabled = true;
    GameVersion version = GameVersion::JkV100;
    // The open snapshot dialog's: its name box, the Save dialog's name as
    // typed, and its lists.
    std::string nameBox;
    std::string enteredName;
    std::string directory;
    std::string drive;
    std::string folder;  // the directory list's selected entry
    std::string file;    // the file list's
    std::vector<std::string> files;
    int helpLine = -1;  // the Help list's selected line
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    std::vector<std::string> prompts;

    bool operator==(const AfterEnter&) const = default;
};

void PrintTo(const AfterEnter& seen, std::ostream* out) {
    auto list = [&](const char* what, const std::vector<std::string>& items) {
        *out << what << " {";
        for (const std::string& item : items) *out << " \"" << item << "\"";
        *out << " }; ";
    };
    list("open", seen.open);
    *out << "main " << (seen.mainEnabled ? "enabled" : "disabled") << "; version "
         << static_cast<int>(seen.version) << "; name box \"" << seen.nameBox << "\", entered \""
         << seen.enteredName << "\"; lists on \"" << seen.directory << "\", drive \""
         << seen.drive << "\", folder \"" << seen.folder << "\", file \"" << seen.file << "\"; ";
    list("files", seen.files);
    *out << "help line " << seen.helpLine << "; ";
    list("reads", seen.reads);
    list("writes", seen.writes);
    list("prompts", seen.prompts);
}

// Enter on one control of one window, and what it must change.
struct EnterCase {
    FormId form;
    const char* focused;
    void (*change)(AfterEnter&);
};

void PrintTo(const EnterCase& c, std::ostream* out) {
    *out << testing::FormName(c.form) << "." << c.focused;
}

void Nothing(AfterEnter&) {}

void CloseDialog(AfterEnter& seen) {
    seen.open = {"Form1"};
    seen.mainEnabled = true;
    seen.nameBox = seen.enteredName = seen.directory = seen.drive = seen.folder = seen.file = "";
    seen.files.clear();
}

// The directory list's selected entry, "maps", opened: the drive list shows
// its drive again, the file list its files.
void OpenMaps(AfterEnter& seen) {
    seen.directory = "C:\\games\\maps";
    seen.drive = "c:";
    seen.folder = "maps";
    seen.file = "";
    seen.files = {"oasis.snp"};
}

std::string CaseName(const ::testing::TestParamInfo<EnterCase>& info) {
    return testing::FormName(info.param.form) + "_" + info.param.focused;
}

// Enter on every kind of control that can hold the focus, in every window
// that has one. Only a button is pressed, and a directory list's entry
// opened; everywhere else Enter does nothing: a list's entry selected beside
// it is neither clicked nor opened, a typed name stays.
class EnterOnEveryControl : public FormSessionTest,
                            public ::testing::WithParamInterface<EnterCase> {
protected:
    AfterEnter Observe() {
        AfterEnter seen;
        for (FormId form : {FormId::Form1, FormId::Form2, FormId::Form3, FormId::Form4,
                            FormId::Form5}) {
            if (session.IsFormOpen(form)) seen.open.push_back(testing::FormName(form));
        }
        seen.mainEnabled = Main().enabled;
        seen.version = operations.ActiveProfile().version;
        for (FormId dialog : {FormId::Form4, FormId::Form5}) {
            if (!session.IsFormOpen(dialog)) continue;
            FakeForm& window = Window(dialog);
            seen.nameBox = window.Text("Text1");
            seen.directory = session.ListedDirectory(dialog);
            seen.drive = window.SelectedText("Drive1");
            seen.folder = window.SelectedText("Dir1");
            seen.file = window.SelectedText("File1");
            seen.files = window.items["File1"];
        }
        if (session.IsFormOpen(FormId::Form5)) seen.enteredName = controller.enteredFileName();
        if (session.IsFormOpen(FormId::Form3)) {
            seen.helpLine = Window(FormId::Form3).SelectedItem("List1");
        }
        seen.reads = files.reads;
        seen.writes = files.writes;
        seen.prompts = Prompts();
        return seen;
    }
};

TEST_P(EnterOnEveryControl, PressesOnlyAButtonOrOpensTheDirectoryListsEntry) {
    const EnterCase& c = GetParam();
    // A snapshot to save, and a file to load.
    StartGame(1);
    Main().Click("Command9");
    files.files["C:\\games\\a.snp"] = std::vector<std::uint8_t>(58, 0);
    files.files["C:\\games\\a.snp"][4] = 21;

    switch (c.form) {
        case FormId::Form1: break;
        case FormId::Form2: Main().Click("mnuAbout2"); break;
        case FormId::Form3: Main().Click("Command15"); break;
        case FormId::Form4:
        case FormId::Form5: OpenDialog(c.form); break;
    }
    FakeForm* window = &Window(c.form);
    if (c.form == FormId::Form4 || c.form == FormId::Form5) {
        // A name typed, then selections made in each list that none of them
        // has acted on yet: a file, another drive, a folder.
        window->Type("Text1", "mine.snp");
        window->SelectItem("File1", 0);
        window->SelectItem("Drive1", 1);
        window->SelectItem("Dir1", 2);
        ASSERT_EQ(window->SelectedText("File1"), "a.snp");
        ASSERT_EQ(window->SelectedText("Drive1"), "q:");
        ASSERT_EQ(window->SelectedText("Dir1"), "maps");
    }
    if (c.form == FormId::Form3) window->SelectItem("List1", 5);
    renderer.active = c.form;
    window->Focus(c.focused);  // in the main window: an option not selected
    AfterEnter expected = Observe();
    c.change(expected);

    EXPECT_TRUE(window->Press(FormKey::Enter));
    EXPECT_EQ(Observe(), expected);

    // "OK" then saves under the name typed, in the directory the lists show.
    if (c.form == FormId::Form5 && session.IsFormOpen(FormId::Form5)) {
        const std::string directory = session.ListedDirectory(FormId::Form5);
        window->Click("Command1");
        EXPECT_EQ(files.writes, std::vector<std::string>{directory + "\\mine.snp"});
    }
    EXPECT_TRUE(renderer.faults.empty()) << renderer.faults.front();
}

INSTANTIATE_TEST_SUITE_P(
    FormSession, EnterOnEveryControl,
    ::testing::Values(
        EnterCase{FormId::Form1, "Text1", Nothing},
        EnterCase{FormId::Form1, "Option2", Nothing},
        EnterCase{FormId::Form1, "Command15",
                  [](AfterEnter& seen) { seen.open = {"Form1", "Form3"}; }},
        EnterCase{FormId::Form2, "Command1", [](AfterEnter& seen) { seen.open = {"Form1"}; }},
        EnterCase{FormId::Form3, "List1", Nothing},
        EnterCase{FormId::Form3, "Command1",
                  [](AfterEnter& seen) {
                      seen.open = {"Form1"};
                      seen.helpLine = -1;
                  }},
        EnterCase{FormId::Form4, "Dir1", OpenMaps},
        EnterCase{FormId::Form4, "Drive1", Nothing},
        EnterCase{FormId::Form4, "File1", Nothing},
        EnterCase{FormId::Form4, "Text1", Nothing},
        EnterCase{FormId::Form4, "Command1",
                  [](AfterEnter& seen) {
                      CloseDialog(seen);
                      seen.reads = {"C:\\games\\a.snp"};
                      seen.prompts = {"C:\\GAMES\\A.SNP Loaded Successfully"};
                  }},
        EnterCase{FormId::Form4, "Command2", CloseDialog},
        EnterCase{FormId::Form5, "Dir1", OpenMaps},
        EnterCase{FormId::Form5, "File1", Nothing},
        EnterCase{FormId::Form5, "Drive1", Nothing},
        EnterCase{FormId::Form5, "Text1", Nothing},
        EnterCase{FormId::Form5, "Command1",
                  [](AfterEnter& seen) {
                      CloseDialog(seen);
                      seen.writes = {"C:\\games\\mine.snp"};
                      seen.prompts = {"C:\\GAMES\\MINE.SNP Saved Successfully"};
                  }},
        EnterCase{FormId::Form5, "Command2", CloseDialog}),
    CaseName);

TEST_F(FormSessionTest, TheMainWindowsCloseBoxClosesAboutThenHelpThenEnds) {
    Main().Click("Command15");
    Main().Click("mnuAbout2");
    renderer.log.clear();
    Main().PressCloseBox();
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"destroy Form2", "destroy Form3",
                                                      "destroy Form1", "quit", "free Form2",
                                                      "free Form3", "free Form1"}));

    EXPECT_TRUE(renderer.faults.empty()) << renderer.faults.front();
}

// A second start of the program brings the main window forward, and over it
// the dialog that holds it; Help and About stay where they are.
TEST_F(FormSessionTest, ComingForwardRaisesTheMainWindowThenItsDialog) {
    Main().Click("Command15");
    session.BringWindowsToFront();
    OpenDialog(FormId::Form5);
    session.BringWindowsToFront();
    EXPECT_EQ(renderer.log,
              (std::vector<std::string>{"create Form3", "show Form3", "front Form1",
                                        "create Form5", "show Form5", "front Form1",
                                        "front Form5"}));
}

TEST_F(FormSessionTest, ExitClosesAnOpenDialogFirstAndAnotherWindowsCloseBoxOnlyThatWindow) {
    Main().Click("Command15");
    Window(FormId::Form3).PressCloseBox();
    EXPECT_FALSE(renderer.IsOpen(FormId::Form3));
    EXPECT_TRUE(renderer.IsOpen(FormId::Form1));

    Main().Click("mnuAbout2");
    OpenDialog(FormId::Form4);
    renderer.log.clear();
    // The menu of a disabled main window takes no command, a posted one
    // included; the dialog's close box enables it again.
    Main().Click("mnuExit");
    EXPECT_TRUE(renderer.log.empty());
    EXPECT_FALSE(Main().enabled);
    Window(FormId::Form4).PressCloseBox();
    EXPECT_TRUE(Main().enabled);
    renderer.log.clear();
    Main().Click("mnuExit");
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"destroy Form2", "destroy Form1", "quit",
                                                      "free Form2", "free Form1"}));
}

// A window that its own handler closes leaves the screen at once but stays in
// memory until the handler has returned, as the renderer is still inside it.
TEST_F(FormSessionTest, AWindowClosedByItsOwnHandlerGoesOnceTheHandlerReturns) {
    Main().Click("Command15");
    renderer.log.clear();
    Window(FormId::Form3).Click("Command1");
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"destroy Form3", "free Form3"}));

    // After a load, the dialog is gone before the success message shows.
    files.files["C:\\games\\a.snp"] = std::vector<std::uint8_t>(58, 0);
    files.files["C:\\games\\a.snp"][4] = 21;
    FakeForm& load = OpenDialog(FormId::Form4);
    renderer.log.clear();
    load.Choose("File1", "a.snp");
    load.DoubleClick("File1");
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"drop input", "destroy Form4",
                                                      "message over Form1", "free Form4"}));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"C:\\GAMES\\A.SNP Loaded Successfully"});
    EXPECT_TRUE(renderer.faults.empty()) << renderer.faults.front();
}

TEST_F(FormSessionTest, InputIsDroppedWhileAMessageBoxOrAnOperationHoldsTheWindows) {
    Main().Click("Command15");
    auto userActs = [&] {
        Main().Click("Command10");
        Main().Click("Option3");
        Main().Click("mnuExit");
        Main().Focus("Command13");
        EXPECT_TRUE(Main().Press(FormKey::Enter));
        Main().PressCloseBox();
        Window(FormId::Form3).Click("Command1");
    };
    int messagesSeen = 0;
    renderer.whileMessage = [&] {
        ++messagesSeen;
        userActs();
    };
    renderer.log.clear();
    renderer.active = FormId::Form1;  // the user clicks into the main window
    Main().Click("Command10");  // no snapshot: one message
    EXPECT_EQ(messagesSeen, 1);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"No Snapshot Loaded or Taken!"});
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"drop input", "message over Form1"}));
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::JkV100);

    // A long take: clicks between its sectors start nothing.
    renderer.whileMessage = nullptr;
    StartGame(40);
    int sectorsSeen = 0;
    progress.onSector = [&] {
        ++sectorsSeen;
        userActs();
    };
    renderer.log.clear();
    Main().Click("Command9");
    EXPECT_EQ(sectorsSeen, 40);
    EXPECT_TRUE(operations.snapshotPresent());
    EXPECT_EQ(renderer.log, std::vector<std::string>{"drop input"});
    EXPECT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::JkV100);

    // Once it has returned, the next click runs again.
    progress.onSector = nullptr;
    Main().Click("Option3");
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::Mots);
}

// Enter held on the focused button, and a click beside it, while its
// operation runs: whichever operation it is, it runs once, and nothing that
// came meanwhile starts anything once it has ended.
TEST_F(FormSessionTest, InputThatComesWhileAnyOperationRunsIsDroppedAndItRunsOnce) {
    StartGame(40);
    Main().Click("Command9");  // a snapshot to restore and to save
    files.writeFailure = "There is not enough space on the disk";
    struct Case {
        const char* what;
        FormId form;
        const char* button;
        const char* beside;  // a button that would open or close a window
    };
    const Case cases[] = {
        {"Get Player Names", FormId::Form1, "Command1", "Command15"},
        {"Rename!", FormId::Form1, "Command3", "Command15"},
        {"Take a Snapshot", FormId::Form1, "Command9", "Command15"},
        {"Restore Level", FormId::Form1, "Command10", "Command15"},
        {"Restore Player", FormId::Form1, "Command11", "Command15"},
        {"No Fade or Delete", FormId::Form1, "Command14", "Command15"},
        // Both fail, so that the dialog stays open for the key.
        {"a load", FormId::Form4, "Command1", "Command2"},
        {"a save", FormId::Form5, "Command1", "Command2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.form == FormId::Form4) {
            OpenDialog(FormId::Form4).Choose("File1", "b.snp");  // listed, not readable
        } else if (c.form == FormId::Form5) {
            OpenDialog(FormId::Form5).Type("Text1", "mine.snp");
        }
        FakeForm& form = Window(c.form);
        form.Focus(c.button);
        auto work = [&] {
            return platform.Calls().size() + files.reads.size() + files.writes.size();
        };
        std::size_t before = work();
        EXPECT_TRUE(form.Press(FormKey::Enter));
        const std::size_t once = work() - before;
        ASSERT_GT(once, 0u);

        before = work();
        for (int repeat = 0; repeat < 5; ++repeat) {
            renderer.Queue([&] { form.Press(FormKey::Enter); });
        }
        renderer.Queue([&] { form.Click(c.beside); });
        EXPECT_TRUE(form.Press(FormKey::Enter));
        EXPECT_EQ(work() - before, once);
        EXPECT_TRUE(renderer.queued.empty());
        EXPECT_FALSE(renderer.IsOpen(FormId::Form3));
        EXPECT_TRUE(renderer.IsOpen(c.form));
        if (c.form != FormId::Form1) form.Click("Command2");
    }
}

// What an operation sets shows only once the input that came while it ran has
// gone; a click made after its outcome shows (here: after its message box
// was closed, and before the operation returned) is taken.
TEST_F(FormSessionTest, AnOperationsOutcomeShowsAfterTheDropAndInputAfterItIsTaken) {
    StartGame(40);
    std::vector<std::string> seenAtDrop;
    renderer.whileDropping = [&] {
        seenAtDrop = {Main().Text("Label14"), Main().Text("Label15"),
                      std::to_string(Main().wideTexts.size())};
    };

    // A take: the labels change after the drop.
    Main().Click("Command9");
    EXPECT_EQ(seenAtDrop, (std::vector<std::string>{"None", "None", "0"}));
    EXPECT_EQ(Main().Text("Label14"), "oasis.jkl");
    EXPECT_EQ(Main().Text("Label15"), "oasis.jkl");

    // Get Player Names: the eight boxes, after the drop.
    Main().Click("Command1");
    EXPECT_EQ(seenAtDrop, (std::vector<std::string>{"oasis.jkl", "oasis.jkl", "0"}));
    EXPECT_EQ(Main().wideTexts.size(), 8u);

    // A restore refused for another level: the running level's name shows
    // with the message, not before the drop. At each message the user closes
    // it and clicks "Help" at once, which opens it.
    level->SetName("other.jkl");
    std::string label15InMessage;
    renderer.whileMessage = [&] {
        label15InMessage = Main().Text("Label15");
        renderer.Queue([&] { Main().Click("Command15"); });
    };
    Main().Click("Command10");
    EXPECT_EQ(seenAtDrop, (std::vector<std::string>{"oasis.jkl", "oasis.jkl", "8"}));
    EXPECT_EQ(label15InMessage, "other.jkl");
    EXPECT_EQ(Prompts().back(), "CANNOT RESTORE: Loaded snapshot incorrect for level running!");
    EXPECT_TRUE(renderer.IsOpen(FormId::Form3));

    // A load: the dialog closes after the drop; the click made once its
    // success message was closed, while the labels were still being read
    // from the game, is taken too.
    Window(FormId::Form3).Click("Command1");
    files.files["C:\\games\\a.snp"] = std::vector<std::uint8_t>(58, 0);
    files.files["C:\\games\\a.snp"][4] = 21;
    FakeForm& load = OpenDialog(FormId::Form4);
    load.Choose("File1", "a.snp");
    renderer.log.clear();
    load.Click("Command1");
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"drop input", "destroy Form4",
                                                      "message over Form1", "free Form4",
                                                      "create Form3", "show Form3"}));
    EXPECT_EQ(Main().Text("Label15"), "other.jkl");
}

TEST_F(FormSessionTest, ADialogListsTheStartDirectorySortedAndFiltered) {
    FakeForm& load = OpenDialog(FormId::Form4);
    EXPECT_EQ(load.items["Drive1"], (std::vector<std::string>{"c:", "q:", "r:"}));
    EXPECT_EQ(load.SelectedText("Drive1"), "c:");
    EXPECT_EQ(load.items["Dir1"], (std::vector<std::string>{"C:\\", "games", "maps", "old"}));
    EXPECT_EQ(load.SelectedText("Dir1"), "games");
    EXPECT_EQ(load.items["File1"], (std::vector<std::string>{"a.snp", "b.snp"}));
    EXPECT_EQ(load.SelectedItem("File1"), -1);
    EXPECT_EQ(load.focus, "Dir1");

    // A click on a file shows it in the name box; a double-click on a
    // directory opens it, its drive's list follows.
    load.Choose("File1", "b.snp");
    EXPECT_EQ(load.Text("Text1"), "b.snp");
    load.SelectItem("Dir1", 0);
    load.DoubleClick("Dir1");
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "C:\\");
    EXPECT_EQ(load.items["Dir1"], (std::vector<std::string>{"C:\\", "games"}));
    load.Choose("Drive1", "q:");
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "Q:\\");
    EXPECT_TRUE(renderer.messages.empty());
}

// A drive or directory that cannot be read is said so over the dialog, and
// the lists stay on the last one that could be.
TEST_F(FormSessionTest, TheListsStayOnTheLastGoodDirectoryWhenOneCannotBeRead) {
    FakeForm& save = OpenDialog(FormId::Form5);
    save.Choose("Drive1", "r:");
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].title, "ERROR");
    EXPECT_EQ(renderer.messages[0].owner, "Form5");
    EXPECT_EQ(renderer.messages[0].prompt,
              "Drive r: cannot be read (The system cannot find the path specified). The lists "
              "stay on C:\\games.");
    EXPECT_EQ(save.SelectedText("Drive1"), "c:");
    EXPECT_EQ(session.ListedDirectory(FormId::Form5), "C:\\games");

    // A directory that vanished after it was listed.
    listing.directories.erase("C:\\games\\old");
    save.SelectItem("Dir1", 3);
    save.DoubleClick("Dir1");
    ASSERT_EQ(renderer.messages.size(), 2u);
    EXPECT_EQ(renderer.messages[1].prompt,
              "Directory C:\\games\\old cannot be read (The system cannot find the path "
              "specified). The lists stay on C:\\games.");
    EXPECT_EQ(save.SelectedText("Dir1"), "games");
    EXPECT_EQ(save.items["File1"], (std::vector<std::string>{"a.snp", "b.snp"}));

    // Clicks while the message is open are held back.
    renderer.whileMessage = [&] { save.Click("Command2"); };
    save.Choose("Drive1", "r:");
    EXPECT_TRUE(renderer.IsOpen(FormId::Form5));
}

TEST_F(FormSessionTest, AStartDirectoryThatIsGoneFallsBackToItsNearestAncestorOnce) {
    FormSession other(renderer, listing, "C:\\games\\gone\\deeper");
    Operations otherOperations(game, other, files);
    UiController otherController(otherOperations, other);
    ASSERT_TRUE(other.Start(otherController));
    renderer.log.clear();
    renderer.Form(FormId::Form1).Click("Command13");
    EXPECT_EQ(other.ListedDirectory(FormId::Form4), "C:\\games");
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt,
              "Directory C:\\games\\gone\\deeper cannot be read (The system cannot find the path "
              "specified). The lists show C:\\games instead.");
    EXPECT_EQ(renderer.messages[0].owner, "Form4");
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"create Form4", "show Form4",
                                                      "message over Form4"}));
}

// On POSIX the lists start at "/" and the home folder, a directory's drive is
// the longest listed place that holds it, a drive may show a caption of its
// own (a Wine prefix's drive C:), and the file's path is joined with "/" as
// the platform's files take it.
TEST(PosixFormSessionTest, TheDialogsListPosixPlacesAndJoinTheFileWithASlash) {
    FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    files.paths = kPosixPaths;
    FakeRenderer renderer;
    FakeListing listing;
    listing.paths = kPosixPaths;
    listing.drives = {"/", "/home/u", "/media/u/USB", "/home/u/.wine/drive_c"};
    listing.captions["/home/u/.wine/drive_c"] = "C: (~/.wine)";
    // A place is its own current directory.
    for (const std::string& drive : listing.drives) listing.driveDirectories[drive] = drive;
    listing.directories["/"] = {{"home", "media"}, {}, {}};
    listing.directories["/home/u"] = {{"snp"}, {}, {}};
    listing.directories["/home/u/snp"] = {{"old"}, {"oasis.snp", "b\\a.snp", "notes.txt"}, {}};
    listing.directories["/media/u/USB"] = {{}, {"usb.snp"}, {}};
    listing.directories["/home/u/.wine/drive_c"] = {{"users"}, {"wine.snp"}, {}};
    FormSession session{renderer, listing, "/home/u/snp/"};
    Operations operations{game, session, files};
    UiController controller{operations, session};
    ASSERT_TRUE(session.Start(controller));
    const std::uint32_t pid =
        platform.StartProcess(std::string(operations.ActiveProfile().windowTitle));
    testing::FakeLevel level(platform.Process(pid), operations.ActiveProfile(), 1, "oasis.jkl", 1);
    renderer.Form(FormId::Form1).Click("Command9");  // a snapshot to save
    renderer.Form(FormId::Form1).Click("Command12");
    FakeForm& save = renderer.Form(FormId::Form5);

    EXPECT_EQ(session.ListedDirectory(FormId::Form5), "/home/u/snp");
    EXPECT_EQ(save.items["Drive1"],
              (std::vector<std::string>{"/", "/home/u", "/media/u/USB", "C: (~/.wine)"}));
    EXPECT_EQ(save.SelectedText("Drive1"), "/home/u");
    EXPECT_EQ(save.items["Dir1"], (std::vector<std::string>{"/", "home", "u", "snp", "old"}));
    EXPECT_EQ(save.SelectedText("Dir1"), "snp");
    EXPECT_EQ(save.items["File1"], (std::vector<std::string>{"b\\a.snp", "oasis.snp"}));

    save.Choose("File1", "b\\a.snp");
    save.Click("Command1");
    EXPECT_EQ(files.writes, (std::vector<std::string>{"/home/u/snp/b\\a.snp"}));
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt, "/HOME/U/SNP/B\\A.SNP Saved Successfully");

    // The root's path ends in its separator: the file's holds two in a row.
    renderer.Form(FormId::Form1).Click("Command13");
    FakeForm& load = renderer.Form(FormId::Form4);
    load.Choose("Drive1", "/");
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "/");
    EXPECT_EQ(load.items["Dir1"], (std::vector<std::string>{"/", "home", "media"}));
    load.Choose("Drive1", "/media/u/USB");
    EXPECT_EQ(load.items["Dir1"], (std::vector<std::string>{"/", "media", "u", "USB"}));
    load.Choose("File1", "usb.snp");
    load.Click("Command1");
    EXPECT_EQ(files.reads, (std::vector<std::string>{"/media/u/USB/usb.snp"}));

    // The prefix's drive, by its caption, and its path within the home folder.
    renderer.Form(FormId::Form1).Click("Command13");
    FakeForm& again = renderer.Form(FormId::Form4);
    again.Choose("Drive1", "C: (~/.wine)");
    EXPECT_EQ(session.ListedDirectory(FormId::Form4), "/home/u/.wine/drive_c");
    EXPECT_EQ(again.SelectedText("Drive1"), "C: (~/.wine)");
    EXPECT_EQ(again.items["Dir1"],
              (std::vector<std::string>{"/", "home", "u", ".wine", "drive_c", "users"}));
    again.Choose("File1", "wine.snp");
    again.Click("Command1");
    EXPECT_EQ(files.reads.back(), "/home/u/.wine/drive_c/wine.snp");
}

// The level names come from the game's 8-bit text: the label is given them
// as such, up to the first NUL.
TEST_F(FormSessionTest, TheStatusLabelsShowTheGamesText) {
    const std::string name("caf\xE9\x80.jkl\0tail", 14);
    session.SetStatusLabel(StatusLabel::Label15, name);
    EXPECT_EQ(Main().texts["Label15"], "caf\xE9\x80.jkl");
    EXPECT_TRUE(Main().gameTexts.count("Label15"));
}

}  // namespace
}  // namespace quellmark
