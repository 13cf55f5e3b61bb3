// The eight primitives over the real Win32 routines, against the game
// simulator in another process. Every value is checked through the driver's
// own reads and writes of the simulator's memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "game/game_access.h"
#include "game_sim.h"
#include "platform/win32/win32_platform.h"

namespace quellmark {
namespace {

using driver::DecoyWindow;
using driver::GameSim;
using namespace gamesim;

// JkV100 gives true and false, JkV101 gives false and true, and Mots gives false for both, so MOTS
// is chosen by setting neither flag.
void SelectVersion(GameAccess& game, GameVersion version) {
    game.SelectGameVersion(version == GameVersion::JkV100, version == GameVersion::JkV101);
}

// Copies the float's four bytes into an integer so that tests compare exact patterns: 0.0f and
// -0.0f differ here although == calls them equal, and a NaN equals itself when its bits match.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Gives each instantiation a readable suffix in place of gtest's index. The suffixes must be
// unique and hold only letters, digits and underscores. Mots leaves the switch and takes the final
// return, so every path returns a name.
std::string VersionName(const ::testing::TestParamInfo<GameVersion>& info) {
    switch (info.param) {
        case GameVersion::JkV100: return "JkV100";
        case GameVersion::JkV101: return "JkV101";
        case GameVersion::Mots: break;
    }
    return "Mots";
}

// The plain tests further down read a simulator started without a version through this table, so
// they depend on the default start putting its level pointer at this address.
constexpr const SimulatedVersion& kJediKnight100 = SimulatedVersionOf(GameVersion::JkV100);
constexpr const SimulatedVersion& kMots = SimulatedVersionOf(GameVersion::Mots);

// Serves both as the count given to the simulator and as the count expected back; the last valid
// sector index is therefore 36.
constexpr std::int32_t kSectors = 37;

// gtest builds a new fixture object for each test and each version, so every test gets its own
// simulator process and its own transfer counts, and none sees another's writes.
class GameAccessE2e : public ::testing::TestWithParam<GameVersion> {
protected:
    void SetUp() override {
        // Slot 3 gets a 20-letter name, longer than the 16 letters the reads are expected to show,
        // and slot 4 an empty one. Slot 1, which a test expects to hold "Rook", is not set here
        // and relies on the simulator's own content.
        sim.emplace(GameSim::Start({.version = GetParam(),
                                    .level = "ice_station.jkl",
                                    .sectors = kSectors,
                                    .seed = 7,
                                    .players = {{3, "ABCDEFGHIJKLMNOPQRST"}, {4, ""}}}));
        SelectVersion(game, GetParam());
    }

    const SimulatedVersion& Version() const { return sim->Version(); }
    const driver::ProcessMemory& Memory() const { return sim->Memory(); }

