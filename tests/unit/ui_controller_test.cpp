/*
 * Sends clicks and menu choices, by control name, into a UiController and checks what comes out at
 * the far end. The fixture puts real Operations and GameAccess between the controller and the
 * fakes, so one click can run through to writes in a fake process, text in a recorded view or
 * window calls in a fake host. A test that reaches the game calls StartGame first, and selects its
 * version before that, because the process is laid out for the profile active at that moment. The
 * fakes keep their records from click to click, so tests clear them or compare differences.
 */
#include "ui/ui_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_form_host.h"
#include "fake_platform.h"
#include "fake_view.h"
#include "ops/player_names.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

using testing::FakeFormHost;
using testing::FakePlatform;
using testing::FakeView;
using Kind = testing::PlatformCall::Kind;

// Operations needs a file interface, but the clicks in these tests keep the snapshot in memory.
// Both calls ignore their arguments and return default results, so the disk is not touched.
class NoSnapshotFiles final : public SnapshotFiles {
public:
    FileReadResult ReadWholeFile(std::string_view, std::size_t) override { return {}; }
    FileWriteResult WriteWholeFile(std::string_view, std::span<const std::uint8_t>) override {
        return {};
    }
};

// The main window's view, recorded, with the calls made while no operation
// of `host`'s ran counted.
class RecordedView final : public MainWindowView {
public:
    explicit RecordedView(const FakeFormHost& host) : host_(host) {}

    void SetNameBox(int slot, std::u16string_view text) override {
        Count();
        inner.SetNameBox(slot, text);
    }
    void SetStatusLabel(StatusLabel label, std::string_view text) override {
        Count();
        inner.SetStatusLabel(label, text);
    }
    void ShowMessage(std::string_view prompt, std::string_view title) override {
        Count();
        inner.ShowMessage(prompt, title);
    }
    void CloseDialog() override {
        Count();
        inner.CloseDialog();
    }
    // Guard news and the message text query are forwarded without counting, so they may come
    // outside an operation without failing a test.
    void ShowGuardNews(GuardNews news, std::string_view text) override {
        inner.ShowGuardNews(news, text);
    }
    std::string MessageText(std::string_view gameText) const override {
        return inner.MessageText(gameText);
    }

    FakeView inner;
    int callsOutsideOperations = 0;

private:
    void Count() {
        // The depth is read at the moment of the call, so a view update made just after an
        // operation has ended counts as outside it.
        if (host_.operationDepth == 0) ++callsOutsideOperations;
    }
    // Held by reference, so the host must outlive the view; the fixture declares it first.
    const FakeFormHost& host_;
};

class UiControllerTest : public ::testing::Test {
protected:
    // Runs before each test body, so host.calls already holds "select Option1". A test that
    // compares the whole list must expect that entry or clear it.
    UiControllerTest() { controller.MainWindowCreated(); }

    // A game of the active profile with its name table, a level of no
    // sectors named "oasis.jkl", a player record and the patched code bytes.
    void StartGame() {
        // The addresses and the window title come from the profile active now. Selecting another
        // version afterwards would leave the operations looking for addresses that were not mapped
        // here.
        const GameProfile& profile = operations.ActiveProfile();
        const std::uint32_t pid = platform.StartProcess(std::string(profile.windowTitle));
        testing::FakeProcess& process = platform.Process(pid);
        process.Map(profile.nameTableAddress, 8 * kPlayerSlotStride);
        process.Map(profile.levelPointerAddress, 4);
        process.Map(profile.playerPointerAddress, 4);
        process.Map(profile.noFadePatchAddress, 24);
        process.Map(kLevelRecord, 0x1000);
        process.Map(kPlayerRecord, 0x1000);
        // These two profile addresses hold 32-bit pointers rather than the records themselves, so
        // the operations must follow them to reach the level and the player.
        process.PokeLong(profile.levelPointerAddress, static_cast<std::int32_t>(kLevelRecord));
        process.PokeLong(profile.playerPointerAddress, static_cast<std::int32_t>(kPlayerRecord));
        process.Poke(kLevelRecord + 4, {'o', 'a', 's', 'i', 's', '.', 'j', 'k', 'l'});
    }

