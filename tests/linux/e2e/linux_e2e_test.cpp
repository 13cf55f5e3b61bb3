// The Linux platform routines against gamesim.exe under Wine on a private
// display, with openbox running or without any window manager. What the
// game holds is known from the simulator's command line and checked through
// the test's own reads of its memory, apart from the code under test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "counting_relay.h"
#include "e2e_session.h"
#include "game/game_access.h"
#include "game_layout.h"
#include "game_sim_process.h"
#include "platform/linux/linux_platform.h"
#include "private_server.h"
#include "probe_holder.h"
#include "recording_platform.h"
#include "test_display.h"

namespace quellmark::linuxtest {
namespace {

using namespace gamesim;

void SelectVersion(GameAccess& game, GameVersion version) {
    game.SelectGameVersion(version == GameVersion::JkV100, version == GameVersion::JkV101);
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string VersionName(const ::testing::TestParamInfo<GameVersion>& info) {
    switch (info.param) {
        case GameVersion::JkV100: return "JkV100";
        case GameVersion::JkV101: return "JkV101";
        case GameVersion::Mots: break;
    }
    return "Mots";
}

// The two ways the platform searches: from its mirror of the server's
// windows, and afresh at every search (the mirror switched off). Each search
// test holds both to the same answers.
enum class Searching { Mirror, Fresh };

std::string SearchingName(const ::testing::TestParamInfo<Searching>& info) {
    return info.param == Searching::Mirror ? "Mirror" : "Fresh";
}

void Use(LinuxPlatform& platform, Searching searching) {
    platform.UseWindowMirror(searching == Searching::Mirror);
}

class SearchingTest : public ::testing::TestWithParam<Searching> {
protected:
    bool Mirrored() const { return GetParam() == Searching::Mirror; }
};

#define QUELLMARK_BOTH_SEARCHES(suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(Searching, suite,                                          \
                             ::testing::Values(Searching::Mirror, Searching::Fresh), \
                             SearchingName)

// ---------------------------------------------------------------------------

class GameWindowE2e : public ::testing::TestWithParam<GameVersion> {
protected:
    TestDisplay display;
};

TEST_P(GameWindowE2e, FoundWithItsProcessAndReachedThroughGameAccess) {
    const GameSimProcess sim = GameSimProcess::Start(
        display, {.version = GetParam(), .level = "ice_station.jkl", .sectors = 37, .seed = 7,
                  .players = {"3=ABCDEFGHIJKLMNOPQRST"}});
    const gamesim::SimulatedVersion& simulated = sim.Version();
    const std::string otherCaption =
        GetParam() == GameVersion::Mots ? "Jedi Knight" : "Mysteries of the Sith";
    LinuxPlatform platform;
    EXPECT_EQ(platform.FindGameWindow(simulated.windowTitle), sim.Window());
    EXPECT_EQ(platform.ProcessIdOfWindow(sim.Window()), sim.Id());
    EXPECT_EQ(platform.FindGameWindow(otherCaption), 0u);
    // Asked of the server on its own, for a window the latest search did not give.
    EXPECT_EQ(platform.ProcessIdOfWindow(sim.Window()), sim.Id());

    GameAccess game(platform);
    SelectVersion(game, GetParam());
    const std::uint32_t level = sim.LevelRecordAddress();
    ASSERT_NE(level, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(game.ReadGameLong(simulated.levelPointerAddress)), level);
    EXPECT_EQ(game.ReadGameLong(level + kLevelSectorCountOffset), 37);
    EXPECT_EQ(Bits(game.ReadGameSingle(level + kLevelGravityOffset)), Bits(4.0f));
    EXPECT_EQ(game.ReadGameAnsiText(level + kLevelNameOffset, 20),
              std::string("ice_station.jkl\0\0\0\0\0\0", 21));
    std::u16string rook = u"Rook", third = u"ABCDEFGHIJKLMNOP";
    rook.resize(30, u'\0');
    third.resize(30, u'\0');
    EXPECT_EQ(game.ReadGameText(sim.NameSlotAddress(1), 32), rook);
    EXPECT_EQ(game.ReadGameText(sim.NameSlotAddress(3), 32), third);
    const std::uint32_t sector = sim.SectorAddress(36);
    EXPECT_EQ(game.ReadGameByte(sector + kSectorFlagsOffset),
              sim.Memory().Read(sector + kSectorFlagsOffset, 1)[0]);

    struct Write {
        const char* what;
        std::uint32_t offset;  // in sector record 1
        void (*write)(GameAccess&, std::uint32_t);
        std::vector<std::uint8_t> bytes;
    };
    const Write writes[] = {
        {"Long 0x38", 4, [](GameAccess& g, std::uint32_t a) { g.WriteGameLong(a, 0x38); },
         {0x38, 0x00, 0x00, 0x00}},
        {"Long -2", 8, [](GameAccess& g, std::uint32_t a) { g.WriteGameLong(a, -2); },
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"Single 1.5", 16, [](GameAccess& g, std::uint32_t a) { g.WriteGameSingle(a, 1.5f); },
         {0x00, 0x00, 0xC0, 0x3F}},
        {"Byte 0xA5", 52, [](GameAccess& g, std::uint32_t a) { g.WriteGameByte(a, 0xA5); }, {0xA5}},
    };
    constexpr std::uint32_t kMargin = 8;
    for (const Write& w : writes) {
        const std::uint32_t address = sim.SectorAddress(1) + w.offset;
        std::vector<std::uint8_t> expected =
            sim.Memory().Read(address - kMargin, 2 * kMargin + w.bytes.size());
        std::copy(w.bytes.begin(), w.bytes.end(), expected.begin() + kMargin);
        w.write(game, address);
        EXPECT_EQ(sim.Memory().Read(address - kMargin, expected.size()), expected) << w.what;
    }

    // The patch's 24 bytes, one cycle each, into the executable read-only page.
    const std::uint32_t code = simulated.noFadePatchAddress;
    ASSERT_EQ(sim.Memory().Protection(code), "r-xp");
    std::vector<std::uint8_t> expected = sim.Memory().Read(code - kMargin, kCodeSize + 2 * kMargin);
    for (std::uint32_t i = 0; i < kCodeSize; ++i) {
        const auto changed = static_cast<std::uint8_t>(~expected[kMargin + i]);
        game.WriteGameByte(code + i, changed);
        expected[kMargin + i] = changed;
    }
    EXPECT_EQ(sim.Memory().Read(code - kMargin, expected.size()), expected);
    EXPECT_EQ(sim.Memory().Protection(code), "r-xp");
    EXPECT_EQ(game.Counts().Unreached(), 0u);
    EXPECT_EQ(game.Counts().reached, 4u + 21 + 32 + 32 + std::size(writes) + kCodeSize);
}

INSTANTIATE_TEST_SUITE_P(Captions, GameWindowE2e,
                         ::testing::Values(GameVersion::JkV100, GameVersion::Mots), VersionName);

// ---------------------------------------------------------------------------

class SearchE2e : public SearchingTest {
protected:
    void SetUp() override {
        Use(platform, GetParam());
        sim.emplace(GameSimProcess::Start(display));
    }

