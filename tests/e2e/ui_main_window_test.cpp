// Every button of the main window through the real window, against the game
// simulator: the renamer, the level snapshot with its three outcomes, the
// player restore and the no-fade patch in each version, and the version
// options between clicks. Every effect is checked in the simulator's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game_sim.h"
#include "quellmark_app.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

using driver::Cheat;
using driver::GameSim;
using driver::Window;
using e2e::QuellmarkApp;
using namespace gamesim;

using Bytes = std::vector<std::uint8_t>;

// Both tables are 24 bytes long, the length the test reads back at the patch address; vectors of
// different lengths would never compare equal. The two Jedi Knight versions share this one.
const Bytes kJediKnightPatch = {0x8B, 0x8E, 0x30, 0x01, 0x00, 0x00, 0x80, 0xA6,
                                0x32, 0x01, 0x00, 0x00, 0x1F, 0x8B, 0x46, 0x34,
                                0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};
const Bytes kMotsPatch = {0x8B, 0x8E, 0x38, 0x01, 0x00, 0x00, 0x80, 0xA6, 0x3A, 0x01, 0x00, 0x00,
                          0x3F, 0x8B, 0x46, 0x3C, 0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};

// Lets a float be compared with a word of the simulator's memory bit for bit, without a tolerance:
// 4.0f gives 0x40800000.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const char* OptionOf(GameVersion version) {
    switch (version) {
        case GameVersion::JkV100: return "Option1";
        case GameVersion::JkV101: return "Option2";
        case GameVersion::Mots: break;
    }
    return "Option3";
}

