// The native Quellmark as a user runs it, beside gamesim.exe under Wine on a
// private display, with openbox managing it or without any window manager:
// its controls clicked with the mouse at the places its windows' descriptions
// give, the simulator's cheat buttons too, and every outcome read from the
// simulator's memory, the windows' captions and Quellmark's standard error,
// where each message box is a line `TITLE: text`. The expected values come
// from the descriptions of the operations and the .snp file, written out here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "game_layout.h"
#include "game_sim_process.h"
#include "level_fields.h"
#include "private_server.h"
#include "quellmark_program.h"
#include "seen_places.h"
#include "test_display.h"
#include "x_input.h"

namespace quellmark::linuxtest {
namespace {

namespace fs = std::filesystem;
using gamesim::kSectorRecordSize;

constexpr Milliseconds kEffectTimeout{10000};
// The simulator stands right of Quellmark's windows, so that neither covers
// the other.
constexpr int kSimulatorX = 660;
constexpr int kSimulatorY = 300;

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string VersionName(const ::testing::TestParamInfo<GameVersion>& info) {
    switch (info.param) {
        case GameVersion::JkV100: return "JkV100";
        case GameVersion::JkV101: return "JkV101";
        case GameVersion::Mots: break;
    }
    return "Mots";
}

const char* OptionOf(GameVersion version) {
    switch (version) {
        case GameVersion::JkV100: return "Option1";
        case GameVersion::JkV101: return "Option2";
        case GameVersion::Mots: break;
    }
    return "Option3";
}

// A folder of the run's own, made empty.
std::string Folder(const std::string& name) {
    const std::string path = Session::ScratchFile("folder-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The 30 steps of "Restore Player": the byte offset in the local player
// record for Jedi Knight 1.00 and 1.01 and for MOTS, and the value's bits.
struct PlayerStep {
    std::uint32_t jkOffset;
    std::uint32_t motsOffset;
    std::uint32_t jkBits;
    std::uint32_t motsBits;
};
constexpr std::uint32_t kSlot0IfSlot77IsZero = 0x20200601;
constexpr std::uint32_t kSlot0Otherwise = 0x20200401;
constexpr PlayerStep kPlayerSteps[] = {
    {44, 48, 0x3D851EB8, 0x3D851EB8},   {48, 52, 0x3D851EB8, 0x3D851EB8},
    {280, 288, 0x3E4CCCCD, 0x3E4CCCCD}, {320, 328, 0x3FC00000, 0x3FC00000},
    {328, 336, 0x40000000, 0x40000000}, {332, 340, 0x43340000, 0x43340000},
    {360, 368, 0x00000000, 0x00000000}, {364, 372, 0x00000000, 0x00000000},
    {368, 376, 0x3D178D50, 0x3D178D50}, {372, 380, 0xC2A00000, 0xC2A00000},
    {376, 384, 0x42A00000, 0x42A00000}, {392, 400, 0x00000000, 0x00000000},
    {396, 404, 0x3D8F5C29, 0x3D8F5C29}, {400, 408, 0x3D23D70A, 0x3D23D70A},
    {404, 412, 0x3F4CCCCD, 0x3F4CCCCD}, {432, 440, 0x3F800000, 0x3F800000},
    {436, 444, 0x3F35C28F, 0x3F35C28F}, {440, 448, 0x3F000000, 0x3F000000},
    {516, 528, 0x43160000, 0x43160000}, {524, 536, 0x3F000000, 0x3F000000},
    {528, 540, 0x40400000, 0x40400000}, {532, 544, 0x3E99999A, 0x3E99999A},
    {536, 548, 0x43480000, 0x43430000},  // 200, or 195 for MOTS
    // Step 24 writes the level record; 25 to 30 are integers.
    {12, 16, 10, 10},                   {40, 44, 1, 1},
    {464, 476, 19279, 19279},           {304, 312, 1, 1},
    {680, 692, 0, 640},
};
constexpr std::uint32_t kSlot77Jk = 308;
constexpr std::uint32_t kSlot77Mots = 316;

const Bytes kJediKnightPatch = {0x8B, 0x8E, 0x30, 0x01, 0x00, 0x00, 0x80, 0xA6,
                                0x32, 0x01, 0x00, 0x00, 0x1F, 0x8B, 0x46, 0x34,
                                0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};
const Bytes kMotsPatch = {0x8B, 0x8E, 0x38, 0x01, 0x00, 0x00, 0x80, 0xA6, 0x3A, 0x01, 0x00, 0x00,
                          0x3F, 0x8B, 0x46, 0x3C, 0x83, 0xC4, 0x08, 0x85, 0xC0, 0x75, 0x57, 0x90};

class QuellmarkE2e : public ::testing::Test {
protected:
    GameSimProcess StartSimulator(const GameSimSettings& settings) {
        GameSimProcess sim = GameSimProcess::Start(display, settings);
        sim.MoveTo(display, kSimulatorX, kSimulatorY);
        return sim;
    }

    // Waits until `read` gives `expected`; the last value read.
    template <typename Read>
    static auto WaitFor(Read read, const decltype(read())& expected) {
        auto value = read();
        WaitUntil([&] { return (value = read()) == expected; }, kEffectTimeout);
        return value;
    }
    // Waits until `read` gives anything but `before`; the last value read.
    template <typename Read>
    static auto WaitForChange(Read read, const decltype(read())& before) {
        auto value = read();
        WaitUntil([&] { return (value = read()) != before; }, kEffectTimeout);
        return value;
    }

    // Plays a cheat with the simulator's button and waits until `read` shows it.
    template <typename Read>
    void Tamper(const GameSimProcess& sim, Cheat cheat, Read read) {
        const auto before = read();
        sim.Press(display, input, cheat);
        ASSERT_NE(WaitForChange(read, before), before) << "the cheat button did nothing";
    }

    // Saves with the Save Snapshot dialog under `name` + ".snp": its text box
    // starts as ".snp", and the name goes in front of that. The text box is
    // the last in the Tab order, which starts on the directory list, so
    // Shift+Tab goes there; the keys are not overtaken by a click, which a
    // window manager may hold back a moment.
    void SaveAs(const QuellmarkProgram& app, const std::string& name) {
        app.Click(input, kMainForm, "Command12");
        app.GiveKeyboardTo(input, app.WaitForWindow(std::string(kSaveForm.caption)));
        input.Press(Key::Tab, true);
        input.Press(Key::Home);
        input.Type(name);
        app.Click(input, kSaveForm, "Command1");
    }

    // Loads the first file that the Load Snapshot dialog lists.
    void LoadFirstFile(const QuellmarkProgram& app) {
        app.Click(input, kMainForm, "Command13");
        const xcb_window_t dialog = app.WaitForWindow(std::string(kLoadForm.caption));
        const int dpi = app.Dpi();
        // Within the list's first row, a little in from its corner.
        const TestDisplay::Point row = PointOf(display, dpi, dialog, kLoadForm, "File1",
                                               PixelsOf(300, dpi), PixelsOf(120, dpi));
        app.ClickAt(input, dialog, row);
        app.Click(input, kLoadForm, "Command1");
    }

    TestDisplay display;
    XInput input;
};

// ---------------------------------------------------------------------------

class VersionE2e : public QuellmarkE2e, public ::testing::WithParamInterface<GameVersion> {};

TEST_P(VersionE2e, EveryOperationReachesTheSimulatorThroughTheWindow) {
    const bool mots = GetParam() == GameVersion::Mots;
    const GameSimProcess sim = StartSimulator(
        {.version = GetParam(), .level = "ice_station.jkl", .sectors = 48, .seed = 11});
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("versions")});
    EXPECT_EQ(display.Caption(app.MainWindow()), "Quellmark V1.03b");
    app.SelectOption(input, OptionOf(GetParam()));

    // A snapshot of the clean level, then the cheater's buttons.
    app.TakeSnapshot(input);
    const Bytes clean = SectorRecords(sim);
    const std::uint32_t level = sim.LevelRecordAddress();
    Tamper(sim, Cheat::Flood, [&] { return SectorRecords(sim); });
    Tamper(sim, Cheat::Disco, [&] { return SectorRecords(sim); });
    Tamper(sim, Cheat::Gravity,
           [&] { return sim.Memory().Read(level + gamesim::kLevelHorizonOffset, 12); });
    // The cheater joins in the first free slot: the fifth, after the
    // simulator's four players.
    const std::uint32_t cheater = sim.NameSlotAddress(5);
    Tamper(sim, Cheat::HighAsciiName, [&] { return sim.Memory().Read(cheater, 36); });
    const Bytes tampered = SectorRecords(sim);
    ASSERT_NE(RestoredBytes(tampered), RestoredBytes(clean));

    // "Restore Level": the 21 bytes of each sector record come back, the
    // other 131 stay as the cheater left them.
    app.Click(input, kMainForm, "Command10");
    app.WaitForLines(1);
    EXPECT_EQ(app.Lines().at(0), "SUCCESS: Level Has Been Restored!");
    app.AnswerMessage(input, "SUCCESS");
    EXPECT_EQ(SectorRecords(sim), AfterRestore(clean, tampered));

    // Each row's "Rename!" renames its own slot: four bytes, the rest of the
    // slot as it was.
    struct Rename {
        const char* button;
        int slot;
    };
    for (const Rename rename :
         {Rename{"Command2", 5}, Rename{"Command3", 2}, Rename{"Command8", 8}}) {
        SCOPED_TRACE(rename.button);
        const std::uint32_t slot = sim.NameSlotAddress(rename.slot);
        Bytes expected = sim.Memory().Read(slot, 68);
        PutWord(expected, 0, static_cast<std::uint32_t>('0' + rename.slot));
        app.Click(input, kMainForm, rename.button);
        EXPECT_EQ(WaitFor([&] { return sim.Memory().Read(slot, 68); }, expected), expected);
    }

    // "Restore Player" over a scrambled record: the thirty values at the
    // version's offsets, nothing else, and the level's gravity.
    const std::uint32_t player = sim.PlayerRecordAddress();
    const std::uint32_t slot77 = mots ? kSlot77Mots : kSlot77Jk;
    Bytes scrambled(gamesim::kPlayerRecordSize);
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        scrambled[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const Bytes levelAround = sim.Memory().Read(level + gamesim::kLevelHorizonOffset, 12);
    struct Round {
        float slot77;
        std::uint32_t slot0;
    };
    for (const Round round : {Round{0.0f, kSlot0IfSlot77IsZero}, Round{1.0f, kSlot0Otherwise}}) {
        SCOPED_TRACE("slot 77 holds " + std::to_string(round.slot77));
        Bytes before = scrambled;
        PutWord(before, slot77, Bits(round.slot77));
        sim.Memory().Write(player, before);
        Bytes expected = before;
        for (const PlayerStep& step : kPlayerSteps) {
            PutWord(expected, mots ? step.motsOffset : step.jkOffset,
                    mots ? step.motsBits : step.jkBits);
        }
        PutWord(expected, 0, round.slot0);
        app.Click(input, kMainForm, "Command11");
        EXPECT_EQ(WaitFor([&] { return sim.Memory().Read(player, expected.size()); }, expected),
                  expected);
        Bytes gravity = levelAround;
        PutWord(gravity, 4, Bits(4.0f));
        EXPECT_EQ(sim.Memory().Read(level + gamesim::kLevelHorizonOffset, 12), gravity);
    }

    // "No Fade or Delete": the version's 24 bytes into the read-only code
    // page, and not a byte beside them.
    const std::uint32_t code = sim.Version().noFadePatchAddress;
    ASSERT_EQ(sim.Memory().Protection(code), "r-xp");
    Bytes expected = sim.Memory().Read(code - 8, 40);
    const Bytes& patch = mots ? kMotsPatch : kJediKnightPatch;
    std::copy(patch.begin(), patch.end(), expected.begin() + 8);
    app.Click(input, kMainForm, "Command14");
    EXPECT_EQ(WaitFor([&] { return sim.Memory().Read(code - 8, 40); }, expected), expected);
    EXPECT_EQ(sim.Memory().Protection(code), "r-xp");

    // Only "Restore Level" said anything, and the program ends cleanly.
    EXPECT_EQ(app.Lines(), std::vector<std::string>{"SUCCESS: Level Has Been Restored!"});
    EXPECT_EQ(app.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::JkV101,
                                           GameVersion::Mots),
                         VersionName);

// ---------------------------------------------------------------------------

// The .snp file of a snapshot of these records, as the file format
// describes it: the counts, the name with its length, the bytes at 52 with a
// spare one, then the words at 16, 20 and 24 of each sector with a spare
// value, then the words at 4 and 8 with a spare one, a spare sector entry in
// each block. The order within a block of values is the implementer's: the
// values of one sector together, or one value of every sector together.
enum class BlockOrder { SectorBySector, ValueByValue };

Bytes SnapshotFileOf(const Bytes& records, const std::string& name21, BlockOrder order) {
    const std::size_t n = records.size() / kSectorRecordSize;
    Bytes file;
    auto put16 = [&](std::uint32_t value) {
        file.push_back(static_cast<std::uint8_t>(value));
        file.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    // Value `v` of sector entry `s`: the word at offsets[v], or a spare 0.
    auto putValue = [&](std::size_t s, std::size_t v, std::span<const std::size_t> offsets) {
        for (std::size_t i = 0; i < 4; ++i) {
            const bool spare = s == n || v == offsets.size();
            file.push_back(spare ? 0 : records[s * kSectorRecordSize + offsets[v] + i]);
        }
    };
    auto putBlock = [&](std::span<const std::size_t> offsets) {
        const std::size_t values = offsets.size() + 1;
        if (order == BlockOrder::SectorBySector) {
            for (std::size_t s = 0; s <= n; ++s) {
                for (std::size_t v = 0; v < values; ++v) putValue(s, v, offsets);
            }
        } else {
            for (std::size_t v = 0; v < values; ++v) {
                for (std::size_t s = 0; s <= n; ++s) putValue(s, v, offsets);
            }
        }
    };
    put16(static_cast<std::uint32_t>(n));
    put16(0);
    put16(static_cast<std::uint32_t>(name21.size()));
    file.insert(file.end(), name21.begin(), name21.end());
    put16(0);
    for (std::size_t s = 0; s < n; ++s) file.push_back(records[s * kSectorRecordSize + 52]);
    file.push_back(0);
    constexpr std::size_t kTriples[] = {16, 20, 24};
    constexpr std::size_t kPairs[] = {4, 8};
    putBlock(kTriples);
    putBlock(kPairs);
    return file;
}

class SnapshotFileE2e : public QuellmarkE2e, public ::testing::WithParamInterface<GameVersion> {};

TEST_P(SnapshotFileE2e, ASnapshotSavedHereLoadsInTheWindowsBuildAndBackByteForByte) {
    if (SessionOptions::Get().quellmarkExe.empty()) GTEST_SKIP() << "no --quellmark-exe PATH";
    constexpr std::int32_t kSectors = 33;
    const std::string option = OptionOf(GetParam());
    const GameSimProcess sim = StartSimulator(
        {.version = GetParam(), .level = "ice_station.jkl", .sectors = kSectors, .seed = 5});
    const std::string folder = Folder("snapshots");
    const Bytes clean = SectorRecords(sim);
    auto tamper = [&] {
        Tamper(sim, Cheat::Flood, [&] { return SectorRecords(sim); });
        Tamper(sim, Cheat::Disco, [&] { return SectorRecords(sim); });
        ASSERT_NE(RestoredBytes(SectorRecords(sim)), RestoredBytes(clean));
    };

    // Taken and saved by the native program.
    {
        QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = folder});
        app.SelectOption(input, option);
        app.TakeSnapshot(input);
        SaveAs(app, "linux");
        app.WaitForLines(1);
        EXPECT_EQ(app.Lines().at(0),
                  "Success: " + Upper(folder + "/linux.snp") + " Saved Successfully");
        app.AnswerMessage(input, "Success");
        app.WaitUntilGone(std::string(kSaveForm.caption));
        EXPECT_EQ(app.Close(), 0);
    }
    const Bytes saved = ReadFile(folder + "/linux.snp");
    EXPECT_EQ(saved.size(), 29u * (kSectors + 2));
    const std::string name("ice_station.jkl\0\0\0\0\0\0", 21);
    EXPECT_TRUE(saved == SnapshotFileOf(clean, name, BlockOrder::SectorBySector) ||
                saved == SnapshotFileOf(clean, name, BlockOrder::ValueByValue))
        << "the file does not hold the snapshot of the clean level";

    // Loaded by the Windows build, which restores the level with it and
    // saves it again.
    tamper();
    {
        QuellmarkProgram app = QuellmarkProgram::Start(
            display, {.folder = folder, .program = SessionOptions::Get().quellmarkExe,
                      .logName = "quellmark-exe.log"});
        app.SelectOption(input, option);
        LoadFirstFile(app);
        app.AnswerMessage(input, "Success");
        app.WaitUntilGone(std::string(kLoadForm.caption));
        app.Click(input, kMainForm, "Command10");
        app.AnswerMessage(input, "SUCCESS");
        EXPECT_EQ(RestoredBytes(SectorRecords(sim)), RestoredBytes(clean));
        SaveAs(app, "windows");
        app.AnswerMessage(input, "Success");
        app.WaitUntilGone(std::string(kSaveForm.caption));
        EXPECT_EQ(app.Close(), 0);
    }
    EXPECT_EQ(ReadFile(folder + "/windows.snp"), saved);

    // And back: the native program loads the Windows build's file, restores
    // with it and saves the same bytes.
    tamper();
    fs::rename(folder + "/linux.snp", folder + "/linux.kept");
    {
        QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = folder});
        app.SelectOption(input, option);
        LoadFirstFile(app);
        app.WaitForLines(1);
        EXPECT_EQ(app.Lines().at(0),
                  "Success: " + Upper(folder + "/windows.snp") + " Loaded Successfully");
        app.AnswerMessage(input, "Success");
        app.WaitUntilGone(std::string(kLoadForm.caption));
        app.Click(input, kMainForm, "Command10");
        app.WaitForLines(2);
        EXPECT_EQ(app.Lines().at(1), "SUCCESS: Level Has Been Restored!");
        app.AnswerMessage(input, "SUCCESS");
        EXPECT_EQ(RestoredBytes(SectorRecords(sim)), RestoredBytes(clean));
        SaveAs(app, "back");
        app.WaitForLines(3);
        EXPECT_EQ(app.Lines().at(2),
                  "Success: " + Upper(folder + "/back.snp") + " Saved Successfully");
        app.AnswerMessage(input, "Success");
        EXPECT_EQ(app.Lines().size(), 3u);
        EXPECT_EQ(app.Close(), 0);
    }
    EXPECT_EQ(ReadFile(folder + "/back.snp"), saved);
}

