// The guard of the level over a fake game and a clock of the test's: what one
// look reads, what it writes back and in which order, when it stops and what
// it says, and how often it says that it put values back.
#include "ops/level_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_view.h"

namespace quellmark {
namespace {

using namespace std::chrono_literals;
using testing::FakeLevel;
using testing::FakePlatform;
using testing::FakeProcess;
using testing::FakeView;
using Kind = testing::PlatformCall::Kind;
using News = FakeView::News;

constexpr std::uint32_t kRecord = FakeLevel::kRecord;

class FakeClock final : public Clock {
public:
    TimePoint Now() const override { return now; }
    TimePoint now{};
};

class CountingProgress final : public OperationProgress {
public:
    void Begin() override { ++begun; }
    void Advance(std::size_t, std::size_t) override { ++advanced; }
    void End() override { ++ended; }
    int begun = 0;
    int advanced = 0;
    int ended = 0;
};

// A level of `sectors` named "oasis.jkl", every byte of its records
// distinct, with a snapshot of it taken, and the guard on.
struct GuardRig {
    explicit GuardRig(std::int32_t sectors, std::uint32_t room = 64) {
        pid = platform.StartProcess("Jedi Knight");
        level.emplace(platform.Process(pid), game.ActiveProfile(), sectors, "oasis.jkl", room);
        level->FillSectors(room, 0x21);
        TakeSnapshot(game, view, held, progress);
        guard.TurnOn();
        view.news.clear();
        view.events.clear();
        progress = {};
        platform.ClearCalls();
    }
    FakeProcess& Game() { return platform.Process(pid); }

    // Writes `value` over the four bytes (or the one) at a sector's offset,
    // as a cheater does.
    void Tamper(std::size_t sector, std::uint32_t offset, std::int32_t value) {
        const std::uint32_t at = FakeLevel::Sector(sector) + offset;
        if (offset == 52 || offset == 53) {
            Game().Poke(at, {static_cast<std::uint8_t>(value)});
        } else {
            Game().PokeLong(at, value);
        }
    }
    // Turns every bit of the value there, so that it differs whatever it was.
    void Flip(std::size_t sector, std::uint32_t offset) {
        const std::uint32_t at = FakeLevel::Sector(sector) + offset;
        Tamper(sector, offset, offset == 52 ? Game().Peek(at, 1)[0] ^ 0xFF : ~Game().PeekLong(at));
    }

    std::vector<std::uint8_t> Records(std::size_t sectors) {
        return Game().Peek(FakeLevel::Sector(0), static_cast<std::uint32_t>(sectors * 152));
    }
    std::vector<std::uint32_t> WriteAddresses() const {
        std::vector<std::uint32_t> addresses;
        for (const auto& write : platform.CallsOf(Kind::Write)) addresses.push_back(write.address);
        return addresses;
    }