// Reads a field of 21 bytes and stops at the first zero; a name that fills the field without one
// comes back with all 21 characters.
std::string LevelNameOf(const GameSim& sim) {
    std::string name;
    for (std::uint8_t byte : sim.Memory().Read(sim.LevelRecordAddress() + kLevelNameOffset, 21)) {
        if (byte == 0) break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

// "#32770" is the window class of Windows dialogs, message boxes among them. This looks once and
// does not wait, so it tells something only after a click whose handler has returned.
bool ShowsMessageBox(std::uint32_t processId) {
    for (const Window& window : driver::TopLevelWindows(processId)) {
        if (window.ClassName() == "#32770") return true;
    }
    return false;
}

// Each test gets its own Quellmark, started before the test body runs. The game simulator is
// started inside the body, so Quellmark is already open when the game appears, and it outlives the
// simulator at the end.
class MainWindowE2e : public ::testing::Test {
protected:
    Window Control(std::string_view name) const { return app.Control(name); }
    std::string Text(std::string_view name) const { return Control(name).Text(); }

    // Clicks a button whose operation shows a message box, and checks the
    // box's text, title and owner and that OK is its only button.
    void ExpectMessage(std::string_view button, const std::string& text, const std::string& title) {
        // ClickAndWait would not do here: the click's handler returns only after the box is
        // closed, and closing it is the work of the lines below.
        Control(button).Click();
        const driver::MessageBoxWindow box = driver::WaitForMessageBox(app.Process().Id());
        EXPECT_EQ(box.Text(), text);
        EXPECT_EQ(box.Title(), title);
        EXPECT_EQ(GetWindow(box.Box().Handle(), GW_OWNER), app.MainWindow().Handle());
        int buttons = 0;
        for (const Window& child : box.Box().Children()) buttons += child.ClassName() == "Button";
        EXPECT_EQ(buttons, 1);
        EXPECT_FALSE(app.MainWindow().IsEnabled());  // held while the box is open
        box.PressOk();
        // Pressing OK does not enable the main window at once. Without this wait the next step
        // could meet a window that is still disabled.
        driver::WaitUntil([&] { return app.MainWindow().IsEnabled(); }, "the main window enabled");
    }

    QuellmarkApp app = QuellmarkApp::Start();
};

TEST_F(MainWindowE2e, ShowsThePlayerNamesAndRenamesEachRowsOwnSlot) {
    const GameSim sim = GameSim::Start({.players = {{1, "Host&Co"},
                                                    {5, "\xCE\xA9mega\xE2\x98\xA0"},
                                                    {8, "\xC3\xBF\xC3\xBELongCheaterName"}}});
    app.ClickAndWait("Command1");
    // Only slots 1, 5 and 8 are named by this test; the names in 2 to 4 are the simulator's own.
    // The last name has 17 UTF-16 units, two for the accented letters and 15 for the rest, so its
    // final "e" is cut off.
    const std::vector<std::string> shown = {"Host&Co",
                                            "Vela",
                                            "Torvin",
                                            "Shae",
                                            "\xCE\xA9mega\xE2\x98\xA0",
                                            "",
                                            "",
                                            "\xC3\xBF\xC3\xBELongCheaterNam"};  // 16 units
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_EQ(Text("Text" + std::to_string(slot)), shown[static_cast<std::size_t>(slot - 1)])
            << slot;
    }

    // The reads below all go through NameSlotAddress, so its result is first held against a fixed
    // distance from the table's start.
    EXPECT_EQ(sim.NameSlotAddress(8), sim.Version().nameTableAddress + 35308);
    app.ClickAndWait("Command8");
    // The new name is the slot's own number as one UTF-16 unit, followed by a zero unit that ends
    // it, whatever is left of the longer old name behind it. The box shows it without another
    // click on Command1, so the rename reads the names again.
    EXPECT_EQ(sim.Memory().Read(sim.NameSlotAddress(8), 4), (Bytes{'8', 0, 0, 0}));
    EXPECT_EQ(Text("Text8"), "8");
    EXPECT_EQ(Text("Text1"), "Host&Co");

    // Row 5's button is Command2.
    app.ClickAndWait("Command2");
    EXPECT_EQ(sim.Memory().Read(sim.NameSlotAddress(5), 4), (Bytes{'5', 0, 0, 0}));
    EXPECT_EQ(Text("Text5"), "5");

    // A cheater whose name no keyboard types joins in the first free slot.
    sim.Play(Cheat::HighAsciiName);
    // Slots 1 to 5 and 8 are taken, so the newcomer lands in slot 6, whose box was empty before.
    app.ClickAndWait("Command1");
    EXPECT_NE(Text("Text6"), "");
    app.ClickAndWait("Command6");
    EXPECT_EQ(Text("Text6"), "6");
    EXPECT_EQ(sim.Memory().Read(sim.NameSlotAddress(6), 4), (Bytes{'6', 0, 0, 0}));
    EXPECT_FALSE(ShowsMessageBox(app.Process().Id()));
}

TEST_F(MainWindowE2e, TakeAndRestoreLevelWithTheirThreeOutcomes) {
    const GameSim sim = GameSim::Start({.level = "canyon_oasis.jkl", .sectors = 120});
    ExpectMessage("Command10", "No Snapshot Loaded or Taken!", "ERROR");
    EXPECT_EQ(Text("Label15"), "None");

    app.ClickAndWait("Command9");
    EXPECT_EQ(Text("Label14"), "canyon_oasis.jkl");
    // Both labels agree only while the snapshot's level is the running one. After the level change
    // below, Label14 keeps the snapshot's name and Label15 shows the new level.
    EXPECT_EQ(Text("Label15"), "canyon_oasis.jkl");
    const Bytes clean = e2e::RestorableSectorFields(sim);

    sim.Play(Cheat::Flood);
    sim.Play(Cheat::Disco);
    // If the cheats changed nothing, the comparison after the restore would pass even if the
    // button did nothing.
    ASSERT_NE(e2e::RestorableSectorFields(sim), clean);
    ExpectMessage("Command10", "Level Has Been Restored!", "SUCCESS");
    EXPECT_EQ(e2e::RestorableSectorFields(sim), clean);

    sim.Play(Cheat::ChangeLevel);
    const std::string newLevel = LevelNameOf(sim);
    ASSERT_NE(newLevel, "canyon_oasis.jkl");
    // Taken after the level change, so that equality at the end shows that the refused restore
    // wrote nothing into the new level.
    const Bytes other = e2e::RestorableSectorFields(sim);
    ExpectMessage("Command10", "CANNOT RESTORE: Loaded snapshot incorrect for level running!",
                  "ERROR");
    EXPECT_EQ(Text("Label15"), newLevel);
    EXPECT_EQ(Text("Label14"), "canyon_oasis.jkl");
    EXPECT_EQ(e2e::RestorableSectorFields(sim), other);
}

class VersionE2e : public MainWindowE2e, public ::testing::WithParamInterface<GameVersion> {};

TEST_P(VersionE2e, RestorePlayerAndTheNoFadePatchFollowTheSelectedVersion) {
    const bool mots = GetParam() == GameVersion::Mots;
    const GameSim sim = GameSim::Start({.version = GetParam()});
    // The buttons act on the version selected in the window, so the option must match the
    // simulator's version before the first of them is clicked.
    app.ClickAndWait(OptionOf(GetParam()));
    ASSERT_TRUE(Control(OptionOf(GetParam())).IsChecked());

    const std::uint32_t player = sim.PlayerRecordAddress();
    // The same fields lie at different offsets in the player record: the first at 48 in MOTS and
    // at 44 in both Jedi Knight versions.
    const std::uint32_t step1 = player + (mots ? 48 : 44);
    const std::uint32_t step23 = player + (mots ? 548 : 536);
    const std::uint32_t step30 = player + (mots ? 692 : 680);
    // This value differs from what the restore should write into either field, so a field that the
    // button skips fails the checks below.
    sim.Memory().WriteWord(step1, 0x12345678);
    sim.Memory().WriteWord(step30, 0x12345678);
    sim.Play(Cheat::Gravity);
    app.ClickAndWait("Command11");
    EXPECT_EQ(sim.Memory().ReadWord(step1), 0x3D851EB8u);
    EXPECT_EQ(sim.Memory().ReadWord(step23), Bits(mots ? 195.0f : 200.0f));
    EXPECT_EQ(sim.Memory().ReadLong(step30), mots ? 640 : 0);
    EXPECT_EQ(sim.Memory().ReadWord(sim.LevelRecordAddress() + kLevelGravityOffset), Bits(4.0f));

    app.ClickAndWait("Command14");
    EXPECT_EQ(sim.Memory().Read(sim.Version().noFadePatchAddress, 24),
              mots ? kMotsPatch : kJediKnightPatch);
    EXPECT_FALSE(ShowsMessageBox(app.Process().Id()));
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::JkV101,
                                           GameVersion::Mots),
                         [](const ::testing::TestParamInfo<GameVersion>& info) {
                             // The option's name becomes the end of the test's name, where gtest
                             // takes only letters, digits and underscores.
                             return std::string(OptionOf(info.param));
                         });

