// The game's memory descriptor kept from one transfer to the next, against
// gamesim.exe under Wine: the operations run as Quellmark runs them (the
// Operations facade over GameAccess over LinuxPlatform, its window mirror and
// kept descriptor on), and in the middle of a restore, at a chosen write, the
// game is killed, a second copy raised above it, or its caption changed.
// What each must do comes from the issue: the next transfer fails or stops
// the restore with its error, and nothing reaches any other process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e_session.h"
#include "game/game_access.h"
#include "game_layout.h"
#include "game_sim_process.h"
#include "level_fields.h"
#include "ops/operations.h"
#include "platform/linux/linux_platform.h"
#include "probe_holder.h"
#include "recording_platform.h"
#include "test_display.h"

namespace quellmark::linuxtest {
namespace {

class RecordingView final : public MainWindowView {
public:
    void SetNameBox(int slot, std::u16string_view text) override {
        names.at(static_cast<std::size_t>(slot - 1)) = std::u16string(CaptionText(text));
    }
    void SetStatusLabel(StatusLabel label, std::string_view text) override {
        (label == StatusLabel::Label14 ? label14 : label15) = std::string(CaptionText(text));
    }
    void ShowMessage(std::string_view prompt, std::string_view title) override {
        messages.push_back(std::string(title) + ": " + std::string(prompt));
    }
    void CloseDialog() override {}
    void ShowGuardNews(GuardNews, std::string_view text) override {
        news.push_back(std::string(kGuardTitle) + ": " + std::string(text));
    }
    std::string MessageText(std::string_view gameText) const override {
        return std::string(gameText);
    }

    std::string LastMessage() const { return messages.empty() ? "" : messages.back(); }
    std::string LastNews() const { return news.empty() ? "" : news.back(); }

    std::array<std::u16string, 8> names;
    std::string label14 = "None", label15 = "None";
    std::vector<std::string> messages;
    std::vector<std::string> news;
};

class NoFiles final : public SnapshotFiles {
public:
    FileReadResult ReadWholeFile(std::string_view, std::size_t) override {
        return {false, {}, "no files here"};
    }
    FileWriteResult WriteWholeFile(std::string_view, std::span<const std::uint8_t>) override {
        return {false, "no files here"};
    }
};

// The recording LinuxPlatform, with the writes that reached counted too, and
// something done once, at the end of the transfer cycle whose write was the
// `writes`-th to reach the game.
class InterruptedPlatform final : public RecordingPlatform {
public:
    using RecordingPlatform::RecordingPlatform;

    void InterruptAfter(std::uint64_t writes, std::function<void()> interruption) {
        interruptAfter_ = writes;
        interruption_ = std::move(interruption);
    }

    bool WriteMemory(ProcessHandle p, std::uint32_t a, const void* b, std::size_t s) override {
        const bool moved = RecordingPlatform::WriteMemory(p, a, b, s);
        reachedWrites += moved;
        return moved;
    }
    void CloseProcess(ProcessHandle p) override {
        RecordingPlatform::CloseProcess(p);
        if (interruption_ && reachedWrites == interruptAfter_) {
            std::exchange(interruption_, {})();
            interrupted = true;
        }
    }

    std::uint64_t reachedWrites = 0;
    bool interrupted = false;

private:
    std::uint64_t interruptAfter_ = 0;
    std::function<void()> interruption_;
};

// Every restored byte of every sector turned over: a level a cheater has
// been at, which a restore puts back.
void Tamper(const GameSimProcess& sim) {
    Bytes records = SectorRecords(sim);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (Restored(i % gamesim::kSectorRecordSize)) {
            records[i] = static_cast<std::uint8_t>(~records[i]);
        }
    }
    sim.Memory().Write(sim.SectorAddress(0), records);
}

// The records after the first `values` of a restore of `clean` over
// `tampered` went in: six values a sector, in their order.
Bytes AfterValues(const Bytes& clean, const Bytes& tampered, std::uint64_t values) {
    static constexpr std::uint32_t kFields[6][2] = {{4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4},
                                                     {52, 1}};
    Bytes expected = tampered;
    for (std::uint64_t v = 0; v < values; ++v) {
        const std::size_t record = static_cast<std::size_t>(v / 6) * gamesim::kSectorRecordSize;
        const auto& [offset, width] = kFields[v % 6];
        for (std::uint32_t b = 0; b < width; ++b) {
            expected[record + offset + b] = clean[record + offset + b];
        }
    }
    return expected;
}

std::string Written(std::uint64_t written, std::int32_t sectors) {
    return std::to_string(written) + " of " + std::to_string(6 * sectors) + " values";
}

class KeptMemoryE2e : public ::testing::Test {
protected:
    static constexpr std::int32_t kSectors = 1500;
    // The writes before the interruption: mid-sector, past the first checks
    // of the running level.
    static constexpr std::uint64_t kInterruptAfter = 6 * 700 + 3;