    FakePlatform platform;
    GameAccess game{platform};
    FakeView view;
    HeldSnapshot held;
    CountingProgress progress;
    FakeClock clock;
    LevelGuard guard{game, view, held, progress, clock};
    std::uint32_t pid = 0;
    std::optional<FakeLevel> level;
};

TEST(LevelGuard, AnUntouchedLevelCostsTwentyFiveTransfersAndNothingIsWritten) {
    GuardRig t(40);
    ASSERT_TRUE(t.guard.IsOn());
    t.guard.Look();

    const std::uint32_t pointer = t.game.ActiveProfile().levelPointerAddress;
    std::vector<std::uint32_t> expected = {pointer, kRecord + 76, kRecord + 80};
    for (std::uint32_t i = 0; i < 21; ++i) expected.push_back(kRecord + 4 + i);
    expected.push_back(FakeLevel::Sector(0) + 4);
    std::vector<std::uint32_t> addresses;
    for (const auto& read : t.platform.CallsOf(Kind::Read)) addresses.push_back(read.address);
    EXPECT_EQ(addresses, expected);
    // The sector table as one block: from the first sector's value at 4 to
    // the last one's byte at 52.
    EXPECT_EQ(t.platform.CallsOf(Kind::Read).back().size, 152u * 39u + 49u);
    EXPECT_EQ(t.platform.CountCalls(Kind::FindWindow), 25u);
    EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
    EXPECT_TRUE(t.view.news.empty());
    EXPECT_TRUE(t.guard.IsOn());
    EXPECT_EQ(t.progress.begun, 0);
}

// Values the snapshot holds come back, each with a write of its own and in
// sector order; bytes it does not hold keep what the cheater wrote.
TEST(LevelGuard, PutsBackOnlyTheHeldValuesThatDifferOneTransferEachInSectorOrder) {
    GuardRig t(40);
    const std::vector<std::uint8_t> clean = t.Records(40);
    t.Tamper(31, 52, 0x02);       // the flags byte of a flood
    t.Tamper(31, 53, 0x01);       // its medium byte, not held
    t.Tamper(5, 24, 0x3F800000);  // a disco's blue
    t.Tamper(5, 12, 7);           // its colormap word, not held
    t.Tamper(5, 4, 0x3F000000);   // its light
    t.Tamper(39, 0, 99);          // the sector's id, not held
    std::vector<std::uint8_t> expected = t.Records(40);
    for (const std::uint32_t at : {5u * 152 + 4, 5u * 152 + 24, 31u * 152 + 52}) {
        for (std::uint32_t b = 0; b < (at % 152 == 52 ? 1u : 4u); ++b) {
            expected[at + b] = clean[at + b];
        }
    }

    t.guard.Look();

    EXPECT_EQ(t.Records(40), expected);
    const auto writes = t.platform.CallsOf(Kind::Write);
    EXPECT_EQ(t.WriteAddresses(),
              (std::vector<std::uint32_t>{FakeLevel::Sector(5) + 4, FakeLevel::Sector(5) + 24,
                                          FakeLevel::Sector(31) + 52}));
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].size, 4u);
    EXPECT_EQ(writes[1].size, 4u);
    EXPECT_EQ(writes[2].size, 1u);
    // 25 for the look, 2 to check the level before writing, 3 writes.
    EXPECT_EQ(t.platform.CountCalls(Kind::FindWindow), 30u);
    EXPECT_EQ(t.view.news,
              (std::vector<News>{{GuardNews::PutBack, "put back 3 values of <oasis.jkl>"}}));
    EXPECT_TRUE(t.guard.IsOn());
    EXPECT_EQ(t.platform.OpenHandleCount(), 0u);
    // Back as the snapshot holds it: the next look writes nothing.
    t.platform.ClearCalls();
    t.guard.Look();
    EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
}