TEST_F(MainWindowE2e, AVersionChosenBetweenClicksTakesEffectAtTheNextClick) {
    const GameSim sim = GameSim::Start({.version = GameVersion::JkV100});
    // The state before any click; a rename with the wrong version selected must leave these bytes
    // as they are.
    const Bytes slot2 = sim.Memory().Read(sim.NameSlotAddress(2), 8);

    // MOTS finds no game of that caption: every box empties, a rename writes
    // nothing.
    app.ClickAndWait("Option3");
    EXPECT_TRUE(Control("Option3").IsChecked());
    EXPECT_FALSE(Control("Option1").IsChecked());
    app.ClickAndWait("Command1");
    for (int slot = 1; slot <= 8; ++slot) EXPECT_EQ(Text("Text" + std::to_string(slot)), "");
    app.ClickAndWait("Command3");
    EXPECT_EQ(sim.Memory().Read(sim.NameSlotAddress(2), 8), slot2);

    // JK v1.01 finds the same caption and reads its own name table, where
    // this game keeps no names.
    app.ClickAndWait("Option2");
    app.ClickAndWait("Command1");
    // What lies at the other version's table address is not fixed by this test, so it asks only
    // that the first player's real name is not shown.
    EXPECT_NE(Text("Text1"), "Rook");

    app.ClickAndWait("Option1");
    app.ClickAndWait("Command1");
    EXPECT_EQ(Text("Text1"), "Rook");
    // The same button that wrote nothing under MOTS now renames slot 2, which shows that the
    // version is looked up at each click and that the earlier choices left nothing behind.
    app.ClickAndWait("Command3");
    EXPECT_EQ(Text("Text2"), "2");
    EXPECT_EQ(sim.Memory().Read(sim.NameSlotAddress(2), 4), (Bytes{'2', 0, 0, 0}));
}

}  // namespace
}  // namespace quellmark
