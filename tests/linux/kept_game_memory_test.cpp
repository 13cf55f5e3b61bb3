// The kept descriptor serves a cycle only while the search finds the window
// and process it was opened for, under the same serial of the mirror, and is
// closed the moment it does not. The descriptors are real ones (of /dev/null),
// the windows and serials mere values: the cache never asks the server.
#include "platform/linux/kept_game_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quellmark {
namespace {

constexpr XWindowId kGameWindow = 0x400010;
constexpr XWindowId kOtherWindow = 0x600020;
constexpr std::uint32_t kGamePid = 4100;
constexpr std::uint32_t kOtherPid = 4104;
// Must not be 0, which the tests use for a search without a mirror; kSerial + 1 serves as a
// changed window.
constexpr std::uint64_t kSerial = 7;
constexpr char kCaption[] = "Jedi Knight";

// F_GETFD fails on a closed descriptor. The system reuses the lowest free number, so a closed one
// can look open again after the next open.
bool IsOpen(int descriptor) { return descriptor >= 0 && fcntl(descriptor, F_GETFD) != -1; }

FoundWindow Game(std::uint64_t serial = kSerial) { return {kGameWindow, kGamePid, 1, serial}; }

class KeptGameMemoryTest : public ::testing::Test {
protected:
    // One transfer cycle as LinuxPlatform runs it; the descriptor it used.
    int Cycle(const std::string& caption, const FoundWindow& found, bool moved = true) {
        // The order matters: a search alone hands out nothing until the process id of the found
        // window has been noted.
        kept.NoteSearch(caption, found);
        kept.NoteProcessId(found.window, found.processId);
        int memory = kept.KeptFor(found.processId);
        if (memory < 0) {
            UniqueFd opened(open("/dev/null", O_RDWR | O_CLOEXEC));
            ++opens;
            memory = opened.Get();
            // A refused descriptor still belongs to `opened`, which would close it at the end of
            // this block while the cycle still needs it. Release hands it to the closing step
            // below.
            if (!kept.Keep(opened, found.processId)) opened.Release();
        }
        kept.NoteTransfer(memory, moved);
        // False means that the cache does not hold this descriptor, so the cycle closes it. The
        // `closing` object lives only for this statement, so the number returned is already closed
        // and IsOpen can tell.
        if (!kept.TakeBack(memory)) UniqueFd closing(memory);
        return memory;
    }
    int GameCycle() { return Cycle(kCaption, Game()); }

    KeptGameMemory kept;
    int opens = 0;
};

TEST_F(KeptGameMemoryTest, ServesEveryCycleThatFindsTheSameWindowProcessAndSerial) {
    const int first = GameCycle();
    EXPECT_TRUE(IsOpen(first));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GameCycle(), first);
    // The count is the real proof, since a descriptor closed and opened again could come back with
    // the same number.
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(IsOpen(first));
    EXPECT_EQ(kept.KeptWindow(), kGameWindow);
}