TEST(LevelGuard, SaysWhatItPutBackAtMostOnceASecond) {
    GuardRig t(8);
    struct Step {
        std::chrono::milliseconds at;
        int tampered;  // values the cheater changes just before the look
        std::vector<News> said;
    };
    const Step steps[] = {
        {0ms, 1, {{GuardNews::PutBack, "put back 1 value of <oasis.jkl>"}}},
        {100ms, 2, {}},
        {500ms, 3, {}},
        {900ms, 0, {}},
        {1000ms, 0, {{GuardNews::PutBack, "put back 5 values of <oasis.jkl>"}}},
        {1100ms, 4, {}},
        {1999ms, 0, {}},
        {2000ms, 0, {{GuardNews::PutBack, "put back 4 values of <oasis.jkl>"}}},
        {2100ms, 0, {}},
        // Quiet for long: the next put-back is said at once.
        {9000ms, 6, {{GuardNews::PutBack, "put back 6 values of <oasis.jkl>"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        t.clock.now = Clock::TimePoint(step.at);
        for (int i = 0; i < step.tampered; ++i) t.Flip(static_cast<std::size_t>(i), 16);
        t.view.news.clear();
        t.guard.Look();
        EXPECT_EQ(t.view.news, step.said);
    }
}

// The level the guard finds is not the snapshot's, or cannot be read: it
// stops, says why, and writes nothing, whatever the cheater did meanwhile.
TEST(LevelGuard, StopsWithoutWritingWhenTheLevelIsNotTheSnapshotsOrCannotBeRead) {
    struct Case {
        const char* what;
        std::function<void(GuardRig&)> change;
        std::string said;
    };
    const Case cases[] = {
        {"another level",
         [](GuardRig& t) { t.level->SetName("sky_temple.jkl"); },
         "stopped because the running level is <sky_temple.jkl>, not the snapshot's "
         "<oasis.jkl>; nothing was written into it."},
        {"a name that differs only in case",
         [](GuardRig& t) { t.level->SetName("Oasis.jkl"); },
         "stopped because the running level is <Oasis.jkl>, not the snapshot's <oasis.jkl>; "
         "nothing was written into it."},
        {"another count",
         [](GuardRig& t) { t.level->SetSectorCount(12); },
         "stopped because the running level <oasis.jkl> has 12 sectors, the snapshot's 10; "
         "nothing was written into it."},
        {"the game gone",
         [](GuardRig& t) { t.platform.QuitProcess(t.pid); },
         "stopped because the game was not found for the selected version (JK v1.00)."},
        {"the game refused",
         [](GuardRig& t) { t.platform.DenyAccess(t.pid); },
         "stopped because the game's window was found for the selected version (JK v1.00), "
         "but its process could not be opened (Access is denied)."},
        {"the table unreadable",
         [](GuardRig& t) { t.Game().TearReads(FakeLevel::Sector(4) + 100, 1); },
         "stopped because the running level could not be reached. Check that a level is "
         "loaded and that the selected version (JK v1.00) is the one running."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardRig t(10);
        t.Flip(3, 8);
        c.change(t);
        t.guard.Look();
        EXPECT_EQ(t.view.news, (std::vector<News>{{GuardNews::Stopped, c.said}}));
        EXPECT_FALSE(t.guard.IsOn());
        EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
        // Off: the next look reads nothing.
        t.platform.ClearCalls();
        t.guard.Look();
        EXPECT_TRUE(t.platform.Calls().empty());
    }
}

// The level changes between the look's reads and its writes: the block
// read may be the new level's, so nothing goes into it.
TEST(LevelGuard, WritesNothingWhenTheLevelChangedAfterItsBlockWasRead) {
    for (const bool moveThePointer : {true, false}) {
        SCOPED_TRACE(moveThePointer ? "pointer moved" : "count changed");
        GuardRig t(10, 80);
        t.Flip(2, 16);
        // After the 25 reads of the look, as the host starts another level.
        t.platform.RunAfter(Kind::Read, 25, [&] {
            if (moveThePointer) {
                t.Game().PokeLong(t.game.ActiveProfile().levelPointerAddress,
                                  static_cast<std::int32_t>(kRecord + 0x100));
            } else {
                t.level->SetSectorCount(11);
            }
        });
        t.guard.Look();
        EXPECT_EQ(t.view.news, (std::vector<News>{{GuardNews::Stopped,
                                                   "stopped because the running level changed "
                                                   "while the guard looked at it; nothing was "
                                                   "written into it."}}));
        EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
        EXPECT_FALSE(t.guard.IsOn());
    }
}

// A write that fails stops the guard at once: the values after it are not
// tried, and the line says how many came back.
TEST(LevelGuard, StopsAtTheFirstValueThatCannotBeWrittenAndSaysHowManyWere) {
    GuardRig t(40);
    t.Flip(1, 4);
    t.Flip(30, 8);  // in the second page of the table, made read-only
    t.Flip(35, 20);
    t.Game().Protect(FakeLevel::Sector(27), 1);
    t.guard.Look();
    EXPECT_EQ(t.WriteAddresses(),
              (std::vector<std::uint32_t>{FakeLevel::Sector(1) + 4, FakeLevel::Sector(30) + 8}));
    EXPECT_EQ(t.view.news,
              (std::vector<News>{{GuardNews::Stopped,
                                  "stopped because a value could not be written into the running "
                                  "level: 1 of 3 values was put back."}}));
    EXPECT_FALSE(t.guard.IsOn());

    // The game closed in the middle of a put-back.
    GuardRig quit(10);
    for (std::size_t i = 0; i < 4; ++i) quit.Flip(i, 24);
    quit.platform.QuitAfterTransfers(quit.pid, 25 + 2 + 2);
    quit.guard.Look();
    EXPECT_EQ(quit.view.news,
              (std::vector<News>{{GuardNews::Stopped,
                                  "stopped because the game was not found for the selected "
                                  "version (JK v1.00): 2 of 4 values were put back."}}));
}

// Thousands of values: the windows are kept alive as in a restore, and the
// level is checked after every 256 values, so that a level started meanwhile
// gets no more of the old one's.
TEST(LevelGuard, ALongPutBackRunsAsProgressAndStopsWhenTheLevelChangesMeanwhile) {
    GuardRig t(200, 200);
    for (std::size_t i = 0; i < 200; ++i) {
        t.Flip(i, 4);
        t.Flip(i, 16);
        t.Flip(i, 52);
    }
    t.guard.Look();
    EXPECT_EQ(t.platform.CountCalls(Kind::Write), 600u);
    EXPECT_EQ(t.progress.begun, 1);
    EXPECT_EQ(t.progress.ended, 1);
    EXPECT_EQ(t.progress.advanced, 600);
    // 25, 2 before the writes, 600 writes, 2 after 256 and after 512.
    EXPECT_EQ(t.platform.CountCalls(Kind::FindWindow), 25u + 2u + 600u + 4u);
    EXPECT_EQ(t.view.news,
              (std::vector<News>{{GuardNews::PutBack, "put back 600 values of <oasis.jkl>"}}));

    GuardRig changed(200, 200);
    for (std::size_t i = 0; i < 200; ++i) {
        changed.Flip(i, 8);
        changed.Flip(i, 24);
    }
    changed.platform.RunAfter(Kind::Write, 100, [&] { changed.level->SetSectorCount(100); });
    changed.guard.Look();
    EXPECT_EQ(changed.platform.CountCalls(Kind::Write), 256u);
    EXPECT_EQ(changed.view.news,
              (std::vector<News>{{GuardNews::Stopped,
                                  "stopped because the running level changed while values were "
                                  "put back: 256 of 400 values were written."}}));
    EXPECT_EQ(changed.progress.begun, 1);
    EXPECT_EQ(changed.progress.ended, 1);
}

// A look is one operation: another copy of the game raised above the first
// in the middle of it gets nothing, and the guard stops.
TEST(LevelGuard, AnotherCopyOfTheGameRaisedDuringALookGetsNothing) {
    GuardRig t(10);
    t.Flip(2, 4);
    t.Flip(7, 24);
    std::uint32_t other = 0;
    // Before the block: the look started on the first copy.
    t.platform.RunAfter(Kind::Read, 24, [&] {
        other = t.platform.StartProcess("Jedi Knight");
        FakeLevel copy(t.platform.Process(other), t.game.ActiveProfile(), 10, "oasis.jkl", 64);
        copy.FillSectors(64, 0x77);
        t.platform.RaiseWindow(other);
    });
    t.guard.Look();
    ASSERT_NE(other, 0u);
    EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
    EXPECT_EQ(t.view.news, (std::vector<News>{{GuardNews::Stopped,
                                               "stopped because the game's window or process "
                                               "changed."}}));
    EXPECT_FALSE(t.guard.IsOn());
}

// Between two looks another copy of the game, running the same level, is
// raised above the first, or the game's window is made anew: the next look
// writes nothing there and stops. Turned on again, the guard starts over
// with whatever game is in front then.
TEST(LevelGuard, ItsLooksStayWithTheGameThatItsFirstLookFound) {
    for (const bool raised : {true, false}) {
        SCOPED_TRACE(raised ? "another copy raised" : "the window made anew");
        GuardRig t(10);
        t.guard.Look();
        t.guard.Look();
        ASSERT_TRUE(t.guard.IsOn());
        std::uint32_t other = t.pid;
        if (raised) {
            other = t.platform.StartProcess("Jedi Knight");
            FakeLevel copy(t.platform.Process(other), t.game.ActiveProfile(), 10, "oasis.jkl",
                           64);
            copy.FillSectors(64, 0x77);
            t.platform.RaiseWindow(other);
        } else {
            t.platform.RemakeWindow(t.pid);
        }
        t.Flip(3, 8);
        const std::vector<std::uint8_t> records =
            t.platform.Process(other).Peek(FakeLevel::Sector(0), 10 * 152);
        t.platform.ClearCalls();
        t.guard.Look();
        EXPECT_EQ(t.platform.CountCalls(Kind::Write), 0u);
        EXPECT_EQ(t.platform.CountCalls(Kind::OpenProcess), 0u);
        EXPECT_EQ(t.platform.Process(other).Peek(FakeLevel::Sector(0), 10 * 152), records);
        EXPECT_EQ(t.view.news, (std::vector<News>{{GuardNews::Stopped,
                                                   "stopped because the game's window or "
                                                   "process changed."}}));
        EXPECT_FALSE(t.guard.IsOn());

        t.guard.TurnOn();
        t.clock.now += 2s;
        t.guard.Look();
        EXPECT_TRUE(t.guard.IsOn());
        EXPECT_EQ(t.view.news.back().kind, GuardNews::PutBack);
        EXPECT_NE(t.platform.Process(other).Peek(FakeLevel::Sector(0), 10 * 152), records);
    }
}

TEST(LevelGuard, TurnsOnOnlyWithASnapshotAndSaysSoBothWays) {
    FakePlatform platform;
    GameAccess game{platform};
    FakeView view;
    HeldSnapshot held;
    NoProgress progress;
    FakeClock clock;
    LevelGuard guard{game, view, held, progress, clock};
    guard.TurnOn();
    EXPECT_FALSE(guard.IsOn());
    EXPECT_EQ(view.messages,
              (std::vector<FakeView::Message>{{"No Snapshot Loaded or Taken!", "ERROR"}}));
    EXPECT_TRUE(view.news.empty());
    guard.Look();
    EXPECT_TRUE(platform.Calls().empty());

    GuardRig t(3);
    t.guard.TurnOff();
    EXPECT_FALSE(t.guard.IsOn());
    t.guard.Look();
    EXPECT_TRUE(t.platform.Calls().empty());
    t.guard.TurnOn();
    EXPECT_TRUE(t.guard.IsOn());
    EXPECT_EQ(t.view.news, (std::vector<News>{{GuardNews::Off, "off"},
                                              {GuardNews::On, "on for <oasis.jkl>"}}));
    EXPECT_TRUE(t.platform.Calls().empty());
}

// A snapshot taken or loaded while the guard is on is the one it keeps; a
// level of no sectors has no table to read.
TEST(LevelGuard, KeepsWhateverSnapshotIsHeldAtEachLook) {
    GuardRig t(6);
    t.level->SetSectorCount(0);
    t.level->SetName("empty.jkl");
    TakeSnapshot(t.game, t.view, t.held, t.progress);
    t.platform.ClearCalls();
    t.guard.Look();
    EXPECT_EQ(t.platform.CountCalls(Kind::Read), 24u);
    EXPECT_TRUE(t.view.news.empty());
    EXPECT_TRUE(t.guard.IsOn());
}

}  // namespace
}  // namespace quellmark