    Win32Platform platform;
    // Declared after platform because it is constructed from it; members are initialised in
    // declaration order.
    GameAccess game{platform};
    std::optional<GameSim> sim;
};

TEST_P(GameAccessE2e, ReadsGiveTheGamesValues) {
    const std::uint32_t level = sim->LevelRecordAddress();
    // Stops the test here on a null record, because the reads below add offsets to this address.
    ASSERT_NE(level, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(game.ReadGameLong(Version().levelPointerAddress)), level);
    EXPECT_EQ(game.ReadGameLong(level + kLevelSectorCountOffset), kSectors);
    EXPECT_EQ(Bits(game.ReadGameSingle(level + kLevelGravityOffset)), Bits(4.0f));
    // 21 characters: the name and its NULs, nothing cut.
    EXPECT_EQ(game.ReadGameAnsiText(level + kLevelNameOffset, 20),
              std::string("ice_station.jkl\0\0\0\0\0\0", 21));
    EXPECT_EQ(static_cast<std::uint32_t>(game.ReadGameLong(Version().playerPointerAddress)),
              sim->PlayerRecordAddress());

    // The first and last records, 0 and 36, are enough to show a wrong base or stride. The
    // expected values come from the driver's own reads, so the seed's data need not be known here.
    for (const std::int32_t index : {0, kSectors - 1}) {
        const std::uint32_t s = sim->SectorAddress(index);
        EXPECT_EQ(game.ReadGameLong(s + kSectorAmbientLightOffset),
                  Memory().ReadLong(s + kSectorAmbientLightOffset));
        EXPECT_EQ(Bits(game.ReadGameSingle(s + kSectorTintOffsets[2])),
                  Memory().ReadWord(s + kSectorTintOffsets[2]));
        EXPECT_EQ(game.ReadGameByte(s + kSectorFlagsOffset),
                  Memory().ReadByte(s + kSectorFlagsOffset));
    }
    for (std::uint32_t i = 0; i < kCodeSize; ++i) {
        EXPECT_EQ(game.ReadGameByte(Version().noFadePatchAddress + i),
                  Memory().ReadByte(Version().noFadePatchAddress + i));
    }

    struct NameCase {
        int slot;
        std::u16string shown;  // the code units before the NULs of the 30-unit result
    };
    // A request of 32 yields 30 code units. Slot 3 shows A to P, 16 of the 20 letters it was
    // given; slots 4 and 8 must come back as 30 NULs.
    for (const NameCase& c : {NameCase{1, u"Rook"}, NameCase{3, u"ABCDEFGHIJKLMNOP"},
                              NameCase{4, u""}, NameCase{8, u""}}) {
        std::u16string expected = c.shown;
        expected.resize(30, u'\0');
        EXPECT_EQ(game.ReadGameText(sim->NameSlotAddress(c.slot), 32), expected) << c.slot;
    }
    // An unreachable game also reads as zeros or NULs, which would satisfy the empty names above.
    // This count shows that every read really got to the simulator.
    EXPECT_EQ(game.Counts().Unreached(), 0u);
}

// The program's own profile of the chosen version, against the simulator's
// table: its caption finds the game's window, its four addresses lead to the
// level, the player, the names and the code bytes.
TEST_P(GameAccessE2e, TheSelectedProfileLeadsToTheGamesData) {
    const GameProfile& profile = game.ActiveProfile();
    EXPECT_EQ(profile.version, GetParam());
    EXPECT_EQ(profile.windowTitle, Version().windowTitle);
    EXPECT_EQ(platform.FindGameWindow(profile.windowTitle),
              reinterpret_cast<WindowId>(sim->MainWindow().Handle()));
    EXPECT_EQ(profile.levelPointerAddress, Version().levelPointerAddress);
    EXPECT_EQ(profile.playerPointerAddress, Version().playerPointerAddress);
    EXPECT_EQ(profile.nameTableAddress, Version().nameTableAddress);
    EXPECT_EQ(profile.noFadePatchAddress, Version().noFadePatchAddress);

    const auto level = static_cast<std::uint32_t>(game.ReadGameLong(profile.levelPointerAddress));
    EXPECT_EQ(level, sim->LevelRecordAddress());
    // The read returns 21 characters including NULs; going through c_str() cuts it at the first
    // NUL, so only the name is compared.
    EXPECT_EQ(std::string(game.ReadGameAnsiText(level + kLevelNameOffset, 20).c_str()),
              "ice_station.jkl");
    EXPECT_EQ(static_cast<std::uint32_t>(game.ReadGameLong(profile.playerPointerAddress)),
              sim->PlayerRecordAddress());
    std::u16string third = u"ABCDEFGHIJKLMNOP";
    third.resize(30, u'\0');
    // Slots are numbered from 1, so slot n starts (n - 1) strides into the table: slot 3 lies two
    // strides after its start.
    EXPECT_EQ(game.ReadGameText(profile.nameTableAddress + 2 * kNameSlotStride, 32), third);
    // The two Jedi Knight versions share one table of original bytes, though each is read at its
    // own profile's address; MOTS has a table of its own.
    const CodeBytes& original =
        GetParam() == GameVersion::Mots ? kMotsOriginalCode : kJediKnightOriginalCode;
    for (std::uint32_t i = 0; i < kCodeSize; ++i) {
        EXPECT_EQ(game.ReadGameByte(profile.noFadePatchAddress + i), original[i]) << i;
    }
    EXPECT_EQ(game.Counts().Unreached(), 0u);
}

// Each case takes the bytes around its target, overlays the ones the write should produce, writes
// through GameAccess and compares the whole stretch, so a write that is too wide, too narrow or
// misplaced shows up in the margins.
TEST_P(GameAccessE2e, WritesLandAsLittleEndianBytesAndNothingElse) {
    struct Case {
        const char* what;
        std::uint32_t offset;  // in sector record 1
        std::function<void(GameAccess&, std::uint32_t)> write;
        std::vector<std::uint8_t> bytes;
    };
    // The byte lists are the 32-bit patterns with the lowest byte first: -2 is 0xFFFFFFFE, 1.5 is
    // 0x3FC00000 and -80 is 0xC2A00000. Offsets 16 and 21 are five apart, so at least one Single
    // goes to an address that is not a multiple of 4.
    const Case cases[] = {
        {"Long 0x38", 4, [](GameAccess& g, std::uint32_t a) { g.WriteGameLong(a, 0x38); },
         {0x38, 0x00, 0x00, 0x00}},
        {"Long -2", 8, [](GameAccess& g, std::uint32_t a) { g.WriteGameLong(a, -2); },
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"Single 1.5", 16, [](GameAccess& g, std::uint32_t a) { g.WriteGameSingle(a, 1.5f); },
         {0x00, 0x00, 0xC0, 0x3F}},
        {"Single -80", 21, [](GameAccess& g, std::uint32_t a) { g.WriteGameSingle(a, -80.0f); },
         {0x00, 0x00, 0xA0, 0xC2}},
        {"Byte 0xA5", 52, [](GameAccess& g, std::uint32_t a) { g.WriteGameByte(a, 0xA5); },
         {0xA5}},
    };
    constexpr std::uint32_t kMargin = 8;
    for (const Case& c : cases) {
        const std::uint32_t address = sim->SectorAddress(1) + c.offset;
        // Taken afresh before each write, because the stretches overlap and must include what
        // earlier cases changed. A four-byte case covers 8 + 4 + 8 = 20 bytes, the single byte 17.
        // The first case, at offset 4, begins four bytes before the record.
        std::vector<std::uint8_t> expected =
            Memory().Read(address - kMargin, kMargin * 2 + static_cast<std::uint32_t>(c.bytes.size()));
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + kMargin);
        c.write(game, address);
        EXPECT_EQ(Memory().Read(address - kMargin, static_cast<std::uint32_t>(expected.size())),
                  expected)
            << c.what;
    }
    // One transfer is counted per write, whatever its width.
    EXPECT_EQ(game.Counts().reached, std::size(cases));
}

TEST_P(GameAccessE2e, OneByteWritesLandInTheReadOnlyCodePage) {
    const std::uint32_t code = Version().noFadePatchAddress;
    // Checked before any write: on a page that was already writable, the writes below would prove
    // nothing about read-only code.
    ASSERT_EQ(Memory().Protection(code), static_cast<std::uint32_t>(PAGE_EXECUTE_READ));
    constexpr std::uint32_t kMargin = 8;
    std::vector<std::uint8_t> expected = Memory().Read(code - kMargin, kCodeSize + 2 * kMargin);

    game.WriteGameByte(code + 12, 0x1F);
    expected[kMargin + 12] = 0x1F;
    EXPECT_EQ(Memory().Read(code - kMargin, kCodeSize + 2 * kMargin), expected);

    // The whole stretch, one byte per cycle as the patch goes.
    for (std::uint32_t i = 0; i < kCodeSize; ++i) {
        // The complement differs from the current byte in every bit, so a write that failed to
        // land cannot go unnoticed. Byte 12, set to 0x1F above, becomes 0xE0.
        const auto changed = static_cast<std::uint8_t>(~expected[kMargin + i]);
        game.WriteGameByte(code + i, changed);
        expected[kMargin + i] = changed;
    }
    EXPECT_EQ(Memory().Read(code - kMargin, kCodeSize + 2 * kMargin), expected);
    // The lone write at offset 12 plus one for each byte of the stretch.
    EXPECT_EQ(game.Counts().reached, 1 + kCodeSize);
    // The write made the page writable only for itself.
    EXPECT_EQ(Memory().Protection(code), static_cast<std::uint32_t>(PAGE_EXECUTE_READ));
}

// Runs each TEST_P above once per version, under the prefix AllVersions/GameAccessE2e and with the
// version's name as the suffix.
INSTANTIATE_TEST_SUITE_P(AllVersions, GameAccessE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::JkV101,
                                           GameVersion::Mots),
                         VersionName);