    // The platform's answer while `top` is on top before and after the
    // search. Wine without a manager restacks its own windows when it sees
    // them moved, so a search that another window overtook is made again.
    WindowId FindOnTop(xcb_window_t top) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!display.OnTop(top)) display.Raise(top);
            const WindowId found = platform.FindGameWindow("Jedi Knight");
            if (display.OnTop(top)) return found;
        }
        ADD_FAILURE() << "another window kept coming on top during the search";
        return 0;
    }

    // The topmost of `matches` in the list that orders them, as the server
    // shows it.
    xcb_window_t TopmostOf(const std::vector<xcb_window_t>& matches) const {
        const std::vector<xcb_window_t> list =
            display.ManagerRuns() ? display.ManagedStacking() : display.RootChildren();
        for (auto window = list.rbegin(); window != list.rend(); ++window) {
            if (std::find(matches.begin(), matches.end(), *window) != matches.end()) return *window;
        }
        return 0;
    }

    TestDisplay display;
    std::optional<GameSimProcess> sim;
    LinuxPlatform platform;
};
QUELLMARK_BOTH_SEARCHES(SearchE2e);

TEST_P(SearchE2e, OnlyTheWholeCaptionIgnoringCaseIsTheGame) {
    struct Case {
        const char* what;
        TestWindowSettings settings;
        bool isTheGame;
    };
    const Case cases[] = {
        {"a longer caption", {"Jedi Knight Launcher", "Jedi Knight Launcher", {}}, false},
        {"the caption inside another", {"About Jedi Knight", "About Jedi Knight", {}}, false},
        {"a shorter one", {"Jedi Knigh", "Jedi Knigh", {}}, false},
        {"a trailing space", {"Jedi Knight ", "Jedi Knight ", {}}, false},
        {"the other game", {"Mysteries of the Sith", "Mysteries of the Sith", {}}, false},
        {"the caption in capitals", {"JEDI KNIGHT", "JEDI KNIGHT", {}}, true},
        {"only WM_NAME, in small letters", {{}, "jedi knight", {}}, true},
        {"only _NET_WM_NAME", {"Jedi Knight", {}, {}}, true},
        // _NET_WM_NAME is the caption where a window has it.
        {"_NET_WM_NAME another", {"Jedi Knight Launcher", "Jedi Knight", {}}, false},
        {"WM_NAME another", {"jEDI kNIGHT", "Launcher", {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestWindow window(display, c.settings);
        display.Raise(window.Id());
        EXPECT_EQ(FindOnTop(window.Id()), c.isTheGame ? window.Id() : sim->Window());
    }
}

TEST_P(SearchE2e, ACaptionThatChangedIsSeenAtTheNextSearch) {
    const TestWindow window(display, "Notes");
    display.Raise(window.Id());
    EXPECT_EQ(FindOnTop(window.Id()), sim->Window());
    window.SetCaption("Jedi Knight");
    EXPECT_EQ(FindOnTop(window.Id()), window.Id());
    window.SetCaption("Jedi Knight - Notes");
    EXPECT_EQ(FindOnTop(window.Id()), sim->Window());
    // Only _NET_WM_NAME changes: it is the caption.
    xcb_change_property(display.Connection(), XCB_PROP_MODE_REPLACE, window.Id(),
                        display.Atom("_NET_WM_NAME"), display.Atom("UTF8_STRING"), 8, 11,
                        "JEDI KNIGHT");
    display.Sync();
    EXPECT_EQ(FindOnTop(window.Id()), window.Id());
}

TEST_P(SearchE2e, AWindowThatEndedAndGaveItsIdToAnotherIsReadAnew) {
    xcb_window_t id = 0;
    {
        const TestWindow first(display, "Notes");
        id = first.Id();
        display.Raise(id);
        EXPECT_EQ(FindOnTop(id), sim->Window());
    }
    // A manager's list names the window that ended for a moment, and on top
    // it would pass for the second one, which is not listed yet.
    display.WaitUntilUnlisted(id);
    const TestWindow second(display, {"Jedi Knight", "Jedi Knight", {}, id});
    ASSERT_EQ(second.Id(), id);
    display.Raise(id);
    EXPECT_EQ(FindOnTop(id), id);
}

TEST_P(SearchE2e, TheFirstMatchFromTheTopOfTheStackingOrder) {
    const TestWindow first(display, "Jedi Knight");
    const TestWindow second(display, "jedi knight");
    const TestWindow other(display, "Notes");
    const xcb_window_t order[] = {first.Id(), second.Id(), sim->Window(), first.Id(), second.Id()};
    for (const xcb_window_t top : order) {
        display.Raise(top);
        EXPECT_EQ(FindOnTop(top), top);
    }
    // A window without the caption on top hides nothing: the topmost of the
    // matches below it is the game, as the server orders them before and
    // after the search.
    display.Raise(other.Id());
    const std::vector<xcb_window_t> matches = {first.Id(), second.Id(), sim->Window()};
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const xcb_window_t expected = TopmostOf(matches);
        const WindowId found = platform.FindGameWindow("Jedi Knight");
        if (TopmostOf(matches) != expected) continue;
        EXPECT_EQ(found, expected);
        compared = true;
    }
    EXPECT_TRUE(compared) << "the windows kept changing their order";
}

class DecoyE2e : public SearchingTest {};
QUELLMARK_BOTH_SEARCHES(DecoyE2e);

TEST_P(DecoyE2e, AWindowWhoseNetWmPidNamesTheGameIsNotTheGamesProcess) {
    // A sandboxed program's _NET_WM_PID counts in its own namespace, where it
    // may be the very number the game has here. The game runs as MOTS, so the
    // decoy is the only "Jedi Knight"; the simulator holds memory at Jedi
    // Knight's addresses too.
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display, {.version = GameVersion::Mots});
    const std::uint32_t pointer = kJkV100Profile.levelPointerAddress;
    ASSERT_EQ(ProcessBytes(static_cast<std::uint32_t>(getpid())).Protection(pointer), "")
        << "this test process must not hold the game's address";
    ASSERT_NE(sim.Memory().Protection(pointer), "");
    const TestWindow decoy(display, {"Jedi Knight", "Jedi Knight", sim.Id(), {}});
    LinuxPlatform platform;
    Use(platform, GetParam());
    ASSERT_EQ(platform.FindGameWindow("Jedi Knight"), decoy.Id());
    EXPECT_EQ(platform.ProcessIdOfWindow(decoy.Id()), static_cast<std::uint32_t>(getpid()));

    RecordingPlatform recording(platform);
    GameAccess game(recording);
    const std::vector<std::uint8_t> before = sim.Memory().Read(pointer, 4);
    EXPECT_EQ(game.ReadGameLong(pointer), 0);
    game.WriteGameLong(pointer, 0x0BADF00D);
    EXPECT_EQ(sim.Memory().Read(pointer, 4), before);
    EXPECT_FALSE(recording.opened.contains(sim.Id()));
    EXPECT_FALSE(recording.opened.empty()) << "the decoy's own process is opened";
    EXPECT_EQ(game.Counts().reached, 0u);
}

TEST_P(SearchE2e, AnUnmanagedWineWindowIsFoundToo) {
    // Wine's "Allow the window manager to control the windows" turned off:
    // its windows bypass the manager and are the root's own children.
    Session::SetWineManaged(false);
    std::optional<GameSimProcess> unmanaged;
    try {
        sim->Quit(display);
        sim.reset();
        unmanaged.emplace(GameSimProcess::Start(display, {.version = GameVersion::Mots}));
    } catch (...) {
        Session::SetWineManaged(true);
        throw;
    }
    Session::SetWineManaged(true);
    const std::vector<xcb_window_t> managed = display.ManagedStacking();
    if (Session::WithManager()) {
        ASSERT_EQ(std::count(managed.begin(), managed.end(), unmanaged->Window()), 0);
    }
    const TestWindow above(display, "Notes");
    display.Raise(above.Id());
    EXPECT_EQ(platform.FindGameWindow("Mysteries of the Sith"), unmanaged->Window());
    EXPECT_EQ(platform.ProcessIdOfWindow(unmanaged->Window()), unmanaged->Id());
}

TEST_P(SearchE2e, WindowsThatVanishMidSearchAreSkippedQuietly) {
    // Another client makes and ends windows as fast as it can, so that
    // searches meet windows that are listed but gone when their captions are
    // asked for: BadWindow errors come as replies. The searches run in a
    // process of their own, whose standard error must stay empty.
    std::atomic<bool> churning{true};
    std::atomic<int> made{0};
    std::thread churn([&] {
        const TestDisplay own;
        while (churning) {
            std::vector<std::unique_ptr<TestWindow>> windows;
            for (int i = 0; i < 5; ++i) {
                windows.push_back(std::make_unique<TestWindow>(
                    own, TestWindowSettings{"Jedi Knight Launcher", "Jedi Knight Launcher", {}, {}},
                    false));
            }
            made += 5;
        }
    });
    const std::string output = Session::ScratchFile("probe-search.txt");
    constexpr int kSearches = 300;
    // Batches of searches until the other client has made enough windows
    // meanwhile, however the machine shares its time between the two.
    constexpr int kWindowsMeanwhile = 100;
    constexpr int kMostBatches = 20;
    int batches = 0;
    while (made.load() < kWindowsMeanwhile && batches++ < kMostBatches) {
        unlink(output.c_str());
        std::vector<std::string> command = {SessionOptions::Get().probe, "search", "Jedi Knight",
                                            std::to_string(kSearches)};
        if (!Mirrored()) command.push_back("fresh");
        const int status = RunToEnd(command, Milliseconds(120000), output);
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(text, "found " + std::to_string(sim->Window()) + " " +
                            std::to_string(kSearches) + "\n");
        if (status != 0) break;
    }
    churning = false;
    churn.join();
    unlink(output.c_str());
    EXPECT_GE(made.load(), kWindowsMeanwhile);
}

// ---------------------------------------------------------------------------

// The mirror against the search afresh, over many random changes of the
// windows: made, ended, renamed (both captions or one of them, or
// _NET_WM_NAME taken away), raised and lowered, among decoys and the game.
// After each change both are asked for both games' captions. Between the two
// answers the server's state may still change (a manager frames, restacks
// and relists a moment after a change), so a comparison counts only when no
// event reached the mirror's connection from its answer until after the
// afresh one: then nothing the mirror watches changed in between, and both
// saw the same windows. Every counted comparison must agree.
TEST(MirrorE2e, AgreesWithTheSearchAfreshAfterEveryChangeOfTheWindows) {
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    LinuxPlatform mirrored;
    LinuxPlatform afresh;
    afresh.UseWindowMirror(false);
    ASSERT_TRUE(mirrored.UsesWindowMirror());

    const char* seedText = std::getenv("QUELLMARK_MIRROR_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::stoul(seedText)) : 2112;
    const int changes = std::getenv("QUELLMARK_LONG_TESTS") != nullptr ? 5000 : 1000;
    std::printf("%d changes, seed %u (QUELLMARK_MIRROR_SEED)\n", changes, seed);
    std::mt19937 random(seed);
    auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const std::string captions[] = {"Jedi Knight", "JEDI KNIGHT", "jedi knight", "Notes",
                                    "Jedi Knight Launcher", "Mysteries of the Sith",
                                    "MYSTERIES OF THE SITH", ""};
    const xcb_atom_t netWmName = display.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = display.Atom("UTF8_STRING");
    // The game's window and the test's own, which come and go.
    std::vector<std::unique_ptr<TestWindow>> windows;
    auto anyWindow = [&] {
        const std::size_t at = pick(windows.size() + 1);
        return at == windows.size() ? sim.Window() : windows[at]->Id();
    };

    // A round trip on the mirror's own connection: every event the server
    // sent before it is then in XCB's queue, for the next search to take.
    auto syncMirror = [&] {
        xcb_connection_t* connection = mirrored.Display().Get();
        ASSERT_NE(connection, nullptr);
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    struct Answer {
        WindowId window;
        std::uint32_t processId;
        bool operator==(const Answer&) const = default;
    };
    auto ask = [](LinuxPlatform& platform, const std::string& caption) {
        const WindowId window = platform.FindGameWindow(caption);
        return Answer{window, platform.ProcessIdOfWindow(window)};
    };
    int counted = 0, agreed = 0, uncounted = 0;
    std::map<std::string, int> made;
    auto compare = [&](const std::string& change) {
        for (const std::string caption : {"Jedi Knight", "Mysteries of the Sith"}) {
            bool compared = false;
            for (int attempt = 0; attempt < 150 && !compared; ++attempt) {
                if (attempt > 0) std::this_thread::sleep_for(Milliseconds(20));
                syncMirror();
                const Answer fromMirror = ask(mirrored, caption);
                const std::uint64_t taken = mirrored.Display().EventsTaken();
                const Answer fromAfresh = ask(afresh, caption);
                syncMirror();
                mirrored.TakeEvents();
                if (mirrored.Display().EventsTaken() != taken) {
                    ++uncounted;
                    continue;
                }
                compared = true;
                ++counted;
                agreed += fromMirror == fromAfresh;
                EXPECT_EQ(fromMirror.window, fromAfresh.window) << change << ", " << caption;
                EXPECT_EQ(fromMirror.processId, fromAfresh.processId) << change << ", " << caption;
            }
            EXPECT_TRUE(compared) << "the windows kept changing after " << change;
        }
    };

    compare("the start");
    for (int i = 0; i < changes; ++i) {
        enum Kind { Make, End, Rename, Raise, Lower, kKinds };
        Kind kind = static_cast<Kind>(pick(kKinds));
        if (windows.empty() && (kind == End)) kind = Make;
        if (windows.size() >= 8 && kind == Make) kind = End;
        std::string change;
        switch (kind) {
            case Make: {
                const std::string& caption = captions[pick(std::size(captions))];
                // Now and then the comparison comes while a manager is still
                // taking the window in.
                const bool listed = pick(4) != 0;
                windows.push_back(std::make_unique<TestWindow>(
                    display, TestWindowSettings{caption, caption, {}, {}}, listed));
                change = "made \"" + caption + "\"";
                break;
            }
            case End: {
                const std::size_t at = pick(windows.size());
                windows.erase(windows.begin() + static_cast<long>(at));
                change = "ended one";
                break;
            }
            case Rename: {
                const xcb_window_t window = anyWindow();
                const std::string& caption = captions[pick(std::size(captions))];
                const auto size = static_cast<std::uint32_t>(caption.size());
                switch (pick(4)) {
                    case 0:
                        display.SetCaption(window, caption);
                        change = "renamed \"" + caption + "\"";
                        break;
                    case 1:
                        xcb_change_property(display.Connection(), XCB_PROP_MODE_REPLACE, window,
                                            XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, size,
                                            caption.data());
                        change = "WM_NAME \"" + caption + "\"";
                        break;
                    case 2:
                        xcb_change_property(display.Connection(), XCB_PROP_MODE_REPLACE, window,
                                            netWmName, utf8, 8, size, caption.data());
                        change = "_NET_WM_NAME \"" + caption + "\"";
                        break;
                    default:
                        xcb_delete_property(display.Connection(), window, netWmName);
                        change = "_NET_WM_NAME taken away";
                        break;
                }
                display.Sync();
                break;
            }
            case Raise:
                display.Raise(anyWindow());
                change = "raised one";
                break;
            case Lower:
                display.Lower(anyWindow());
                change = "lowered one";
                break;
            case kKinds: break;
        }
        ++made[change.substr(0, change.find(' '))];
        compare("change " + std::to_string(i + 1) + ", " + change);
        if (HasFailure()) break;
    }
    std::printf("%d comparisons counted, %d agreed; %d made while the windows were changing "
                "were not counted\n",
                counted, agreed, uncounted);
    for (const auto& [kind, times] : made) std::printf("  %s: %d\n", kind.c_str(), times);
    EXPECT_EQ(agreed, counted);
    EXPECT_EQ(counted, 2 * (changes + 1));
}

// ---------------------------------------------------------------------------

class ManagerE2e : public SearchingTest {};
QUELLMARK_BOTH_SEARCHES(ManagerE2e);

TEST_P(ManagerE2e, TheListOfAManagerThatHasQuitIsNotBelieved) {
    if (!Session::WithManager()) GTEST_SKIP() << "needs the window manager";
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    LinuxPlatform platform;
    Use(platform, GetParam());
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), sim.Window());
    Session::StopManager();
    struct Restart {
        ~Restart() {
            try {
                Session::StartManager();
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        }
    } restart;
    // openbox leaves its last list on the root, naming the game alone.
    ASSERT_EQ(display.ManagedStacking(), std::vector<xcb_window_t>{sim.Window()});
    const TestWindow above(display, "JEDI KNIGHT");
    display.Raise(above.Id());
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), above.Id());
    LinuxPlatform anew;
    Use(anew, GetParam());
    EXPECT_EQ(anew.FindGameWindow("Jedi Knight"), above.Id());
}