    KeptMemoryE2e() : operations(game, view, files) {}

    TestDisplay display;
    LinuxPlatform platform;
    InterruptedPlatform interrupted{platform};
    GameAccess game{interrupted};
    RecordingView view;
    NoFiles files;
    Operations operations;
};

TEST_F(KeptMemoryE2e, OneOpenServesAWholeRestoreAndTheTransfersAreAsBefore) {
    const GameSimProcess sim = GameSimProcess::Start(display, {.sectors = kSectors});
    ASSERT_TRUE(platform.UsesWindowMirror() && platform.KeepsGameMemory());
    operations.TakeSnapshot();
    const Bytes clean = SectorRecords(sim);
    Tamper(sim);
    const Bytes tampered = SectorRecords(sim);
    const TransferCounts before = game.Counts();
    operations.RestoreLevel();
    EXPECT_EQ(view.LastMessage(), "SUCCESS: Level Has Been Restored!");
    EXPECT_EQ(SectorRecords(sim), AfterRestore(clean, tampered));
    // 6n + 25 + 2c, every one of which reached the game (c = 6 checks for
    // 1500 sectors: after every 256 and at the end).
    const TransferCounts made = game.Counts() - before;
    EXPECT_EQ(made.reached, 6u * kSectors + 25 + 2 * 6);
    EXPECT_EQ(made.Unreached(), 0u);
    EXPECT_EQ(platform.MemoryOpens(), 1u) << "one open for the snapshot and the restore";
    EXPECT_EQ(interrupted.opened, std::set<std::uint32_t>{sim.Id()});
}

TEST_F(KeptMemoryE2e, AGameKilledMidRestoreFailsTheNextTransferAndNothingElseIsReached) {
    std::optional<GameSimProcess> sim = GameSimProcess::Start(display, {.sectors = kSectors});
    const std::uint32_t gameId = sim->Id();
    operations.TakeSnapshot();
    const Bytes clean = SectorRecords(*sim);
    Tamper(*sim);
    // As root, a process of the test's takes the game's number the moment it
    // is free, holding a word at the address of the next write: a descriptor
    // that followed the number, or an open by number, would write there.
    const std::uint32_t next = sim->SectorAddress(kInterruptAfter / 6) + 20;
    constexpr std::uint32_t kValue = 0x00C0FFEE;
    std::optional<Holder> newer;
    std::vector<std::uint8_t> held;
    interrupted.InterruptAfter(kInterruptAfter, [&] {
        sim->Kill();
        if (geteuid() != 0) return;
        newer = StartAsNumber(
            gameId,
            {SessionOptions::Get().probe, "keep", std::to_string(next), std::to_string(kValue)},
            "probe-keep-reused.txt");
        if (newer) held = ProcessBytes(gameId).Read(next & ~0xFFFu, 4096);
    });
    operations.RestoreLevel();
    ASSERT_TRUE(interrupted.interrupted);
    EXPECT_EQ(interrupted.reachedWrites, kInterruptAfter) << "a write reached after the kill";
    EXPECT_EQ(view.LastMessage(), "ERROR: The level restore is incomplete: only " +
                                      Written(kInterruptAfter, kSectors) + " reached the game.");
    if (newer) {
        EXPECT_EQ(ProcessBytes(gameId).Read(next & ~0xFFFu, 4096), held)
            << "written into the process that took the game's number";
        EXPECT_EQ(ProcessBytes(gameId).ReadWord(next), kValue);
        newer->process.CloseInput();
        newer->process.Wait(Milliseconds(10000));
    } else {
        std::printf("%s\n", geteuid() == 0 ? "another program took the game's number first"
                                           : "not root: the game's number is not taken again");
    }
    EXPECT_EQ(interrupted.opened, std::set<std::uint32_t>{gameId});

    // The game started anew is reached at the next operation.
    sim.reset();
    const GameSimProcess again = GameSimProcess::Start(display, {.sectors = kSectors});
    Tamper(again);
    const Bytes tamperedAgain = SectorRecords(again);
    operations.RestoreLevel();
    EXPECT_EQ(view.LastMessage(), "SUCCESS: Level Has Been Restored!");
    EXPECT_EQ(SectorRecords(again), AfterRestore(clean, tamperedAgain));
}

TEST_F(KeptMemoryE2e, TheGameStartedAnewBetweenTwoOperationsIsReached) {
    std::optional<GameSimProcess> first =
        GameSimProcess::Start(display, {.level = "sky_temple.jkl", .sectors = 200, .seed = 3});
    operations.TakeSnapshot();
    EXPECT_EQ(view.label14, "sky_temple.jkl");
    const Bytes clean = SectorRecords(*first);
    first->Quit(display);
    first.reset();
    // Another run of the game, the same level with other values in it.
    const GameSimProcess second =
        GameSimProcess::Start(display, {.level = "sky_temple.jkl", .sectors = 200, .seed = 4});
    const Bytes running = SectorRecords(second);
    ASSERT_NE(RestoredBytes(running), RestoredBytes(clean));
    operations.RestoreLevel();
    EXPECT_EQ(view.LastMessage(), "SUCCESS: Level Has Been Restored!");
    EXPECT_EQ(SectorRecords(second), AfterRestore(clean, running));
    EXPECT_EQ(platform.MemoryOpens(), 2u) << "once for each game";
}

TEST_F(KeptMemoryE2e, AnotherGameRaisedAboveMidRestoreStopsItAndGetsNothing) {
    const GameSimProcess game1 = GameSimProcess::Start(display, {.sectors = kSectors, .seed = 5});
    const GameSimProcess game2 = GameSimProcess::Start(display, {.sectors = kSectors, .seed = 6});
    display.Raise(game1.Window());
    operations.TakeSnapshot();
    const Bytes clean = SectorRecords(game1);
    Tamper(game1);
    const Bytes tampered = SectorRecords(game1);
    const Bytes other = game2.Memory().Read(game2.LevelRecordAddress(), gamesim::kLevelRecordSize);
    const Bytes otherRecords = SectorRecords(game2);
    interrupted.InterruptAfter(kInterruptAfter, [&] { display.Raise(game2.Window()); });
    operations.RestoreLevel();
    ASSERT_TRUE(interrupted.interrupted);
    EXPECT_EQ(interrupted.reachedWrites, kInterruptAfter);
    EXPECT_EQ(view.LastMessage(),
              "ERROR: The game's window or process changed while the level was being restored: " +
                  Written(kInterruptAfter, kSectors) + " were written; restore again.");
    EXPECT_EQ(SectorRecords(game1), AfterValues(clean, tampered, kInterruptAfter));
    EXPECT_EQ(SectorRecords(game2), otherRecords);
    EXPECT_EQ(game2.Memory().Read(game2.LevelRecordAddress(), gamesim::kLevelRecordSize), other);
    EXPECT_FALSE(interrupted.opened.contains(game2.Id()));
}

TEST_F(KeptMemoryE2e, TheGamesCaptionChangedAwayMidRestoreStopsItsTransfersAtOnce) {
    const GameSimProcess sim = GameSimProcess::Start(display, {.sectors = kSectors});
    operations.TakeSnapshot();
    const Bytes clean = SectorRecords(sim);
    Tamper(sim);
    const Bytes tampered = SectorRecords(sim);
    interrupted.InterruptAfter(kInterruptAfter,
                               [&] { display.SetCaption(sim.Window(), "Jedi Knight (paused)"); });
    operations.RestoreLevel();
    ASSERT_TRUE(interrupted.interrupted);
    EXPECT_EQ(interrupted.reachedWrites, kInterruptAfter);
    EXPECT_EQ(view.LastMessage(), "ERROR: The level restore is incomplete: only " +
                                      Written(kInterruptAfter, kSectors) + " reached the game.");
    EXPECT_EQ(SectorRecords(sim), AfterValues(clean, tampered, kInterruptAfter));
    // Its caption back, it is the game again at the next operation.
    display.SetCaption(sim.Window(), "Jedi Knight");
    operations.RestoreLevel();
    EXPECT_EQ(view.LastMessage(), "SUCCESS: Level Has Been Restored!");
    EXPECT_EQ(SectorRecords(sim), AfterRestore(clean, tampered));
    EXPECT_EQ(platform.MemoryOpens(), 2u);
}

// The guard over the kept descriptor: its looks put back what a cheater
// changed, and then, between two looks, the game's window or process
// changes. The next look stops the guard with its line and writes nothing,
// neither into the game it guarded nor into the one that took its place.
TEST_F(KeptMemoryE2e, TheGuardStopsWhenTheGamesWindowOrProcessChangesBetweenLooks) {
    enum class Change { AnotherRaised, CaptionAway, Killed };
    struct Case {
        const char* what;
        Change change;
        const char* line;  // "" for any reason the guard gives
    };
    const Case cases[] = {
        {"another copy on the same level raised above", Change::AnotherRaised,
         "Guard: stopped because the game's window or process changed."},
        {"the caption changed away", Change::CaptionAway,
         "Guard: stopped because the game was not found for the selected version (JK "
         "v1.00)."},
        {"the game killed", Change::Killed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<GameSimProcess> sim = GameSimProcess::Start(display, {.seed = 5});
        operations.TakeSnapshot();
        const Bytes clean = SectorRecords(*sim);
        operations.TurnGuardOn();
        ASSERT_TRUE(operations.GuardOn()) << view.LastMessage();
        Tamper(*sim);
        operations.GuardLook();
        EXPECT_EQ(RestoredBytes(SectorRecords(*sim)), RestoredBytes(clean));
        const std::uint64_t opens = platform.MemoryOpens();
        operations.GuardLook();
        operations.GuardLook();
        EXPECT_EQ(platform.MemoryOpens(), opens) << "the looks kept the descriptor";
        ASSERT_TRUE(operations.GuardOn()) << view.LastNews();

        std::optional<GameSimProcess> other;
        Bytes otherRecords;
        switch (c.change) {
            case Change::AnotherRaised:
                other.emplace(GameSimProcess::Start(display, {.seed = 6}));
                display.Raise(other->Window());
                otherRecords = SectorRecords(*other);
                ASSERT_NE(RestoredBytes(otherRecords), RestoredBytes(clean));
                // Once the platform's search sees it, as after the raise a
                // look a moment later would.
                ASSERT_TRUE(WaitUntil(
                    [&] { return platform.FindGameWindow("Jedi Knight") == other->Window(); },
                    Milliseconds(5000)));
                Tamper(*sim);
                break;
            case Change::CaptionAway:
                display.SetCaption(sim->Window(), "Jedi Knight (paused)");
                ASSERT_TRUE(WaitUntil([&] { return platform.FindGameWindow("Jedi Knight") == 0; },
                                      Milliseconds(5000)));
                Tamper(*sim);
                break;
            case Change::Killed: sim->Kill(); break;
        }
        const Bytes guarded = c.change == Change::Killed ? Bytes() : SectorRecords(*sim);
        const std::uint64_t writes = interrupted.reachedWrites;
        operations.GuardLook();
        EXPECT_FALSE(operations.GuardOn());
        if (*c.line != '\0') {
            EXPECT_EQ(view.LastNews(), c.line);
        } else {
            EXPECT_EQ(view.LastNews().rfind("Guard: stopped because ", 0), 0u) << view.LastNews();
        }
        EXPECT_EQ(interrupted.reachedWrites, writes) << "a look wrote after the change";
        if (c.change != Change::Killed) {
            EXPECT_EQ(SectorRecords(*sim), guarded);
        }
        if (other) {
            EXPECT_EQ(SectorRecords(*other), otherRecords);
            EXPECT_FALSE(interrupted.opened.contains(other->Id()));
        }
    }
}

TEST_F(KeptMemoryE2e, AVersionChosenTakesEffectAtTheNextTransfer) {
    // The simulator plays JK 1.01; its names lie at 1.01's name table.
    const GameSimProcess sim = GameSimProcess::Start(
        display, {.version = GameVersion::JkV101, .players = {"2=Vela", "3=Korr"}});
    const std::uint32_t jk101Level = kJkV101Profile.levelPointerAddress;
    const std::uint32_t jk100Level = kJkV100Profile.levelPointerAddress;
    auto word = [&](std::uint32_t address) {
        return static_cast<std::int32_t>(sim.Memory().ReadWord(address));
    };
    ASSERT_NE(word(jk101Level), word(jk100Level));
    // The same caption: one game, one descriptor, the addresses of the
    // version chosen at each transfer.
    operations.SelectGameVersion(GameVersion::JkV100);
    EXPECT_EQ(game.ReadGameLong(game.ActiveProfile().levelPointerAddress), word(jk100Level));
    operations.SelectGameVersion(GameVersion::JkV101);
    EXPECT_EQ(game.ReadGameLong(game.ActiveProfile().levelPointerAddress), word(jk101Level));
    operations.GetPlayerNames();
    EXPECT_EQ(view.names[1], u"Vela");
    EXPECT_EQ(view.names[2], u"Korr");
    EXPECT_EQ(platform.MemoryOpens(), 1u);
    // MOTS has another caption: no game, nothing read; back to Jedi Knight,
    // the game is opened again.
    operations.SelectGameVersion(GameVersion::Mots);
    operations.GetPlayerNames();
    EXPECT_EQ(view.names[1], u"");
    EXPECT_EQ(game.ReadGameLong(jk101Level), 0);
    operations.SelectGameVersion(GameVersion::JkV101);
    EXPECT_EQ(game.ReadGameLong(jk101Level), word(jk101Level));
    EXPECT_EQ(platform.MemoryOpens(), 2u);
}

}  // namespace
}  // namespace quellmark::linuxtest