// Checks the search twice among near-miss captions: with no game running it must find nothing, and
// with the simulator running beneath the decoys it must pass over them. No version is selected, so
// the reads use the profile GameAccess starts with.
TEST(GameCaptionE2e, OnlyAWindowWithExactlyTheCaptionIsTheGame) {
    Win32Platform platform;
    GameAccess game(platform);
    // The near misses cover the caption at the start of a longer one, at its end, one letter short
    // and with a trailing space, plus the caption of the other game.
    const char* const decoys[] = {"Jedi Knight Launcher", "About Jedi Knight", "Jedi Knigh",
                                  "Jedi Knight ", "Mysteries of the Sith"};
    std::vector<std::unique_ptr<DecoyWindow>> before;
    for (const char* caption : decoys) before.push_back(std::make_unique<DecoyWindow>(caption));
    // Needs a desktop where no other window is titled exactly "Jedi Knight"; a real game left
    // running would make this fail.
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), 0u);
    EXPECT_EQ(game.ReadGameLong(kJediKnight100.levelPointerAddress), 0);

    const GameSim sim = GameSim::Start();
    // These lie above the simulator in Z order, where a search that matched a
    // part of the caption would find them first. Topmost, because the
    // simulator's activation may still raise it after they were created.
    std::vector<std::unique_ptr<DecoyWindow>> after;
    for (const char* caption : decoys) {
        after.push_back(std::make_unique<DecoyWindow>(caption));
        SetWindowPos(after.back()->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Walks the top-level windows from the top of the Z order down and stops at the first decoy or
    // the simulator, whichever comes first. That decoy was raised before the other four, so
    // finding it above the game speaks for them too.
    HWND first = FindWindowExW(nullptr, nullptr, nullptr, nullptr);
    while (first != nullptr && first != after.front()->Handle() &&
           first != sim.MainWindow().Handle()) {
        first = FindWindowExW(nullptr, first, nullptr, nullptr);
    }
    ASSERT_EQ(first, after.front()->Handle()) << "the decoys must lie above the game";
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"),
              reinterpret_cast<WindowId>(sim.MainWindow().Handle()));
    EXPECT_EQ(static_cast<std::uint32_t>(game.ReadGameLong(kJediKnight100.levelPointerAddress)),
              sim.LevelRecordAddress());
}