// ---------------------------------------------------------------------------

class LifetimeE2e : public SearchingTest {};
QUELLMARK_BOTH_SEARCHES(LifetimeE2e);

TEST_P(LifetimeE2e, AGameStartedOrQuitIsSeenAtTheNextCall) {
    const TestDisplay display;
    LinuxPlatform platform;
    Use(platform, GetParam());
    GameAccess game(platform);
    const std::uint32_t pointer = kJkV100Profile.levelPointerAddress;
    auto runningLevel = [&] {
        const auto level = static_cast<std::uint32_t>(game.ReadGameLong(pointer));
        return game.ReadGameAnsiText(level + kLevelNameOffset, 20).c_str() + std::string(" ") +
               std::to_string(game.ReadGameLong(level + kLevelSectorCountOffset));
    };
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), 0u);
    EXPECT_EQ(game.ReadGameLong(pointer), 0);

    GameSimProcess first =
        GameSimProcess::Start(display, {.level = "fuel_depot.jkl", .sectors = 10});
    EXPECT_EQ(runningLevel(), "fuel_depot.jkl 10");
    first.Quit(display);
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), 0u);
    EXPECT_EQ(game.ReadGameLong(pointer), 0);

    const GameSimProcess second =
        GameSimProcess::Start(display, {.level = "sky_temple.jkl", .sectors = 20, .seed = 2});
    ASSERT_NE(second.Id(), first.Id());
    EXPECT_EQ(runningLevel(), "sky_temple.jkl 20");
    EXPECT_EQ(platform.ProcessIdOfWindow(platform.FindGameWindow("Jedi Knight")), second.Id());
}