INSTANTIATE_TEST_SUITE_P(Versions, SnapshotFileE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::JkV101,
                                           GameVersion::Mots),
                         VersionName);

// ---------------------------------------------------------------------------

// Enter held on "Take a Snapshot" while its take runs: the key's repeats
// start nothing, and a click made the moment the take's level shows is
// taken, as is one made the moment the message box of a load is closed,
// while the load still reads the game.
TEST_F(QuellmarkE2e, AHeldEnterTakesOnceAndAClickRightAfterAnOutcomeIsTaken) {
    // The largest level: some 197,000 transfer cycles, a few tenths of a
    // second with the kept descriptor, which the held key must not outlast.
    const GameSimProcess sim = StartSimulator(
        {.version = GameVersion::JkV100, .level = "ice_station.jkl", .sectors = 32767});
    const std::string folder = Folder("held-key");
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = folder});
    const TestDisplay::Point help =
        PointOf(display, app.Dpi(), app.MainWindow(), kMainForm, "Command15");
    auto clickHelpAtOnce = [&] {
        input.Click(help.x, help.y);
        app.WaitForWindow(std::string(kHelpForm.caption));
        app.Click(input, kHelpForm, "Command1");
        app.WaitUntilGone(std::string(kHelpForm.caption));
    };

    // Clicked, the take leaves the focus on its button. Then the game runs a
    // level of another name, which the next take shows. The key is held for a
    // third of the time the clicked take took here (repeats come after 50 ms,
    // every 20), and no longer than 400 ms.
    const auto clicked = std::chrono::steady_clock::now();
    app.TakeSnapshot(input);
    const auto took = std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() -
                                                               clicked);
    const Milliseconds hold = std::clamp(took / 3, Milliseconds(120), Milliseconds(400));
    sim.Memory().Write(sim.LevelRecordAddress() + gamesim::kLevelNameOffset,
                       {'h', 'e', 'l', 'd', '.', 'j', 'k', 'l', 0});
    const std::vector<std::uint8_t> first = app.Drawn("Label14");
    app.GiveKeyboardTo(input, app.MainWindow());
    input.Hold(Key::Return, hold, Milliseconds(50), Milliseconds(20));
    ASSERT_EQ(app.Shown("Label14"), first)
        << "the take ended before Enter was let go, which this level must outlast";
    WaitUntil([&] { return app.Shown("Label14") != first; }, "the held take's level in Label14",
              Milliseconds(120000));
    // A second take, started by a repeat, would drop this click.
    clickHelpAtOnce();

    SaveAs(app, "held");
    app.AnswerMessage(input, "Success");
    app.WaitUntilGone(std::string(kSaveForm.caption));
    LoadFirstFile(app);
    app.AnswerMessage(input, "Success");
    clickHelpAtOnce();
    const std::string file = Upper(folder + "/held.snp");
    EXPECT_EQ(app.Lines(), (std::vector<std::string>{"Success: " + file + " Saved Successfully",
                                                     "Success: " + file + " Loaded Successfully"}));
    EXPECT_EQ(app.Close(), 0);
}