// One GameAccess outlives two simulator processes. It must read zero between them and then reach
// the second without being reset or told of the change.
TEST(GameRestartE2e, TheNextCallReachesTheRestartedGame) {
    Win32Platform platform;
    GameAccess game(platform);
    const std::uint32_t pointer = kJediKnight100.levelPointerAddress;
    // Follows the level pointer anew on each call, since a restarted game may keep its record
    // elsewhere, and joins name and sector count into one string such as "fuel_depot.jkl 10".
    auto runningLevel = [&game, pointer] {
        const auto level = static_cast<std::uint32_t>(game.ReadGameLong(pointer));
        return game.ReadGameAnsiText(level + kLevelNameOffset, 20).c_str() + std::string(" ") +
               std::to_string(game.ReadGameLong(level + kLevelSectorCountOffset));
    };

    GameSim first = GameSim::Start({.level = "fuel_depot.jkl", .sectors = 10, .seed = 1});
    const std::uint32_t firstId = first.Process().Id();
    EXPECT_EQ(runningLevel(), "fuel_depot.jkl 10");
    first.Quit();
    EXPECT_EQ(game.ReadGameLong(pointer), 0);

    const GameSim second = GameSim::Start({.level = "sky_temple.jkl", .sectors = 20, .seed = 2});
    // Windows may give a new process an old id. With equal ids the test could not tell a fresh
    // lookup from a remembered one, so it stops here.
    ASSERT_NE(second.Process().Id(), firstId);
    EXPECT_EQ(runningLevel(), "sky_temple.jkl 20");
    // The Long covers the first two UTF-16 units of the name: 'V' becomes 0x32, the digit 2, and
    // 'e' becomes a NUL, while 'l' behind them must stay.
    game.WriteGameLong(second.NameSlotAddress(2), 0x32);
    EXPECT_EQ(second.Memory().Read(second.NameSlotAddress(2), 6),
              (std::vector<std::uint8_t>{0x32, 0, 0, 0, 'l', 0}));  // "Vela" after its first unit
}