// ---------------------------------------------------------------------------

// The search made afresh (the mirror switched off): one round trip for the
// lists and the clients, one more for captions not known.
TEST(RoundTripsE2e, OneWhenTheWindowsAreAsBeforeTwoWhenTheyChanged) {
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    CountingRelay relay;
    LinuxPlatform platform(relay.Connect());
    platform.UseWindowMirror(false);
    // One cycle's search: the window and its process.
    auto exchangesOfCycle = [&](std::string_view caption, WindowId expected) {
        const int before = relay.Exchanges();
        const WindowId window = platform.FindGameWindow(caption);
        const std::uint32_t processId = platform.ProcessIdOfWindow(window);
        EXPECT_EQ(window, expected) << caption;
        EXPECT_EQ(processId, expected != 0 ? sim.Id() : 0u) << caption;
        return relay.Exchanges() - before;
    };
    // Each step waits until the windows that a manager or Wine makes or drops
    // a moment later have come or gone, so that only the test's own change
    // is between two searches.
    display.WaitUntilSettled();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 2) << "the first search";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
    // The game absent costs no more.
    EXPECT_EQ(exchangesOfCycle("Mysteries of the Sith", 0), 1);
    {
        std::vector<std::unique_ptr<TestWindow>> others;
        for (int i = 0; i < 50; ++i) {
            others.push_back(std::make_unique<TestWindow>(display, "Other " + std::to_string(i)));
        }
        display.WaitUntilSettled();
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 2) << "50 windows more";
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
        // The same windows in another order: their captions, asked in the
        // first round trip after the lists, are already the current ones.
        display.Raise(others.front()->Id());
        display.WaitUntilSettled();
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "a window raised";
        const TestWindow above(display, "JEDI KNIGHT");
        display.Raise(above.Id());
        display.WaitUntilSettled();
        const int before = relay.Exchanges();
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), above.Id());
        EXPECT_EQ(platform.ProcessIdOfWindow(above.Id()), static_cast<std::uint32_t>(getpid()));
        EXPECT_EQ(relay.Exchanges() - before, 2) << "a game window more";
    }
    // Fewer windows: the remaining ones' captions are known as well, once a
    // manager has taken the ended ones off its list (until then it names
    // windows that are gone, which are asked after).
    display.WaitUntilSettled();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "the windows gone";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
    const TestWindow another(display, "Other");
    display.WaitUntilSettled();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 2) << "a window more";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
    another.SetCaption("Still other");
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 2) << "a caption changed";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1);
}

// The test playing a window manager without one running: a check window that
// names itself and is named on the root, and a stacking list on the root as
// the test sets it; both taken off the root at the end.
class PlayedManager {
public:
    PlayedManager(const TestDisplay& display, const TestWindow& check)
        : display_(display),
          supporting_(display.Atom("_NET_SUPPORTING_WM_CHECK")),
          stacking_(display.Atom("_NET_CLIENT_LIST_STACKING")) {
        NameCheck(check.Id());
    }
    ~PlayedManager() {
        xcb_delete_property(display_.Connection(), display_.Root(), supporting_);
        xcb_delete_property(display_.Connection(), display_.Root(), stacking_);
        display_.Sync();
    }
    PlayedManager(const PlayedManager&) = delete;
    PlayedManager& operator=(const PlayedManager&) = delete;