TEST_F(QuellmarkE2e, ADecoyIsNeverTakenForTheGameAndACaptionInCapitalsIsTheGame) {
    // A sandboxed program's window: "Jedi Knight", its _NET_WM_PID the very
    // number the game has here. It is this test's window, which the server
    // knows.
    const GameSimProcess sim = StartSimulator({.version = GameVersion::JkV100});
    ASSERT_EQ(ProcessBytes(static_cast<std::uint32_t>(getpid()))
                  .Protection(sim.Version().nameTableAddress),
              "")
        << "this test process must not hold the game's names";
    const std::uint32_t slot2 = sim.NameSlotAddress(2);
    const std::uint32_t slot3 = sim.NameSlotAddress(3);
    const Bytes names = sim.Memory().Read(slot2, 8);
    std::optional<TestWindow> decoy(std::in_place, display,
                                    TestWindowSettings{"Jedi Knight", "Jedi Knight", sim.Id(), {}});
    display.Raise(decoy->Id());
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("decoy")});

    // The decoy is the topmost "Jedi Knight": the rename reaches nothing.
    // The message of the next click shows that the rename has been handled.
    app.Click(input, kMainForm, "Command3");
    app.Click(input, kMainForm, "Command10");
    app.WaitForLines(1);
    EXPECT_EQ(app.Lines().at(0), "ERROR: No Snapshot Loaded or Taken!");
    app.AnswerMessage(input, "ERROR");
    EXPECT_EQ(sim.Memory().Read(slot2, 8), names);

    // With the game above the decoy, the game is found.
    display.Raise(sim.Window());
    const Bytes renamed = {'2', 0, 0, 0};
    app.Click(input, kMainForm, "Command3");
    EXPECT_EQ(WaitFor([&] { return sim.Memory().Read(slot2, 4); }, renamed), renamed);

    // A caption that differs only in letter case is the game's, as on Windows.
    decoy.reset();
    display.SetCaption(sim.Window(), "JEDI KNIGHT");
    const Bytes third = {'3', 0, 0, 0};
    app.Click(input, kMainForm, "Command4");
    EXPECT_EQ(WaitFor([&] { return sim.Memory().Read(slot3, 4); }, third), third);
    display.SetCaption(sim.Window(), "Jedi Knight");

    EXPECT_EQ(app.Lines(), std::vector<std::string>{"ERROR: No Snapshot Loaded or Taken!"});
    EXPECT_EQ(app.Close(), 0);
}