    // Freely chosen places for the two records. Each takes 0x1000 bytes, so 0x00400000 to
    // 0x00400FFF stays clear of the player record.
    static constexpr std::uint32_t kLevelRecord = 0x00400000;
    static constexpr std::uint32_t kPlayerRecord = 0x00500000;

    // Members are built in this order and the later ones are given the earlier ones: game takes
    // platform, view takes host, operations takes game, view and files, and controller comes last.
    // Reordering them would hand over objects not yet constructed.
    FakePlatform platform;
    GameAccess game{platform};
    FakeFormHost host;
    RecordedView view{host};
    NoSnapshotFiles files;
    Operations operations{game, view, files};
    UiController controller{operations, host};
};

TEST_F(UiControllerTest, StartsWithJk100SelectedAndItsProfileActive) {
    EXPECT_EQ(controller.SelectedOption(), "Option1");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"select Option1"}));
    EXPECT_EQ(operations.ActiveProfile().version, GameVersion::JkV100);
    EXPECT_EQ(operations.ActiveProfile().nameTableAddress, 0x008C4CA0u);
}

TEST_F(UiControllerTest, EachOptionClickSelectsItsVersion) {
    // Option3 and Option1 each appear twice in a row: a click on the option already selected must
    // still pass the selection to the host.
    const struct {
        const char* option;
        GameVersion version;
    } clicks[] = {
        {"Option2", GameVersion::JkV101}, {"Option3", GameVersion::Mots},
        {"Option3", GameVersion::Mots},   {"Option1", GameVersion::JkV100},
        {"Option1", GameVersion::JkV100}, {"Option2", GameVersion::JkV101},
    };
    for (const auto& click : clicks) {
        host.calls.clear();
        controller.Click(FormId::Form1, click.option);
        EXPECT_EQ(controller.SelectedOption(), click.option);
        EXPECT_EQ(host.calls, (std::vector<std::string>{std::string("select ") + click.option}));
        EXPECT_EQ(operations.ActiveProfile().version, click.version) << click.option;
    }
}

TEST_F(UiControllerTest, EachRenameButtonRenamesTheSlotOfItsOwnRow) {
    // Button numbers do not follow the slots: Command3 renames slot 2, while Command2 renames slot
    // 5. The pairs are written out because no formula gives them.
    const struct {
        const char* button;
        std::int16_t slot;
    } rows[] = {{"Command3", 2}, {"Command4", 3}, {"Command5", 4}, {"Command2", 5},
                {"Command6", 6}, {"Command7", 7}, {"Command8", 8}};
    StartGame();
    for (const auto& row : rows) {
        platform.ClearCalls();
        controller.Click(FormId::Form1, row.button);
        const auto writes = platform.CallsOf(Kind::Write);
        ASSERT_EQ(writes.size(), 1u) << row.button;
        EXPECT_EQ(writes[0].address, PlayerNameAddress(operations.ActiveProfile(), row.slot))
            << row.button;
        // The new name starts with the slot's own digit, '5' for slot 5. The name boxes are
        // indexed from zero, so that text is looked up at index 4.
        EXPECT_EQ(writes[0].bytes[0], '0' + row.slot) << row.button;
        EXPECT_EQ(view.inner.nameBoxes[static_cast<std::size_t>(row.slot - 1)],
                  std::u16string(1, static_cast<char16_t>('0' + row.slot)));
    }
}

TEST_F(UiControllerTest, RenameWritesAtTheSelectedVersionsNameTable) {
    // The version is chosen before the game starts, so that StartGame maps this version's tables.
    controller.Click(FormId::Form1, "Option3");
    StartGame();
    controller.Click(FormId::Form1, "Command8");
    const auto writes = platform.CallsOf(Kind::Write);
    ASSERT_EQ(writes.size(), 1u);
    // The expected address is a literal sum instead of a PlayerNameAddress call, so a mistake in
    // that function cannot hide by appearing on both sides.
    EXPECT_EQ(writes[0].address, 0x009A9FA0u + 35308u);
}