    // The check window the manager names, on itself and on the root: a new
    // one takes over from the one before.
    void NameCheck(xcb_window_t check) const {
        xcb_change_property(display_.Connection(), XCB_PROP_MODE_REPLACE, check, supporting_,
                            XCB_ATOM_WINDOW, 32, 1, &check);
        xcb_change_property(display_.Connection(), XCB_PROP_MODE_REPLACE, display_.Root(),
                            supporting_, XCB_ATOM_WINDOW, 32, 1, &check);
    }
    void List(const std::vector<xcb_window_t>& bottomToTop) const {
        xcb_change_property(display_.Connection(), XCB_PROP_MODE_REPLACE, display_.Root(),
                            stacking_, XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(bottomToTop.size()), bottomToTop.data());
        display_.Sync();
    }

private:
    const TestDisplay& display_;
    const xcb_atom_t supporting_;
    const xcb_atom_t stacking_;
};

TEST(RoundTripsE2e, AListedWindowOfAClientThatHasGoneIsNotAskedAfterAgain) {
    // What a window manager may leave in its list for good: a window that
    // ended with its client. Played here by the test, without a manager: a
    // check window that names itself, and a list on the root.
    if (Session::WithManager()) GTEST_SKIP() << "plays the manager itself";
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    CountingRelay relay;
    LinuxPlatform platform(relay.Connect());
    platform.UseWindowMirror(false);
    xcb_window_t dead = 0;
    {
        // Another client, connected after the relay, whose window ends with
        // it. A client that connects takes the lowest client number the
        // server has free, and with it the ids of the client that had it: if
        // one of Wine's threads, which connect at any time, took the gone
        // client's number, its listed id could be a window again and would
        // rightly be asked after once more. So free numbers lie below the
        // gone client's when it goes: those of clients connected just before
        // it and gone just after.
        constexpr std::size_t kFreeBelow = 8;
        auto base = [](const TestDisplay& client) {
            return xcb_get_setup(client.Connection())->resource_id_base;
        };
        std::vector<std::unique_ptr<TestDisplay>> below;
        for (std::size_t i = 0; i < kFreeBelow; ++i) {
            below.push_back(std::make_unique<TestDisplay>());
        }
        std::unique_ptr<TestDisplay> gone;
        for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
            auto client = std::make_unique<TestDisplay>();
            if (std::all_of(below.begin(), below.end(),
                            [&](const auto& held) { return base(*held) < base(*client); })) {
                gone = std::move(client);
            } else {
                // A number freed meanwhile went to it: held too.
                below.push_back(std::move(client));
            }
        }
        ASSERT_TRUE(gone) << "other clients kept leaving while the test connected";
        below.clear();
        const TestWindow window(*gone, "Jedi Knight");
        dead = window.Id();
    }
    const TestWindow check(display, "check");
    const PlayedManager manager(display, check);
    manager.List({sim.Window(), dead});  // bottom to top
    ASSERT_TRUE(display.ManagerRuns());
    ASSERT_FALSE(display.Exists(dead));
    display.WaitUntilSettled();

    auto exchangesOfSearch = [&] {
        const int before = relay.Exchanges();
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), sim.Window());
        return relay.Exchanges() - before;
    };
    EXPECT_EQ(exchangesOfSearch(), 2) << "the first search";
    EXPECT_EQ(exchangesOfSearch(), 1);
    EXPECT_EQ(exchangesOfSearch(), 1);
}

// The search from the mirror: no round trip while the windows stay as they
// are, whatever their number; one when they changed, for what the change
// made unknown (a window's caption and process, a manager's list), sent in
// one go.
TEST(MirrorRoundTripsE2e, NoneWhileTheWindowsStayAsTheyAreOneForAChange) {
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    CountingRelay relay;
    LinuxPlatform platform(relay.Connect());
    ASSERT_TRUE(platform.UsesWindowMirror());
    // As Quellmark's event loop does, the events are taken as they come, so
    // that none waits in the server when the search runs; and the relay has
    // passed on whatever the server sent before the test's own requests
    // showed the change.
    auto settle = [&] {
        display.WaitUntilSettled([&] { platform.TakeEvents(); });
        relay.WaitUntilForwarded();
        platform.TakeEvents();
    };
    // What the events tell in full (a window restacked or ended) needs no
    // question; a manager's list changed with it is read again.
    const int relisted = Session::WithManager() ? 1 : 0;
    auto exchangesOfCycle = [&](std::string_view caption, WindowId expected) {
        const int before = relay.Exchanges();
        const WindowId window = platform.FindGameWindow(caption);
        const std::uint32_t processId = platform.ProcessIdOfWindow(window);
        EXPECT_EQ(window, expected) << caption;
        EXPECT_EQ(processId, expected != 0 ? sim.Id() : 0u) << caption;
        return relay.Exchanges() - before;
    };
    settle();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 2)
        << "the first search: the lists, then the captions and the clients";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
    EXPECT_EQ(exchangesOfCycle("Mysteries of the Sith", 0), 0) << "the game absent";
    {
        std::vector<std::unique_ptr<TestWindow>> others;
        for (int i = 0; i < 50; ++i) {
            others.push_back(std::make_unique<TestWindow>(display, "Other " + std::to_string(i)));
            platform.TakeEvents();
        }
        settle();
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "50 windows more";
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
        display.Raise(others.front()->Id());
        settle();
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), relisted) << "a window raised";
        EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
        const TestWindow above(display, "JEDI KNIGHT");
        display.Raise(above.Id());
        settle();
        const int before = relay.Exchanges();
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), above.Id());
        EXPECT_EQ(platform.ProcessIdOfWindow(above.Id()), static_cast<std::uint32_t>(getpid()));
        EXPECT_EQ(relay.Exchanges() - before, 1) << "a game window more";
    }
    settle();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), relisted) << "the windows gone";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
    const TestWindow another(display, "Other");
    settle();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "a window more";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
    another.SetCaption("Still other");
    relay.WaitUntilForwarded();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "a caption changed";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
    // The game's own caption changes away and back: seen at the very next
    // search each time.
    display.SetCaption(sim.Window(), "Jedi Knight (paused)");
    relay.WaitUntilForwarded();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", 0), 1) << "the game's caption changed";
    display.SetCaption(sim.Window(), "Jedi Knight");
    relay.WaitUntilForwarded();
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 1) << "and back";
    EXPECT_EQ(exchangesOfCycle("Jedi Knight", sim.Window()), 0);
}