TEST_F(QuellmarkE2e, AWindowManagerThatHasQuitIsNotBelievedAndLeavesNoNoise) {
    // What a manager that crashed leaves: its check window named on the root,
    // the window gone. Quellmark gives its windows the keyboard itself then,
    // and writes nothing of the gone window.
    if (Session::WithManager()) GTEST_SKIP() << "plays a manager that has quit";
    const xcb_atom_t check = display.Atom("_NET_SUPPORTING_WM_CHECK");
    struct Unnamed {
        const TestDisplay& display;
        xcb_atom_t check;
        ~Unnamed() {
            xcb_delete_property(display.Connection(), display.Root(), check);
            display.Sync();
        }
    } unnamed{display, check};
    xcb_window_t gone = 0;
    {
        const TestWindow manager(display, {{}, {}, {}, {}}, false);
        gone = manager.Id();
        xcb_change_property(display.Connection(), XCB_PROP_MODE_REPLACE, display.Root(), check,
                            XCB_ATOM_WINDOW, 32, 1, &gone);
        xcb_change_property(display.Connection(), XCB_PROP_MODE_REPLACE, gone, check,
                            XCB_ATOM_WINDOW, 32, 1, &gone);
    }
    ASSERT_FALSE(display.Exists(gone));
    ASSERT_FALSE(display.ManagerRuns());

    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("stale-manager")});
    app.Click(input, kMainForm, "Command10");
    const xcb_window_t box = app.WaitForWindow("ERROR");
    EXPECT_TRUE(WaitUntil([&] { return display.FocusSetIn(box); }, kEffectTimeout))
        << "the message box was not given the keyboard";
    app.AnswerMessage(input, "ERROR");
    EXPECT_EQ(app.Lines(), std::vector<std::string>{"ERROR: No Snapshot Loaded or Taken!"});
    EXPECT_EQ(app.Close(), 0);
}