TEST_F(KeptGameMemoryTest, IsClosedAsSoonAsTheSearchTheMirrorOrATransferSaysItNoLongerServes) {
    // `change` gets the cache after one good cycle, along with the descriptor that this cycle left
    // in it.
    struct Case {
        const char* what;
        std::function<void(KeptGameMemory&, int)> change;
    };
    const Case cases[] = {
        {"the game's window is gone",
         [](KeptGameMemory& k, int) { k.NoteSearch(kCaption, FoundWindow{}); }},
        {"another window comes first",
         [](KeptGameMemory& k, int) {
             k.NoteSearch(kCaption, {kOtherWindow, kGamePid, 1, kSerial + 1});
         }},
        {"another profile's caption is asked for",
         [](KeptGameMemory& k, int) { k.NoteSearch("Mysteries of the Sith", Game()); }},
        {"the window's caption or owner changed, or it was made anew with its id",
         [](KeptGameMemory& k, int) { k.NoteSearch(kCaption, Game(kSerial + 1)); }},
        {"a search that keeps no account of the window (the mirror off)",
         [](KeptGameMemory& k, int) { k.NoteSearch(kCaption, Game(0)); }},
        {"the window names another process",
         [](KeptGameMemory& k, int) {
             // The search repeats the same window and serial, so the process id is the only thing
             // that differs.
             k.NoteSearch(kCaption, Game());
             k.NoteProcessId(kGameWindow, kOtherPid);
         }},
        {"the window went between the search and the process id",
         [](KeptGameMemory& k, int) {
             k.NoteSearch(kCaption, Game());
             k.NoteProcessId(kGameWindow, 0);
         }},
        {"a transfer through it failed",
         [](KeptGameMemory& k, int memory) {
             // This case plays a cycle by hand, because a failed transfer must not close the
             // descriptor at once: it stays open through NoteTransfer and is closed by the time
             // TakeBack has returned true. The ASSERT leaves only this lambda, not the test.
             k.NoteSearch(kCaption, Game());
             k.NoteProcessId(kGameWindow, kGamePid);
             ASSERT_EQ(k.KeptFor(kGamePid), memory);
             k.NoteTransfer(memory, false);
             EXPECT_TRUE(IsOpen(memory)) << "closed before its cycle was done with it";
             EXPECT_TRUE(k.TakeBack(memory));
         }},
        {"between cycles, the mirror saw the window go",
         [](KeptGameMemory& k, int) { k.NoteStanding(0); }},
        {"between cycles, the mirror saw the window change",
         [](KeptGameMemory& k, int) { k.NoteStanding(kSerial + 1); }},
        {"it was switched off", [](KeptGameMemory& k, int) { k.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh cache and count keep the cases independent.
        kept = KeptGameMemory();
        opens = 0;
        const int first = GameCycle();
        ASSERT_TRUE(IsOpen(first));

        c.change(kept, first);

        // Checked before the next cycle, whose open could reuse the number and hide a missed
        // close.
        EXPECT_FALSE(IsOpen(first));
        EXPECT_EQ(kept.KeptWindow(), 0u);
        // The next cycle of the game opens a descriptor of its own.
        GameCycle();
        // One open from the first cycle and one from the cycle after the change. This holds for
        // the switched-off case too, where the second descriptor is simply not kept.
        EXPECT_EQ(opens, 2);
    }
}

TEST_F(KeptGameMemoryTest, TheMirrorStandingByTheWindowKeepsIt) {
    const int first = GameCycle();
    // The same serial leaves the descriptor alone, unlike the 0 and kSerial + 1 of the cases
    // above.
    kept.NoteStanding(kSerial);
    EXPECT_TRUE(IsOpen(first));
    EXPECT_EQ(GameCycle(), first);
    EXPECT_EQ(opens, 1);
}

TEST_F(KeptGameMemoryTest, SwitchedOffOrUnmirroredEveryCycleOpensAndClosesItsOwn) {
    kept.SetEnabled(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsOpen(GameCycle()));
    EXPECT_EQ(opens, 3);
    kept.SetEnabled(true);
    // Switching on again is not enough: with serial 0 each cycle still opens its own, taking the
    // count from 3 to 6.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsOpen(Cycle(kCaption, Game(0))));
    EXPECT_EQ(opens, 6);
    const int memory = GameCycle();
    EXPECT_EQ(GameCycle(), memory);
    // The seventh open is kept, and the eighth cycle runs on it.
    EXPECT_EQ(opens, 7);
}

TEST_F(KeptGameMemoryTest, KeepsOnlyADescriptorOpenedForTheProcessThatTheSearchFound) {
    kept.NoteSearch(kCaption, Game());
    kept.NoteProcessId(kGameWindow, kGamePid);
    // Another window's process changes nothing.
    kept.NoteProcessId(kOtherWindow, kOtherPid);
    UniqueFd other(open("/dev/null", O_RDWR | O_CLOEXEC));
    // Keep compares the process with the one noted for the found window, kGamePid, and so refuses
    // this one.
    EXPECT_FALSE(kept.Keep(other, kOtherPid));
    EXPECT_TRUE(other) << "a descriptor not kept stays with its opener";
    EXPECT_EQ(kept.KeptFor(kOtherPid), -1);
    EXPECT_FALSE(kept.TakeBack(other.Get()));

    // Before the process is asked, nothing is handed out.
    const int first = GameCycle();
    // A new search withdraws the process id noted before, even for the same window. The descriptor
    // stays open but is withheld until the id is confirmed, and then the same one is handed out.
    kept.NoteSearch(kCaption, Game());
    EXPECT_EQ(kept.KeptFor(kGamePid), -1);
    kept.NoteProcessId(kGameWindow, kGamePid);
    EXPECT_EQ(kept.KeptFor(kGamePid), first);
    EXPECT_EQ(kept.KeptFor(kOtherPid), -1);
}

}  // namespace
}  // namespace quellmark