TEST(MirrorRoundTripsE2e, AListedWindowOfAClientThatHasGoneIsAskedAfterOnce) {
    // As RoundTripsE2e.AListedWindowOfAClientThatHasGoneIsNotAskedAfterAgain,
    // over the mirror: the listed id that is no window is asked after with
    // the first search's captions, and never again while the list stands.
    if (Session::WithManager()) GTEST_SKIP() << "plays the manager itself";
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    CountingRelay relay;
    LinuxPlatform platform(relay.Connect());
    xcb_window_t dead = 0;
    {
        const TestDisplay gone;
        const TestWindow window(gone, "Jedi Knight");
        dead = window.Id();
    }
    const TestWindow check(display, "check");
    const PlayedManager manager(display, check);
    manager.List({sim.Window(), dead});  // bottom to top
    ASSERT_TRUE(display.ManagerRuns());
    ASSERT_FALSE(display.Exists(dead));
    display.WaitUntilSettled([&] { platform.TakeEvents(); });
    relay.WaitUntilForwarded();

    auto exchangesOfSearch = [&] {
        const int before = relay.Exchanges();
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), sim.Window());
        return relay.Exchanges() - before;
    };
    EXPECT_EQ(exchangesOfSearch(), 2) << "the first search";
    EXPECT_EQ(exchangesOfSearch(), 0);
    EXPECT_EQ(exchangesOfSearch(), 0);
}

class LyingManagerE2e : public SearchingTest {};
QUELLMARK_BOTH_SEARCHES(LyingManagerE2e);

TEST_P(LyingManagerE2e, ItsListCostsASearchNoMoreThanAnHonestOnesAfterTheFirst) {
    // Any client may name itself the window manager and list ids it never
    // made: 65,536 of them here, of this test's own client, above the game
    // (a search reads as many ids as that, from the bottom: the topmost lie
    // is cut off). Played by the test, without a manager.
    if (Session::WithManager()) GTEST_SKIP() << "plays the manager itself";
    const TestDisplay display;
    CountingRelay relay;
    LinuxPlatform platform(relay.Connect());
    Use(platform, GetParam());
    const TestWindow game(display, "Jedi Knight");
    const TestWindow check(display, "check");
    const PlayedManager manager(display, check);
    // The ids at the top of this client's range, which it has not used.
    const std::uint32_t mask = xcb_get_setup(display.Connection())->resource_id_mask;
    const std::uint32_t base = check.Id() & ~mask;
    auto lies = [&](std::uint32_t from) {
        std::vector<xcb_window_t> listed = {game.Id()};
        for (std::uint32_t i = 0; i < 65536; ++i) listed.push_back(base | (mask - from - i));
        return listed;
    };
    struct Cost {
        int exchanges;
        long long bytes;  // of the requests
    };
    auto search = [&](xcb_window_t expected) {
        // What the server sent before the test's change showed has reached
        // the search's end.
        relay.WaitUntilForwarded();
        const Cost before{relay.Exchanges(), relay.RequestBytes()};
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), expected);
        return Cost{relay.Exchanges() - before.exchanges, relay.RequestBytes() - before.bytes};
    };
    manager.List({game.Id()});
    ASSERT_TRUE(display.ManagerRuns());
    display.WaitUntilSettled();
    search(game.Id());
    const Cost honest = search(game.Id());

    const std::vector<xcb_window_t> listed = lies(0);
    manager.List(listed);
    const Cost first = search(game.Id());
    std::printf("a search beside an honest list: %d round trips, %lld bytes of requests; beside "
                "65,536 lies: %d and %lld the first time\n",
                honest.exchanges, honest.bytes, first.exchanges, first.bytes);
    for (int i = 0; i < 3; ++i) {
        const Cost after = search(game.Id());
        EXPECT_LE(after.exchanges, 2 * honest.exchanges) << "search " << i + 2;
        EXPECT_LE(after.bytes, 2 * honest.bytes) << "search " << i + 2;
    }
    {
        // A window made with a listed id is a window, above the game.
        const TestWindow made(display, {"JEDI KNIGHT", "JEDI KNIGHT", {}, listed[1]}, false);
        ASSERT_EQ(made.Id(), listed[1]);
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), made.Id());
    }
    // Lies that change at every search, and a new check window that names
    // itself each time: each search costs a small part of the first.
    std::vector<std::unique_ptr<TestWindow>> checks;
    for (std::uint32_t round = 1; round <= 3; ++round) {
        checks.push_back(std::make_unique<TestWindow>(display, TestWindowSettings{}, false));
        manager.NameCheck(checks.back()->Id());
        manager.List(lies(65536 * round));
        ASSERT_TRUE(display.ManagerRuns());
        const Cost changed = search(game.Id());
        EXPECT_LT(changed.bytes * 10, first.bytes) << "round " << round;
    }
}

// ---------------------------------------------------------------------------

std::map<std::string, std::string> ReadFields(const std::string& file) {
    std::map<std::string, std::string> fields;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

std::vector<std::string> AsNobody(std::vector<std::string> command) {
    command.insert(command.begin(),
                   {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return command;
}

TEST(PermissionE2e, AnotherUsersQuellmarkIsRefusedWithAReasonAndAdvice) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
    const TestDisplay display;
    const GameSimProcess sim = GameSimProcess::Start(display);
    const std::uint32_t pointer = kJkV100Profile.levelPointerAddress;
    const std::vector<std::uint8_t> before = sim.Memory().Read(pointer, 4);
    const std::string output = Session::ScratchFile("probe-open.txt");
    unlink(output.c_str());
    ASSERT_EQ(RunToEnd(AsNobody({SessionOptions::Get().probe, "open", "Jedi Knight",
                                 std::to_string(pointer)}),
                       Milliseconds(30000), output),
              0);
    const std::map<std::string, std::string> fields = ReadFields(output);
    unlink(output.c_str());
    EXPECT_EQ(fields.at("window"), std::to_string(sim.Window()));
    EXPECT_EQ(fields.at("pid"), std::to_string(sim.Id()));
    EXPECT_EQ(fields.at("opened"), "0");
    const std::string& reason = fields.at("reason");
    EXPECT_TRUE(reason.starts_with("Permission denied")) << reason;
    EXPECT_NE(reason.find("(uid 0)"), std::string::npos) << reason;
    EXPECT_NE(reason.find("(uid 65534)"), std::string::npos) << reason;
    const std::string& advice = fields.at("advice");
    EXPECT_NE(advice.find(reason), std::string::npos) << advice;
    EXPECT_NE(advice.find("Start Quellmark as the user who runs the game"), std::string::npos)
        << advice;
    EXPECT_EQ(fields.at("reached"), "0");
    EXPECT_EQ(fields.at("again"), "") << "told a second time";
    EXPECT_EQ(sim.Memory().Read(pointer, 4), before);
}

bool HoldsPtraceCapability() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("CapEff:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> 19 & 1) != 0;
        }
    }
    return false;
}