// A plain TEST that shares only the fixture's name: it starts no simulator and runs once. The
// TEST_P cases are registered under a prefixed suite name, so the two kinds do not mix.
TEST(GameAccessE2e, ARefusedOpenIsExplainedInTheSystemsWords) {
    Win32Platform platform;
    // Before any open has failed there is no reason to report.
    EXPECT_EQ(platform.OpenFailureReason(), "");
    // No process has this id: ids are small multiples of 4.
    constexpr std::uint32_t kNoProcess = 0xFFFFFFF0;
    const ProcessHandle process = platform.OpenGameProcess(kNoProcess);
    // Comes before the assertion, which would leave the test with the handle still open.
    if (process != 0) platform.CloseProcess(process);
    ASSERT_EQ(process, 0u);
    const std::string reason = platform.OpenFailureReason();
    std::printf("game access: opening process %#x: %s\n", kNoProcess, reason.c_str());
    EXPECT_FALSE(reason.empty());
    // With position 0, rfind can match only at the very start, so this rejects a reason that
    // begins with "error " but not one that has the word further on.
    EXPECT_EQ(reason.rfind("error ", 0), std::string::npos) << reason;
}

// One transfer cycle through the routines, as GameAccess makes it: the
// handle it read through, and what it read.
struct ReadCycle {
    // Kept as a bare number after the cycle, so a test can ask later whether the handle still
    // exists. Zero means that no window, no process id or no handle was obtained.
    ProcessHandle process = 0;
    bool moved = false;
    std::uint32_t value = 0;
};

// Goes from caption to window, process id and handle, reads four bytes and closes. A step that
// yields 0 makes the later ones yield 0 as well. CloseProcess is called in every cycle that got a
// handle; whether that really ends the handle depends on the platform's keep setting.
ReadCycle ReadThroughCycle(Win32Platform& platform, std::string_view caption,
                           std::uint32_t address) {
    ReadCycle cycle;
    const WindowId window = platform.FindGameWindow(caption);
    const std::uint32_t processId = window != 0 ? platform.ProcessIdOfWindow(window) : 0;
    cycle.process = processId != 0 ? platform.OpenGameProcess(processId) : 0;
    if (cycle.process != 0) {
        unsigned char bytes[4] = {};
        cycle.moved = platform.ReadMemory(cycle.process, address, bytes, sizeof bytes);
        std::memcpy(&cycle.value, bytes, sizeof bytes);
        platform.CloseProcess(cycle.process);
    }
    return cycle;
}

// Windows refuses to describe a closed handle. It may also reuse handle values, so the answer
// means something only if asked before another handle could have taken the same number.
bool IsOpen(ProcessHandle process) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(process), &flags) != 0;
}

// Gives 0 when the handle is not valid, which matches no running simulator's id.
DWORD ProcessIdOf(ProcessHandle process) {
    return GetProcessId(reinterpret_cast<HANDLE>(process));
}