TEST_F(QuellmarkE2e, AnOpenMenuTakesEveryKeyWithThePointerAwayFromIt) {
    // With the pointer moved off an open menu, the keys that step back
    // through it (BackSpace, Shift+Tab) once ended the program.
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("menu-keys")});
    const std::size_t windows = display.WindowsOfClient(app.Id()).size();
    // Without a manager the keyboard may follow the pointer, which each
    // round moves away: the main window is given it again first.
    auto openAboutMenu = [&] {
        app.GiveKeyboardTo(input, app.MainWindow());
        input.PressWithAlt('a');
        return WaitUntil([&] { return display.WindowsOfClient(app.Id()).size() > windows; },
                         kEffectTimeout);
    };
    struct Stroke {
        Key key;
        bool shift;
    };
    for (const Stroke stroke : {Stroke{Key::BackSpace, false}, Stroke{Key::Tab, true},
                                Stroke{Key::Up, false}, Stroke{Key::Down, false},
                                Stroke{Key::Tab, false}, Stroke{Key::Left, false}}) {
        SCOPED_TRACE(static_cast<int>(stroke.key));
        ASSERT_TRUE(openAboutMenu()) << "the About menu did not open";
        const TestDisplay::Point away = display.Size(display.Root());
        input.MoveTo(away.x - 5, away.y - 5);
        input.Press(stroke.key, stroke.shift);
        input.Press(stroke.key, stroke.shift);
        input.Press(Key::Escape);
        input.Press(Key::Escape);
        const bool closed = WaitUntil(
            [&] {
                return !app.Running() || display.WindowsOfClient(app.Id()).size() == windows;
            },
            kEffectTimeout);
        ASSERT_TRUE(app.Running()) << "Quellmark ended (" << app.Ending() << ")";
        ASSERT_TRUE(closed) << "the menu did not close";
    }
    // The menu still picks: "H&elp".
    ASSERT_TRUE(openAboutMenu()) << "the About menu did not open";
    input.Type("e");
    app.WaitForWindow(std::string(kHelpForm.caption));
    EXPECT_EQ(app.Close(), 0);
}