TEST(PermissionE2e, WithTheCapabilityAGameOfAnotherUserIsNeverOpened) {
    if (!HoldsPtraceCapability() || geteuid() != 0) {
        GTEST_SKIP() << "needs root: CAP_SYS_PTRACE, and a program run as another user";
    }
    const TestDisplay display;
    const std::uint32_t pointer = kJkV100Profile.levelPointerAddress;
    constexpr std::uint32_t kValue = 0x00C0FFEE;
    const std::string output = Session::ScratchFile("probe-hold.txt");
    unlink(output.c_str());
    ChildProcess holder = ChildProcess::Start(
        AsNobody({SessionOptions::Get().probe, "hold", "Jedi Knight", std::to_string(pointer),
                  std::to_string(kValue)}),
        output, true);
    std::string ready;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::ifstream in(output);
            std::getline(in, ready);
            return ready.starts_with("ready ") || !holder.Running();
        },
        Milliseconds(20000)));
    unlink(output.c_str());
    ASSERT_TRUE(ready.starts_with("ready ")) << ready;
    const auto window = static_cast<xcb_window_t>(std::stoul(ready.substr(6)));
    display.WaitUntilListed(window);
    const ProcessBytes held(holder.Id());
    ASSERT_EQ(held.ReadWord(pointer), kValue) << "root reads it: the capability is there";

    LinuxPlatform platform;
    ASSERT_EQ(platform.FindGameWindow("Jedi Knight"), window);
    ASSERT_EQ(platform.ProcessIdOfWindow(window), holder.Id());
    EXPECT_EQ(platform.OpenGameProcess(holder.Id()), 0u);
    EXPECT_EQ(platform.LastRefusal().kind, RefusalKind::OtherUser);
    EXPECT_NE(platform.OpenFailureReason().find("(uid 65534)"), std::string::npos)
        << platform.OpenFailureReason();

    GameAccess game(platform);
    EXPECT_EQ(game.ReadGameLong(pointer), 0);
    game.WriteGameLong(pointer, 0x0BADF00D);
    EXPECT_EQ(held.ReadWord(pointer), kValue);
    EXPECT_EQ(game.Counts().reached, 0u);
    holder.CloseInput();
    holder.Wait(Milliseconds(10000));
}

// A copy of the probe with the file capability that the advice has users
// grant, cap_sys_ptrace=ep, in a folder the user nobody may enter.
class CapableProbe {
public:
    CapableProbe() : path_(Session::ScratchFile("capable-probe")) {
        std::ifstream from(SessionOptions::Get().probe, std::ios::binary);
        std::ofstream to(path_, std::ios::binary);
        to << from.rdbuf();
        to.close();
        chmod(path_.c_str(), 0755);
        ok_ = RunToEnd({"setcap", "cap_sys_ptrace=ep", path_}, Milliseconds(10000)) == 0;
    }
    ~CapableProbe() { unlink(path_.c_str()); }
    bool Ok() const { return ok_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

std::map<std::string, std::string> RunProbe(const std::vector<std::string>& command) {
    const std::string output = Session::ScratchFile("probe-output.txt");
    unlink(output.c_str());
    const int status = RunToEnd(command, Milliseconds(30000), output);
    std::map<std::string, std::string> fields = ReadFields(output);
    unlink(output.c_str());
    fields["status"] = std::to_string(status);
    return fields;
}

TEST(PermissionE2e, WithTheFileCapabilityOnlyItStaysAndOnlyTheUsersOwnGameIsOpened) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
    const CapableProbe probe;
    if (!probe.Ok()) GTEST_SKIP() << "setcap did not work on this file system";
    // What the kernel shows: CAP_SYS_PTRACE (bit 19) permitted after the
    // drop, effective only inside the scope.
    std::map<std::string, std::string> caps = RunProbe(AsNobody({probe.Path(), "caps"}));
    EXPECT_EQ(caps["start"], "CapInh=0000000000000000 CapPrm=0000000000080000 "
                             "CapEff=0000000000080000 CapAmb=0000000000000000");
    EXPECT_EQ(caps["dropped"], "1");
    EXPECT_EQ(caps["after"], "CapInh=0000000000000000 CapPrm=0000000000080000 "
                             "CapEff=0000000000000000 CapAmb=0000000000000000");
    EXPECT_EQ(caps["scope"], "CapInh=0000000000000000 CapPrm=0000000000080000 "
                             "CapEff=0000000000080000 CapAmb=0000000000000000");
    EXPECT_EQ(caps["end"], caps["after"]);

    const TestDisplay display;
    const std::uint32_t pointer = kJkV100Profile.levelPointerAddress;
    {
        // root's game: the capability would let the kernel open it.
        const GameSimProcess sim = GameSimProcess::Start(display);
        const std::vector<std::uint8_t> before = sim.Memory().Read(pointer, 4);
        std::map<std::string, std::string> fields =
            RunProbe(AsNobody({probe.Path(), "open", "Jedi Knight", std::to_string(pointer)}));
        EXPECT_EQ(fields["pid"], std::to_string(sim.Id()));
        EXPECT_EQ(fields["opened"], "0");
        EXPECT_NE(fields["reason"].find("(uid 0)"), std::string::npos) << fields["reason"];
        EXPECT_EQ(fields["reached"], "0");
        EXPECT_EQ(sim.Memory().Read(pointer, 4), before);
    }
    // The user's own game is opened, read and written.
    constexpr std::uint32_t kValue = 0x00C0FFEE;
    const std::string ready = Session::ScratchFile("probe-hold-own.txt");
    unlink(ready.c_str());
    ChildProcess holder = ChildProcess::Start(
        AsNobody({SessionOptions::Get().probe, "hold", "Jedi Knight", std::to_string(pointer),
                  std::to_string(kValue)}),
        ready, true);
    std::string line;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::ifstream in(ready);
            std::getline(in, line);
            return line.starts_with("ready ") || !holder.Running();
        },
        Milliseconds(20000)));
    unlink(ready.c_str());
    ASSERT_TRUE(line.starts_with("ready ")) << line;
    display.WaitUntilListed(static_cast<xcb_window_t>(std::stoul(line.substr(6))));
    std::map<std::string, std::string> fields =
        RunProbe(AsNobody({probe.Path(), "open", "Jedi Knight", std::to_string(pointer)}));
    EXPECT_EQ(fields["pid"], std::to_string(holder.Id()));
    EXPECT_EQ(fields["opened"], "1") << fields["reason"];
    EXPECT_EQ(fields["value"], std::to_string(kValue));
    EXPECT_EQ(fields["reached"], "1");
    EXPECT_EQ(ProcessBytes(holder.Id()).ReadWord(pointer), 0x0BADF00Du);
    holder.CloseInput();
    holder.Wait(Milliseconds(10000));
}