// The handle that Win32Platform keeps between cycles reaches the game the
// search finds, and no other: it goes as soon as the search finds another
// window, process or caption, or a transfer through it fails.
TEST(KeptProcessHandleE2e, ServesTheGameWhileTheSearchFindsItAndGoesWithIt) {
    GameSim sim = GameSim::Start();
    Win32Platform platform;
    // Keeping is on from the start; the first half of the test depends on that.
    ASSERT_TRUE(platform.KeepsProcessHandle());
    const std::uint32_t pointer = kJediKnight100.levelPointerAddress;
    const ReadCycle first = ReadThroughCycle(platform, "Jedi Knight", pointer);
    ASSERT_TRUE(first.moved);
    EXPECT_EQ(first.value, sim.LevelRecordAddress());
    EXPECT_TRUE(IsOpen(first.process)) << "CloseProcess closed the handle";
    EXPECT_EQ(ProcessIdOf(first.process), sim.Process().Id());
    // The same handle value from a second cycle shows that it was kept rather than opened again.
    EXPECT_EQ(ReadThroughCycle(platform, "Jedi Knight", pointer).process, first.process);

    {
        // A window with the game's caption above the simulator's, of this process.
        const DecoyWindow decoy("Jedi Knight");
        SetWindowPos(decoy.Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_EQ(platform.FindGameWindow("Jedi Knight"),
                  reinterpret_cast<WindowId>(decoy.Handle()));
        // The search alone has dropped the handle; no open or transfer came in between.
        EXPECT_FALSE(IsOpen(first.process));
        const ReadCycle decoyed = ReadThroughCycle(platform, "Jedi Knight", pointer);
        // The decoy belongs to the test itself, so this cycle opens the test's own process. What
        // it reads there has no meaning and is not checked.
        EXPECT_EQ(ProcessIdOf(decoyed.process), GetCurrentProcessId());
    }
    // The decoy is destroyed at the end of its block, so the search finds the simulator again and
    // the handle to the test process must not be used for it.
    const ReadCycle again = ReadThroughCycle(platform, "Jedi Knight", pointer);
    EXPECT_EQ(ProcessIdOf(again.process), sim.Process().Id());
    EXPECT_EQ(again.value, sim.LevelRecordAddress());

    // Another profile's caption.
    platform.FindGameWindow("Mysteries of the Sith");
    EXPECT_FALSE(IsOpen(again.process));

    // Address 0 is never mapped: the failed transfer takes its handle along.
    const ReadCycle failed = ReadThroughCycle(platform, "Jedi Knight", 0);
    EXPECT_FALSE(failed.moved);
    EXPECT_FALSE(IsOpen(failed.process));

    // With keeping off, CloseProcess must really close the handle, so it is already gone when the
    // cycle returns.
    platform.KeepProcessHandle(false);
    const ReadCycle unkept = ReadThroughCycle(platform, "Jedi Knight", pointer);
    EXPECT_TRUE(unkept.moved);
    EXPECT_FALSE(IsOpen(unkept.process));
    platform.KeepProcessHandle(true);

    const ReadCycle last = ReadThroughCycle(platform, "Jedi Knight", pointer);
    ASSERT_TRUE(IsOpen(last.process));
    sim.Quit();
    // Uses the same platform, which still holds the handle from the last cycle. The read's search
    // finds no window, so it returns 0, counts one missing game and releases that handle.
    GameAccess game(platform);
    EXPECT_EQ(game.ReadGameLong(pointer), 0);
    EXPECT_EQ(game.Counts().gameNotFound, 1u);
    EXPECT_FALSE(IsOpen(last.process));
}

// Makes all eight calls with MOTS selected, first with nothing running and then beside a Jedi
// Knight simulator, whose caption must not be taken for the MOTS one.
TEST(GameAbsentE2e, ReadsGiveZeroAndWritesReturnQuietly) {
    struct Situation {
        const char* what;
        bool jediKnightRuns;  // while MOTS is the version selected
    };
    for (const Situation& situation : {Situation{"no game", false},
                                       Situation{"the other game", true}}) {
        SCOPED_TRACE(situation.what);
        std::optional<GameSim> other;
        if (situation.jediKnightRuns) other.emplace(GameSim::Start());
        Win32Platform platform;
        GameAccess game(platform);
        SelectVersion(game, GameVersion::Mots);
        const std::uint32_t address = kMots.levelPointerAddress;

        EXPECT_EQ(game.ReadGameByte(address), 0);
        EXPECT_EQ(game.ReadGameLong(address), 0);
        EXPECT_EQ(Bits(game.ReadGameSingle(address)), 0u);
        // Text keeps its full length when there is no game: 30 NULs for a request of 32 units
        // here, and 21 for a request of 20 characters below.
        EXPECT_EQ(game.ReadGameText(address, 32), std::u16string(30, u'\0'));
        EXPECT_EQ(game.ReadGameAnsiText(address, 20), std::string(21, '\0'));
        game.WriteGameByte(address, 1);
        game.WriteGameLong(address, 2);
        game.WriteGameSingle(address, 3.0f);
        EXPECT_EQ(game.Counts().reached, 0u);
        // Five reads and three writes: all eight must be counted as game not found, not as some
        // other failure.
        EXPECT_EQ(game.Counts().gameNotFound, game.Counts().Total());
        // Inside the running Jedi Knight simulator, MOTS's address stayed untouched.
        if (other) {
            // The values written above, 1, 2 and 3.0f, all have nonzero bits, so any of them
            // landing here would show.
            EXPECT_EQ(other->Memory().ReadWord(address), 0u);
        }
    }
}

}  // namespace
}  // namespace quellmark