// The File menu by its access key, then "E&xit" by its own, as a user ends
// the program from the keyboard.
TEST_F(QuellmarkE2e, AltFThenXEndsTheProgram) {
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("alt-f-x")});
    const std::size_t windows = display.WindowsOfClient(app.Id()).size();
    app.GiveKeyboardTo(input, app.MainWindow());
    input.PressWithAlt('f');
    ASSERT_TRUE(WaitUntil([&] { return display.WindowsOfClient(app.Id()).size() > windows; },
                          kEffectTimeout))
        << "the File menu did not open";
    input.Type("x");
    ASSERT_TRUE(WaitUntil([&] { return !app.Running(); }, kEffectTimeout))
        << "Quellmark still runs";
    EXPECT_EQ(app.Ending(), "exit status 0");
}

// ---------------------------------------------------------------------------

TEST(LostDisplayE2e, TheServerGoneMidRestoreEndsQuellmarkWithOneLineAndNoConnectionAgain) {
    // A server that went away may be replaced by a program that answers in
    // its name, and would get the user's cookie and name any window and
    // process: Quellmark never connects again. Listeners of the test's own
    // take the display's sockets once the server is gone, and count.
    if (Session::WithManager()) GTEST_SKIP() << "on a display of its own; once is enough";
    PrivateXServer server;
    const DisplayOverride onIt(server.Name());
    const TestDisplay display;
    std::optional<XInput> input(std::in_place);
    GameSimProcess sim = GameSimProcess::Start(display, {.sectors = 3000});
    sim.MoveTo(display, kSimulatorX, kSimulatorY);
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("lost-display")});
    app.TakeSnapshot(*input);
    // Every sector's byte changed, so that the restore shows how far it got.
    const Bytes clean = SectorRecords(sim);
    Bytes tampered = clean;
    for (std::size_t at = 52; at < tampered.size(); at += kSectorRecordSize) tampered[at] ^= 0xFF;
    sim.Memory().Write(sim.SectorAddress(0), tampered);
    const std::size_t last = clean.size() - kSectorRecordSize + 52;
    auto byteAt = [&](std::size_t at) {
        return sim.Memory().Read(sim.SectorAddress(0) + static_cast<std::uint32_t>(at), 1)[0];
    };

    app.Click(*input, kMainForm, "Command10");
    ASSERT_TRUE(WaitUntil([&] { return byteAt(52) == clean[52]; }, kEffectTimeout))
        << "the restore did not begin";
    // Xlib's connection must not see its server go: it would end the test.
    input.reset();
    // Held while the server goes and the listeners come, so that nothing it
    // does falls in between.
    ASSERT_EQ(kill(static_cast<pid_t>(app.Id()), SIGSTOP), 0);
    EXPECT_EQ(byteAt(last), tampered[last]) << "the restore was over before the server went";
    server.KillAndListen();
    ASSERT_EQ(kill(static_cast<pid_t>(app.Id()), SIGCONT), 0);

    ASSERT_TRUE(WaitUntil([&] { return !app.Running(); }, kEffectTimeout))
        << "Quellmark went on without its display";
    EXPECT_EQ(app.Ending(), "exit status 1");
    EXPECT_EQ(app.Lines(), std::vector<std::string>{"quellmark: the connection to the X display " +
                                                    server.Name() + " was lost"});
    const std::map<pid_t, int> connections = server.Connections();
    EXPECT_EQ(connections.count(static_cast<pid_t>(app.Id())), 0u) << "Quellmark connected again";
    EXPECT_EQ(connections.count(0), 0u) << "something connected over TCP";
    if (!server.ListensOnTcp()) std::printf("TCP port %s not listened on\n", server.Name().c_str());
}