TEST(PermissionE2e, AGameThatChangedItsPrivilegesOrHoldsCapabilitiesIsNeverOpened) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run programs as another user";
    const CapableProbe capable;
    const TestDisplay display;
    const std::string& probe = SessionOptions::Get().probe;
    const std::string pointer = std::to_string(kJkV100Profile.levelPointerAddress);
    constexpr std::uint32_t kValue = 0x00C0FFEE;
    const std::vector<std::string> undumpable =
        AsNobody({probe, "hold", "Jedi Knight", pointer, std::to_string(kValue), "undumpable"});
    const std::vector<std::string> capability = {
        "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
        "--inh-caps=+net_bind_service", "--ambient-caps=+net_bind_service",
        probe, "hold", "Jedi Knight", pointer, std::to_string(kValue)};
    const std::string changed =
        "The kernel keeps other programs out of the memory of a process that changed its "
        "privileges (a set-user-id program, or one that made itself non-dumpable)";
    const std::string holds =
        "The kernel keeps other programs out of the memory of a process that holds capabilities";
    struct Case {
        const char* what;
        const std::vector<std::string>& holder;
        bool withCapability;  // the probe's copy with cap_sys_ptrace=ep opens it
        std::vector<std::string> reason;
        const std::string& advice;
    };
    const Case cases[] = {
        {"a game that made itself non-dumpable", undumpable, false,
         {"Permission denied: ", "changed its privileges", "not dumpable"}, changed},
        {"the same, opened with the capability", undumpable, true,
         {"Permission denied: ", "changed its privileges", "not dumpable"}, changed},
        {"a game with an ambient capability", capability, false,
         {"Permission denied: ", "holds capabilities", "CapAmb 0000000000000400"}, holds},
        {"the same, opened with the capability", capability, true,
         {"Permission denied: ", "holds capabilities", "CapAmb 0000000000000400"}, holds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withCapability && !capable.Ok()) {
            std::printf("skipped: %s (setcap did not work on this file system)\n", c.what);
            continue;
        }
        Holder holder = StartHolder(c.holder, "probe-hold-privileged.txt");
        display.WaitUntilListed(WindowOf(holder));
        const ProcessBytes held(holder.process.Id());
        ASSERT_EQ(held.ReadWord(kJkV100Profile.levelPointerAddress), kValue);
        std::map<std::string, std::string> fields = RunProbe(
            AsNobody({c.withCapability ? capable.Path() : probe, "open", "Jedi Knight", pointer}));
        EXPECT_EQ(fields["pid"], std::to_string(holder.process.Id()));
        EXPECT_EQ(fields["opened"], "0");
        for (const std::string& part : c.reason) {
            EXPECT_NE(fields["reason"].find(part), std::string::npos) << fields["reason"];
        }
        EXPECT_NE(fields["advice"].find(c.advice), std::string::npos) << fields["advice"];
        EXPECT_EQ(fields["advice"].find("setcap"), std::string::npos) << fields["advice"];
        EXPECT_EQ(fields["reached"], "0");
        EXPECT_EQ(held.ReadWord(kJkV100Profile.levelPointerAddress), kValue);
        holder.process.CloseInput();
        holder.process.Wait(Milliseconds(10000));
    }
}

TEST(PermissionE2e, AWindowWhoseProcessEndedAndLeftItsNumberToANewerOneIsNeverOpened) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: programs of another user, a chosen pid";
    const TestDisplay display;
    const std::string& probe = SessionOptions::Get().probe;
    const std::uint32_t address = kJkV100Profile.levelPointerAddress;
    const std::string pointer = std::to_string(address);
    constexpr std::uint32_t kValue = 0x00C0FFEE;
    // On a busy machine the numbers come round quickly, and another program
    // may get the number first: then all is made again.
    for (int round = 0; round < 5; ++round) {
        // A client makes the window and hands its connection to a child of
        // its own; the server goes on naming the maker's process, which ends.
        Holder maker = StartHolder(
            AsNobody({probe, "hold", "Jedi Knight", pointer, std::to_string(kValue), "hand-over"}),
            "probe-hand-over.txt");
        const std::uint32_t madeBy = maker.process.Id();
        ASSERT_EQ(maker.process.Wait(Milliseconds(10000)), 0);
        display.WaitUntilListed(WindowOf(maker));
        // The end of the maker's input ends the child that keeps its window.
        struct EndKeeper {
            const TestDisplay& display;
            Holder& maker;
            ~EndKeeper() {
                maker.process.CloseInput();
                if (!WaitUntil([&] { return !display.Exists(WindowOf(maker)); },
                               Milliseconds(10000))) {
                    ADD_FAILURE() << "the maker's window outlived its input";
                }
            }
        } endKeeper{display, maker};

        // Quellmark's side sees the window and the maker's number.
        const std::string output = Session::ScratchFile("probe-open-later.txt");
        unlink(output.c_str());
        ChildProcess opener = ChildProcess::Start(
            AsNobody({probe, "open", "Jedi Knight", pointer, "later"}), output, true);
        std::string seen;
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::ifstream in(output);
                std::getline(in, seen);
                return seen.starts_with("seen ") || !opener.Running();
            },
            Milliseconds(20000)))
            << "the opener did not search";
        ASSERT_EQ(seen,
                  "seen " + std::to_string(WindowOf(maker)) + " " + std::to_string(madeBy));

        // Some clock ticks later a new process of the same user gets the number.
        std::this_thread::sleep_for(Milliseconds(50));
        std::optional<Holder> newer = StartAsNumber(
            madeBy, AsNobody({probe, "keep", pointer, std::to_string(kValue)}), "probe-keep.txt");
        if (!newer) {
            // Ended before its input does, so that it reaches for nobody.
            opener.End();
            std::printf("another program took the number %u; again\n", madeBy);
            continue;
        }
        opener.CloseInput();
        ASSERT_EQ(opener.Wait(Milliseconds(30000)), 0);
        const std::map<std::string, std::string> fields = ReadFields(output);
        unlink(output.c_str());
        EXPECT_EQ(fields.at("pid"), std::to_string(madeBy));
        EXPECT_EQ(fields.at("opened"), "0");
        EXPECT_EQ(fields.at("reason"), "No such process: the window's process has ended and its "
                                       "number belongs to a newer process");
        EXPECT_EQ(fields.at("reached"), "0");
        EXPECT_EQ(ProcessBytes(madeBy).ReadWord(address), kValue)
            << "written into the newer process";
        newer->process.CloseInput();
        newer->process.Wait(Milliseconds(10000));
        return;
    }
    FAIL() << "other programs took the maker's number every time";
}

// ---------------------------------------------------------------------------

TEST(DisplayE2e, OnceTheServerHasGoneASearchFindsNothingAndNeverConnectsAgain) {
    // A server that went away may be replaced by a program that answers in
    // its name: one that gets the connection gets the user's cookie, and may
    // name any window and process.
    if (Session::WithManager()) GTEST_SKIP() << "on a display of its own; once is enough";
    PrivateXServer server;
    const TestDisplay display(server.Name());
    const TestWindow window(display, "Jedi Knight");
    LinuxPlatform platform(server.Name());
    ASSERT_EQ(platform.FindGameWindow("Jedi Knight"), window.Id());
    EXPECT_FALSE(platform.ConnectionLost());
    server.KillAndListen();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), 0u);
        EXPECT_EQ(platform.ProcessIdOfWindow(window.Id()), 0u);
    }
    EXPECT_TRUE(platform.ConnectionLost());
    // Nobody else of this display's connected in between, or came back.
    EXPECT_EQ(server.Connections(), (std::map<pid_t, int>{}));
}

TEST(NoClientIdsE2e, AWindowTheServerNamesNoProcessForIsNotOpened) {
    // A server without XRes: only the window's own _NET_WM_PID would name a
    // process, and nothing shows that it tells the truth.
    const PrivateXServer server({"-extension", "X-Resource"}, "noxres-xvfb.log");
    const TestDisplay bare(server.Name());
    const TestWindow window(bare,
                            {"Jedi Knight", "Jedi Knight", static_cast<std::uint32_t>(getpid())});
    LinuxPlatform platform(server.Name());
    EXPECT_EQ(platform.FindGameWindow("Jedi Knight"), window.Id());
    EXPECT_EQ(platform.ProcessIdOfWindow(window.Id()), 0u);
}

}  // namespace
}  // namespace quellmark::linuxtest