TEST_F(UiControllerTest, GameButtonsRunTheirOperations) {
    StartGame();
    controller.Click(FormId::Form1, "Command1");
    EXPECT_EQ(view.inner.nameBoxWrites, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Restoring comes before the first snapshot on purpose, to get the refusal; the same button
    // succeeds once Command9 has taken one.
    controller.Click(FormId::Form1, "Command10");
    ASSERT_EQ(view.inner.messages.size(), 1u);
    EXPECT_EQ(view.inner.messages[0].prompt, "No Snapshot Loaded or Taken!");

    controller.Click(FormId::Form1, "Command9");
    EXPECT_TRUE(operations.snapshotPresent());
    EXPECT_EQ(view.inner.label14, "oasis.jkl");

    controller.Click(FormId::Form1, "Command10");
    ASSERT_EQ(view.inner.messages.size(), 2u);
    EXPECT_EQ(view.inner.messages[1].prompt, "Level Has Been Restored!");

    platform.ClearCalls();
    controller.Click(FormId::Form1, "Command14");
    auto writes = platform.CallsOf(Kind::Write);
    // As many writes as StartGame maps bytes at this address.
    ASSERT_EQ(writes.size(), 24u);
    EXPECT_EQ(writes.front().address, operations.ActiveProfile().noFadePatchAddress);

    platform.ClearCalls();
    controller.Click(FormId::Form1, "Command11");
    writes = platform.CallsOf(Kind::Write);
    ASSERT_EQ(writes.size(), 30u);
    // The address lies in the player record, not at the profile's pointer, which shows that the
    // pointer was followed.
    EXPECT_EQ(writes.front().address, kPlayerRecord + 44);

    // Still two messages: Command14 and Command11 showed none.
    EXPECT_EQ(view.inner.messages.size(), 2u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"select Option1"}));  // no window opened
}

// What reaches into the game runs as one operation, whatever it shows; what
// only opens, closes or selects does not.
TEST_F(UiControllerTest, EachGameButtonRunsAsOneOperationAndNothingElseDoes) {
    StartGame();
    // The order matters. The first Command10 finds no snapshot and is refused, yet still counts as
    // an operation; the second follows Command9 and restores. Option2 waits until the game buttons
    // are done, because it changes the profile StartGame prepared for.
    const struct {
        const char* control;
        bool operation;
    } clicks[] = {
        {"Command1", true},   {"Command3", true},   {"Command10", true},  {"Command9", true},
        {"Command10", true},  {"Command11", true},  {"Command14", true},  {"Command8", true},
        {"Option2", false},   {"Command15", false}, {"Command12", false}, {"Command13", false},
        {"Label5", false},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.control);
        const int begun = host.operationsBegun;
        controller.Click(FormId::Form1, click.control);
        // The counter only grows, so the difference belongs to this click. The depth of 0 then
        // shows that the operation was also ended.
        EXPECT_EQ(host.operationsBegun - begun, click.operation ? 1 : 0);
        EXPECT_EQ(host.operationDepth, 0);
    }
    for (const char* entry : {"mnuHelp", "mnuAbout2", "mnuExit"}) {
        const int begun = host.operationsBegun;
        controller.ChooseMenu(entry);
        EXPECT_EQ(host.operationsBegun, begun) << entry;
    }
    // The names, both labels and both messages came while an operation ran.
    EXPECT_EQ(view.inner.messages.size(), 2u);
    EXPECT_EQ(view.callsOutsideOperations, 0);
}

TEST_F(UiControllerTest, WindowButtonsAndMenuEntriesOpenAndCloseWindows) {
    // Drops the selection made while the fixture was built, leaving only window calls to compare.
    host.calls.clear();
    controller.Click(FormId::Form1, "Command15");
    controller.Click(FormId::Form1, "Command12");
    // Form5 is closed before Command13 asks for Form4, since the two snapshot dialogs are not
    // opened side by side.
    controller.Click(FormId::Form5, "Command2");
    controller.Click(FormId::Form1, "Command13");
    controller.ChooseMenu("mnuHelp");
    controller.ChooseMenu("mnuAbout2");
    controller.Click(FormId::Form3, "Command1");
    controller.Click(FormId::Form2, "Command1");
    // This entry, the label and the unknown name must leave no trace: in the expected list "end"
    // follows directly on "close Form2".
    controller.ChooseMenu("mnuFile");
    controller.Click(FormId::Form1, "Label5");
    controller.Click(FormId::Form1, "NoSuchControl");
    controller.ChooseMenu("mnuExit");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open Form3", "open Form5", "close Form5",
                                                    "open Form4", "open Form3", "open Form2",
                                                    "close Form3", "close Form2", "end"}));
}

}  // namespace
}  // namespace quellmark