TEST(LostDisplayE2e, TheServerGoneWhileIdleEndsQuellmarkWithTheSameLine) {
    // Nothing searches then: the toolkit's connection is the one that sees it.
    if (Session::WithManager()) GTEST_SKIP() << "on a display of its own; once is enough";
    PrivateXServer server;
    const DisplayOverride onIt(server.Name());
    const TestDisplay display;
    QuellmarkProgram app = QuellmarkProgram::Start(display, {.folder = Folder("lost-idle")});
    ASSERT_EQ(kill(static_cast<pid_t>(app.Id()), SIGSTOP), 0);
    server.KillAndListen();
    ASSERT_EQ(kill(static_cast<pid_t>(app.Id()), SIGCONT), 0);
    ASSERT_TRUE(WaitUntil([&] { return !app.Running(); }, kEffectTimeout))
        << "Quellmark went on without its display";
    EXPECT_EQ(app.Ending(), "exit status 1");
    EXPECT_EQ(app.Lines(), std::vector<std::string>{"quellmark: the connection to the X display " +
                                                    server.Name() + " was lost"});
    EXPECT_EQ(server.Connections().count(static_cast<pid_t>(app.Id())), 0u);
}

// ---------------------------------------------------------------------------

std::vector<std::string> AsNobody() {
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

std::uint64_t PermittedCapabilities(std::uint32_t processId) {
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("CapPrm:")) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

constexpr std::uint64_t kPtraceBit = std::uint64_t{1} << 19;

// A copy of the native program with the file capability that the advice has
// users grant.
class CapableCopy {
public:
    CapableCopy() : path_(Session::ScratchFile("capable-quellmark")) {
        fs::copy_file(SessionOptions::Get().quellmark, path_, fs::copy_options::overwrite_existing);
        chmod(path_.c_str(), 0755);
        ok_ = RunToEnd({"setcap", "cap_sys_ptrace=ep", path_}, Milliseconds(10000)) == 0;
    }
    ~CapableCopy() { unlink(path_.c_str()); }
    CapableCopy(const CapableCopy&) = delete;
    CapableCopy& operator=(const CapableCopy&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

TEST_F(QuellmarkE2e, WithoutThePermissionTheAdviceComesOnceAndNothingOfTheGameIsTouched) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the game and Quellmark as others";
    const CapableCopy capable;
    struct Case {
        const char* what;
        std::vector<std::string> runAs;
        bool withCapability;  // the copy with cap_sys_ptrace=ep
        std::vector<std::string> advice;  // what the message must say
    };
    const std::string setcap =
        "sudo setcap cap_sys_ptrace=ep " + fs::canonical(SessionOptions::Get().quellmark).string();
    const Case cases[] = {
        {"another user's Quellmark", AsNobody(), false,
         {"(uid 0)", "(uid 65534)", "Start Quellmark as the user who runs the game."}},
        {"the game's user, without CAP_SYS_PTRACE", {"setpriv", "--bounding-set=-sys_ptrace"},
         false,
         {"Permission denied", "If the game runs as you, run once in a terminal:  " + setcap +
                                   "  and start Quellmark again."}},
        {"another user's Quellmark with the capability", AsNobody(), true,
         {"(uid 0)", "(uid 65534)", "Start Quellmark as the user who runs the game."}},
    };
    const GameSimProcess sim = StartSimulator({.version = GameVersion::JkV100});
    const std::uint32_t player = sim.PlayerRecordAddress();
    auto gameBytes = [&] {
        Bytes bytes = sim.Memory().Read(sim.NameSlotAddress(1), 8 * gamesim::kNameSlotStride);
        const Bytes records = SectorRecords(sim);
        const Bytes record = sim.Memory().Read(player, gamesim::kPlayerRecordSize);
        const Bytes code = sim.Memory().Read(sim.Version().noFadePatchAddress, 24);
        for (const Bytes* part : {&records, &record, &code}) {
            bytes.insert(bytes.end(), part->begin(), part->end());
        }
        return bytes;
    };
    const Bytes before = gameBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withCapability && !capable.Ok()) {
            std::printf("skipped: %s (setcap did not work on this file system)\n", c.what);
            continue;
        }
        const std::string folder = Folder("permission");
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        QuellmarkProgram app = QuellmarkProgram::Start(
            display, {.folder = folder, .program = c.withCapability ? capable.Path() : "",
                      .runAs = c.runAs, .logName = "quellmark-permission.log"});
        if (c.withCapability) {
            EXPECT_NE(PermittedCapabilities(app.Id()) & kPtraceBit, 0u)
                << "the kernel would let it in: only Quellmark's own rule keeps it out";
        }
        // The first button that reaches for the game's memory says why not.
        app.Click(input, kMainForm, "Command3");
        app.WaitForLines(1);
        const std::string line = app.Lines().at(0);
        EXPECT_TRUE(line.starts_with("ERROR: Quellmark found the game's window but may not open "
                                     "the game's memory."))
            << line;
        for (const std::string& part : c.advice) {
            EXPECT_NE(line.find(part), std::string::npos) << part << "\nin: " << line;
        }
        app.AnswerMessage(input, "ERROR");

        // Every other button, and none says it again; the program goes on.
        // "Take a Snapshot" and "Restore Level" say that they could not reach
        // the game, and why.
        for (const char* button : {"Command1", "Command4", "Command11", "Command14", "Command9"}) {
            app.Click(input, kMainForm, button);
        }
        app.WaitForLines(2);
        const std::string take = app.Lines().at(1);
        EXPECT_TRUE(take.starts_with("ERROR: Cannot take a snapshot: the game's window was found "
                                     "for the selected version (JK v1.00), but its process could "
                                     "not be opened (Permission denied"))
            << take;
        app.AnswerMessage(input, "ERROR");
        app.Click(input, kMainForm, "Command15");
        app.WaitForWindow(std::string(kHelpForm.caption));
        app.Click(input, kHelpForm, "Command1");
        app.WaitUntilGone(std::string(kHelpForm.caption));
        app.Click(input, kMainForm, "Command10");
        app.WaitForLines(3);
        EXPECT_EQ(app.Lines().at(2), "ERROR: No Snapshot Loaded or Taken!");
        app.AnswerMessage(input, "ERROR");
        EXPECT_EQ(app.Lines().size(), 3u);
        EXPECT_EQ(app.Close(), 0);
        EXPECT_EQ(gameBytes(), before);
    }
}

}  // namespace
}  // namespace quellmark::linuxtest
