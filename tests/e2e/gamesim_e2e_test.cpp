// The game simulator itself, as the other end-to-end tests rely on it: its
// memory at the fixed addresses, its live window, its cheater buttons, and
// its refusal of a command line it cannot honour.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game_sim.h"
#include "gamesim_controls.h"

namespace quellmark {
namespace {

using driver::Cheat;
using driver::GameSim;
using driver::ProcessMemory;
using namespace gamesim;

// Both ends count as inside, and a NaN fails both comparisons, so a garbage float is reported
// rather than passed.
bool IsUnit(float value) { return value >= 0.0f && value <= 1.0f; }

// Joins the same `size` bytes of every sector record in sector order, so one field of the whole
// level compares as one string. Byte j of sector i lands at index i * size + j. Zero bytes are
// kept, and a level with no sectors gives an empty string.
std::string SectorsOf(const GameSim& sim, std::uint32_t offset, std::uint32_t size) {
    std::string bytes;
    for (std::int32_t i = 0; i < sim.SectorCount(); ++i) {
        for (const std::uint8_t byte : sim.Memory().Read(sim.SectorAddress(i) + offset, size)) {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return bytes;
}

class GameSimE2e : public ::testing::TestWithParam<GameVersion> {};

TEST_P(GameSimE2e, HoldsTheGivenGameAtTheVersionsAddresses) {
    const GameSim sim = GameSim::Start({.version = GetParam(),
                                        .level = "smuggler_den.jkl",
                                        .sectors = 300,
                                        .players = {{2, "Big&Bad"}, {8, "Last"}}});
    const ProcessMemory& memory = sim.Memory();
    const std::uint32_t level = sim.LevelRecordAddress();
    EXPECT_EQ(sim.SectorCount(), 300);
    // Eighteen bytes cover the 16 characters of the name, its terminator and one byte more, so the
    // slot must be zero past the end too.
    EXPECT_EQ(memory.Read(level + kLevelNameOffset, 18),
              (std::vector<std::uint8_t>{'s', 'm', 'u', 'g', 'g', 'l', 'e', 'r', '_', 'd', 'e',
                                         'n', '.', 'j', 'k', 'l', 0, 0}));
    EXPECT_EQ(memory.ReadSingle(level + kLevelGravityOffset), kNormalGravity);
    for (std::int32_t i = 0; i < sim.SectorCount(); ++i) {
        const std::uint32_t s = sim.SectorAddress(i);
        // ASSERT rather than EXPECT ends the test at the first bad sector, whose index is printed,
        // instead of repeating the failure for up to 300 sectors.
        ASSERT_TRUE(IsUnit(memory.ReadSingle(s + kSectorAmbientLightOffset))) << i;
        ASSERT_TRUE(IsUnit(memory.ReadSingle(s + kSectorExtraLightOffset))) << i;
        for (const std::uint32_t tint : kSectorTintOffsets) {
            ASSERT_TRUE(IsUnit(memory.ReadSingle(s + tint))) << i;
        }
    }
    EXPECT_NE(sim.PlayerRecordAddress(), 0u);
    // Names are stored as two-byte units, low byte first: 7 characters and a two-byte terminator
    // make 16 bytes.
    EXPECT_EQ(memory.Read(sim.NameSlotAddress(2), 16),
              (std::vector<std::uint8_t>{'B', 0, 'i', 0, 'g', 0, '&', 0, 'B', 0, 'a', 0, 'd', 0, 0, 0}));

    const std::uint32_t code = sim.Version().noFadePatchAddress;
    // Both Jedi Knight versions share one set of expected bytes; only the address differs by
    // version.
    const CodeBytes& original =
        GetParam() == GameVersion::Mots ? kMotsOriginalCode : kJediKnightOriginalCode;
    EXPECT_EQ(memory.Read(code, kCodeSize), std::vector<std::uint8_t>(original.begin(), original.end()));
    // The page must be executable but not writable, as program code normally is.
    EXPECT_EQ(memory.Protection(code), static_cast<std::uint32_t>(PAGE_EXECUTE_READ));

    const driver::Window& window = sim.MainWindow();
    EXPECT_EQ(window.ControlById(kLevelNameId).Text(), "smuggler_den.jkl");
    EXPECT_EQ(window.ControlById(kSectorCountId).Text(), "300");
    EXPECT_EQ(window.ControlById(kGravityId).Text(), "4.000");
    // Name controls are numbered from slot 1, so slot K is at kPlayerNameId + K - 1: slot 2 is +1
    // and slot 8 is +7.
    EXPECT_EQ(window.ControlById(kPlayerNameId + 1).Text(), "Big&Bad");
    EXPECT_EQ(window.ControlById(kPlayerNameId + 7).Text(), "Last");
    EXPECT_EQ(window.ControlById(kCodeStateId).Text(), "Original code");
}

INSTANTIATE_TEST_SUITE_P(AllVersions, GameSimE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::JkV101,
                                           GameVersion::Mots));

TEST(GameSimWindowE2e, ShowsChangesMadeFromOutside) {
    const GameSim sim = GameSim::Start({.sectors = 3});
    const ProcessMemory& memory = sim.Memory();
    const driver::Window& window = sim.MainWindow();
    // Polls, because the window catches up with a write to memory some time after it. The last
    // lambda supplies what the control shows instead, for the failure message.
    auto shows = [&window](int id, const std::string& text) {
        driver::WaitUntil([&] { return window.ControlById(id).Text() == text; },
                          "control " + std::to_string(id) + " to show \"" + text + "\"",
                          driver::kDefaultTimeout,
                          [&] { return "it shows \"" + window.ControlById(id).Text() + "\""; });
    };

    memory.WriteSingle(sim.LevelRecordAddress() + kLevelGravityOffset, 2.5f);
    shows(kGravityId, "2.500");
    memory.WriteSingle(sim.SectorAddress(2) + kSectorTintOffsets[1], 0.75f);
    // Cell ids run row by row, from zero: this is row 2, the third and last sector, column 4.
    shows(kSectorCellId + 2 * kSectorColumns + 4, "0.750");
    memory.WriteByte(sim.SectorAddress(2) + kSectorFlagsOffset, 0x03);
    shows(kSectorCellId + 2 * kSectorColumns + 6, "water 0x03");
    // The name "8" followed by a two-byte terminator. Whatever the slot holds after that must not
    // be shown.
    memory.Write(sim.NameSlotAddress(3), {'8', 0, 0, 0});
    shows(kPlayerNameId + 2, "8");
    memory.WriteByte(sim.Version().noFadePatchAddress + 5, 0x90);
    shows(kCodeStateId, "Changed: 1 of 24 bytes differ from the original");
    // Sector 3 does not exist: its row stays empty.
    shows(kSectorCellId + 3 * kSectorColumns, "");
}

// What each cheat must change, and what beside it must change too.
struct CheatCase {
    Cheat cheat;
    const char* name;
    // Runs right after the cheat is played, on the same simulator that the earlier cases have
    // already changed.
    std::function<void(const GameSim&)> check;
};

// All cases share one simulator, so their order matters. Flood has to precede Disco, because its
// check expects the lights as they were at the start, and Change Level comes last because it
// replaces the records the other checks read.
TEST(GameSimCheatsE2e, EachCheatChangesItsFieldsAndTheirNeighbours) {
    const GameSim sim = GameSim::Start({.sectors = 50});
    const ProcessMemory& memory = sim.Memory();
    // Kept from before any cheat, so after Change Level it still points at the old record, which
    // the last case compares with the new one.
    const std::uint32_t level = sim.LevelRecordAddress();

    // Two bytes per sector, so the low flags byte of sector i is at index 2 * i.
    const std::string flagsBefore = SectorsOf(sim, kSectorFlagsOffset, 2);
    const std::string lightsBefore = SectorsOf(sim, kSectorAmbientLightOffset, 24);
    // Eighteen characters, all above 0x7F and below 0x100, so each has a zero high byte: U+00DE is
    // stored as DE 00.
    const std::u16string cheaterName =
        u"\u00DE\u00F8\u00D0\u00E6\u00A7\u00DF\u00FE\u00C6\u00B1\u00F0\u00D8\u00E5\u00BF\u00FF"
        u"\u00D7\u00C5\u00A4\u00F7";

    const CheatCase cases[] = {
        {Cheat::Flood, "flood",
         [&](const GameSim& s) {
             for (std::int32_t i = 0; i < s.SectorCount(); ++i) {
                 // Flood may only add the underwater bit; the other bits stay, and a sector
                 // already under water keeps its value. The cast matters where char is signed:
                 // 0x80 would otherwise widen to -128 and not equal the 128 read from memory.
                 EXPECT_EQ(memory.ReadByte(s.SectorAddress(i) + kSectorFlagsOffset),
                           static_cast<std::uint8_t>(flagsBefore[2 * i]) | kSectorUnderwater);
                 EXPECT_EQ(memory.ReadByte(s.SectorAddress(i) + kSectorMediumOffset), 1);
             }
             EXPECT_EQ(SectorsOf(s, kSectorAmbientLightOffset, 24), lightsBefore);
         }},
        {Cheat::Disco, "disco",
         [&](const GameSim& s) {
             // One changed byte anywhere satisfies this; the loop below is what holds each sector
             // to account.
             EXPECT_NE(SectorsOf(s, kSectorAmbientLightOffset, 24), lightsBefore);
             for (std::int32_t i = 0; i < s.SectorCount(); ++i) {
                 const std::uint32_t a = s.SectorAddress(i);
                 EXPECT_TRUE(IsUnit(memory.ReadSingle(a + kSectorAmbientLightOffset)));
                 EXPECT_TRUE(IsUnit(memory.ReadSingle(a + kSectorExtraLightOffset)));
                 float brightest = 0.0f;
                 for (const std::uint32_t tint : kSectorTintOffsets) {
                     EXPECT_TRUE(IsUnit(memory.ReadSingle(a + tint)));
                     brightest = std::max(brightest, memory.ReadSingle(a + tint));
                 }
                 // At least one tint must be at full strength: 0.2, 1.0 and 0.6 pass, 0.2, 0.9 and
                 // 0.6 do not. Exact comparison works because 1.0 has an exact float form.
                 EXPECT_EQ(brightest, 1.0f);
                 EXPECT_NE(memory.ReadWord(a + kSectorColormapOffset), 0u);
             }
         }},
        {Cheat::Gravity, "gravity",
         [&](const GameSim&) {
             // These checks only require that the three values have moved; the new gravity is
             // pinned by the log line at the end of the test.
             EXPECT_NE(memory.ReadSingle(level + kLevelGravityOffset), kNormalGravity);
             EXPECT_NE(memory.ReadSingle(level + kLevelHorizonOffset), 0.75f);
             EXPECT_NE(memory.ReadSingle(level + kLevelCeilingOffset), 1.0f);
         }},
        {Cheat::HighAsciiName, "high-ASCII name",
         [&](const GameSim& s) {
             // Slots 1 to 4 hold the default players; the cheater joins slot 5.
             std::vector<std::uint8_t> expected;
             for (const char16_t unit : cheaterName) {
                 expected.push_back(static_cast<std::uint8_t>(unit));
                 expected.push_back(static_cast<std::uint8_t>(unit >> 8));
             }
             // The terminator is compared as well, making 18 * 2 + 2 = 38 bytes, so leftovers of a
             // longer name would fail.
             expected.insert(expected.end(), {0, 0});
             EXPECT_EQ(memory.Read(s.NameSlotAddress(5), static_cast<std::uint32_t>(expected.size())),
                       expected);
             // The full word is compared, so the bytes above 0xFF must be zero.
             EXPECT_EQ(memory.ReadWord(s.NameSlotAddress(5) + kSlotTeamOffset), 0xFFu);
         }},
        {Cheat::ChangeLevel, "change level",
         [&](const GameSim& s) {
             // Asked for again because the cheat moves the running level to another record.
             const std::uint32_t next = s.LevelRecordAddress();
             EXPECT_NE(next, level);
             EXPECT_EQ(memory.Read(next + kLevelNameOffset, 16),
                       (std::vector<std::uint8_t>{'i', 'c', 'e', '_', 's', 't', 'a', 't', 'i', 'o',
                                                  'n', '.', 'j', 'k', 'l', 0}));
             EXPECT_EQ(s.SectorCount(), 74);
             // The old table's address is read out of the old record, which therefore has to stay
             // readable after the change.
             EXPECT_NE(s.SectorAddress(0), memory.ReadWord(level + kLevelSectorsOffset));
             // The Gravity case changed the old record, so normal gravity here shows that the new
             // level has a value of its own.
             EXPECT_EQ(memory.ReadSingle(next + kLevelGravityOffset), kNormalGravity);
         }},
    };
    for (const CheatCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Play(c.cheat);
        // The checks read memory at once without polling, so they depend on Play returning only
        // when the cheat has taken effect.
        c.check(sim);
    }
    // The list is compared whole: a cheat played twice, out of order or not logged fails here.
    EXPECT_EQ(sim.MainWindow().ControlById(kCheatLogId).ListBoxItems(),
              (std::vector<std::string>{"Flood: 50 sectors under water",
                                        "Disco: 50 sectors in flashing colours",
                                        "Gravity: 0.25 instead of 4",
                                        "High-ASCII name: a cheater in slot 5",
                                        "Change level: ice_station.jkl, 74 sectors"}));
}

TEST(GameSimCheatsE2e, AClickOnAButtonPlaysItsCheat) {
    const GameSim sim = GameSim::Start({.sectors = 5});
    const std::uint32_t gravity = sim.LevelRecordAddress() + kLevelGravityOffset;
    sim.MainWindow().Control("Button", kGravityCaption).Click();
    // A click gives no sign of when the cheat is done, so the memory is polled. The address stays
    // good because this cheat leaves the level record where it is.
    driver::WaitUntil([&] { return sim.Memory().ReadSingle(gravity) != kNormalGravity; },
                      "the gravity cheat");
}

TEST(GameSimArgumentsE2e, ABadCommandLineIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The numbers lie one past their limits: 32768 against 32767, and slot 9 against 8.
    const Case cases[] = {
        {{"--sectors", "32768"}, "--sectors takes a number from 0 to 32767"},
        {{"--version", "jk102"}, "--version takes jk100, jk101 or mots"},
        {{"--player", "9=Nine"}, "--player takes K=NAME, K from 1 to 8, NAME up to 31 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Started as a plain program rather than through GameSim::Start, since a refused command
        // line leads to a message box and an exit, not to a running game.
        const driver::Program program =
            driver::Program::Start(driver::ProgramPath("gamesim"), c.arguments);
        const driver::MessageBoxWindow box = driver::WaitForMessageBox(program.Id());
        EXPECT_EQ(box.Title(), "gamesim");
        // Only the first line is compared, so further text may follow. Without a line break, find
        // gives npos and substr returns the whole text.
        EXPECT_EQ(box.Text().substr(0, box.Text().find('\n')), c.message);
        box.PressOk();
        // The exit is awaited after OK is pressed, because the box keeps the program waiting until
        // then.
        EXPECT_EQ(program.WaitForExit(), 2u);
    }
}

}  // namespace
}  // namespace quellmark
