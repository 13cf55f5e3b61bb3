// A long operation's progress in the window: nothing for the first half
// second, then the percentage on the button that started it, a few times a
// second, and the button's own caption again before the outcome shows. The
// clock is the test's: each sector of the fake game takes the time the test
// gives it.
#include "ui/displayed_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_renderer.h"
#include "fake_snapshot_files.h"
#include "ops/operations.h"
#include "ui/form_session.h"
#include "ui/forms.h"
#include "ui/ui_controller.h"

namespace quellmark {
namespace {

using Clock = DisplayedProgress::Clock;
using std::chrono::milliseconds;

// The renderer's own progress: every call written down, and the time moved
// on by `step` at each sector.
class SteppingProgress final : public OperationProgress {
public:
    void Begin() override { calls.push_back("begin"); }
    void Advance(std::size_t done, std::size_t total) override {
        calls.push_back(std::to_string(done) + "/" + std::to_string(total));
        now += step;
        if (onSector) onSector();
    }
    void End() override { calls.push_back("end"); }

    Clock::time_point now{};
    milliseconds step{1};
    std::function<void()> onSector;
    std::vector<std::string> calls;
};

class RecordingDisplay final : public ProgressDisplay {
public:
    void ShowProgress(int percent) override { shown.push_back(std::to_string(percent) + "%"); }
    void HideProgress() override { shown.push_back("hidden"); }
    std::vector<std::string> shown;
};

TEST(DisplayedProgress, ShowsFromHalfASecondOnAFewTimesASecondAndHidesAtTheEnd) {
    struct Case {
        const char* what;
        std::size_t sectors;
        milliseconds step;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"under half a second", 40, milliseconds(12), {}},
        // 100 ms a sector, the n-th done at (n - 1) * 100 ms: shown at 500 ms
        // (6 of 12 done), then at most every 250 ms.
        {"a second and a bit", 12, milliseconds(100), {"50%", "75%", "100%", "hidden"}},
        // Past half a second only at the last sector: that is all there is.
        {"the end comes first", 6, milliseconds(100), {"100%", "hidden"}},
        // A sector a millisecond over 2 s: every 250 ms, rounded down.
        {"two seconds", 2000, milliseconds(1),
         {"25%", "37%", "50%", "62%", "75%", "87%", "hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppingProgress renderer;
        renderer.step = c.step;
        RecordingDisplay display;
        DisplayedProgress progress(renderer, display, [&] { return renderer.now; });
        {
            ProgressSpan span(progress);
            for (std::size_t i = 0; i < c.sectors; ++i) span.Advance(i + 1, c.sectors);
        }
        EXPECT_EQ(display.shown, c.shown);
        // The renderer's progress gets every call, as without the display.
        ASSERT_EQ(renderer.calls.size(), c.sectors + 2);
        EXPECT_EQ(renderer.calls.front(), "begin");
        EXPECT_EQ(renderer.calls[1], "1/" + std::to_string(c.sectors));
        EXPECT_EQ(renderer.calls.back(), "end");
    }
}

TEST(DisplayedProgress, APercentageIsShownOnceAndAnInnerSpanJoinsTheOuter) {
    SteppingProgress renderer;
    RecordingDisplay display;
    DisplayedProgress progress(renderer, display, [&] { return renderer.now; });
    progress.Begin();
    renderer.now += milliseconds(600);
    progress.Advance(1, 1000);
    renderer.now += milliseconds(300);
    progress.Advance(2, 1000);  // still 0%
    EXPECT_EQ(display.shown, (std::vector<std::string>{"0%"}));
    progress.Begin();
    progress.Advance(500, 1000);
    progress.End();
    EXPECT_EQ(display.shown, (std::vector<std::string>{"0%", "50%"}));
    renderer.now += milliseconds(300);
    progress.Advance(501, 1000);  // still 50%
    progress.End();
    EXPECT_EQ(display.shown, (std::vector<std::string>{"0%", "50%", "hidden"}));
}

// The windows over a fake game of 1000 sectors, whose sectors take 2 ms each
// when the test says so: a restore then lasts two seconds.
class ProgressOnAButtonTest : public ::testing::Test {
protected:
    ProgressOnAButtonTest() {
        EXPECT_TRUE(session.Start(controller));
        pid = platform.StartProcess(std::string(operations.ActiveProfile().windowTitle));
        level.emplace(platform.Process(pid), operations.ActiveProfile(), 1000, "oasis.jkl",
                      1000);
        painting.onSector = [&] { seen.push_back(Main().Text(pressed)); };
    }

    testing::FakeForm& Main() { return renderer.Form(FormId::Form1); }
    // What the main window's buttons read.
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (const ControlRow& row : Main().Table().controls) {
            if (row.kind == ControlKind::Button) {
                captions.push_back(std::string(row.name) + "=" + Main().Text(row.name));
            }
        }
        return captions;
    }

    testing::FakePlatform platform;
    GameAccess game{platform};
    testing::FakeSnapshotFiles files;
    SteppingProgress painting;
    testing::FakeRenderer renderer;
    testing::FakeListing listing;
    FormSession session{renderer, listing, "C:\\games"};
    DisplayedProgress progress{painting, session, [this] { return painting.now; }};
    Operations operations{game, session, files, progress};
    UiController controller{operations, session};
    std::uint32_t pid = 0;
    std::optional<testing::FakeLevel> level;
    std::string pressed;
    std::vector<std::string> seen;  // the pressed button's caption at each sector
};

TEST_F(ProgressOnAButtonTest, TheClickedButtonCountsUpAndReadsAsBeforeWhenTheOutcomeShows) {
    enum class By { Click, Enter, MenuEntry, InGameKey };
    struct Case {
        const char* what;
        const char* button;
        const char* caption;
        By by;
        const char* entry;  // the In Game menu's entry and its key
        int functionKey;
        const char* prompt;  // of the outcome, "" for none
    };
    // From the menu or inside the game, the button that does the same shows
    // it, as the player finds the window on coming back.
    const Case cases[] = {
        {"Take a Snapshot, clicked", "Command9", "Take a Snapshot", By::Click, "", 0, ""},
        {"Restore Level, clicked", "Command10", "Restore Level", By::Click, "", 0,
         "Level Has Been Restored!"},
        {"Restore Level, by Enter", "Command10", "Restore Level", By::Enter, "", 0,
         "Level Has Been Restored!"},
        {"Restore Level, from the In Game menu", "Command10", "Restore Level", By::MenuEntry,
         "mnuRestoreLevel", 9, "Level Has Been Restored!"},
        {"Restore Level, by its key in the game", "Command10", "Restore Level", By::InGameKey,
         "mnuRestoreLevel", 9, "Level Has Been Restored!"},
        {"Take a Snapshot, by its key in the game", "Command9", "Take a Snapshot",
         By::InGameKey, "mnuTakeSnapshot", 8, "Snapshot Taken of <oasis.jkl>!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.button) == "Command10" && !operations.snapshotPresent()) {
            Main().Click("Command9");
        }
        painting.step = milliseconds(2);
        pressed = c.button;
        seen.clear();
        const std::vector<std::string> before = Captions();
        std::string captionAtOutcome;
        renderer.whileMessage = [&] { captionAtOutcome = Main().Text(pressed); };
        renderer.messages.clear();
        renderer.lines.clear();
        switch (c.by) {
            case By::Click: Main().Click(c.button); break;
            case By::Enter:
                Main().Focus(c.button);
                Main().Press(FormKey::Enter);
                break;
            case By::MenuEntry: Main().Click(c.entry); break;
            case By::InGameKey: renderer.PressKey(c.functionKey); break;
        }
        ASSERT_EQ(seen.size(), 1000u);
        // Its own caption for the first half second (250 sectors), then the
        // percentage done, every 250 ms (125 sectors) at most, counting up.
        for (std::size_t i = 0; i < 250; ++i) EXPECT_EQ(seen[i], c.caption) << i;
        std::vector<std::string> shown;
        for (const std::string& caption : seen) {
            if (caption != c.caption && (shown.empty() || shown.back() != caption)) {
                shown.push_back(caption);
            }
        }
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"25%", "37%", "50%", "62%", "75%", "87%"}));
        // Nothing else of the window changed, and the button is as before
        // when the outcome shows, and after.
        EXPECT_EQ(Captions(), before);
        if (c.by == By::InGameKey) {
            // Heard, with no box: the caption is as before by the line.
            EXPECT_TRUE(renderer.messages.empty());
            EXPECT_EQ(renderer.lines, (std::vector<std::string>{"SUCCESS: " +
                                                                std::string(c.prompt)}));
        } else if (*c.prompt != '\0') {
            ASSERT_EQ(renderer.messages.size(), 1u);
            EXPECT_EQ(renderer.messages[0].prompt, c.prompt);
            EXPECT_EQ(captionAtOutcome, c.caption);
        }
    }
}

// A look of the guard is no operation that a button started: putting back a
// whole level's values for seconds, it shows the renderer's progress (the
// windows repaint) but no percentage, and leaves every caption alone, also
// the one of the button clicked last.
TEST_F(ProgressOnAButtonTest, AGuardPuttingBackForSecondsChangesNoCaption) {
    painting.step = milliseconds(0);
    Main().Click("Command9");
    Main().Click("mnuGuard");
    ASSERT_TRUE(operations.GuardOn());
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::uint32_t flags = testing::FakeLevel::Sector(i) + 52;
        const std::uint8_t was = platform.Process(pid).Peek(flags, 1)[0];
        platform.Process(pid).Poke(flags, {static_cast<std::uint8_t>(~was)});
    }
    painting.step = milliseconds(2);
    painting.calls.clear();
    seen.clear();
    pressed = "Command9";
    renderer.Tick();
    // 1000 values, each 2 ms: two seconds of putting back.
    EXPECT_EQ(painting.calls.size(), 1002u);
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(Main().texts.count("Command9"), 0u) << "a caption was set by the guard's look";
    EXPECT_EQ(Main().texts.count("Command10"), 0u) << "a caption was set by the guard's look";
    EXPECT_TRUE(operations.GuardOn());
}

TEST_F(ProgressOnAButtonTest, AnOperationOfLessThanHalfASecondChangesNoCaption) {
    painting.step = milliseconds(0);
    pressed = "Command9";
    Main().Click("Command9");
    Main().Click("Command10");
    ASSERT_EQ(seen.size(), 2000u);
    EXPECT_EQ(Main().texts.count("Command9"), 0u) << "the button's caption was set";
    EXPECT_EQ(Main().texts.count("Command10"), 0u) << "the button's caption was set";
    ASSERT_EQ(renderer.messages.size(), 1u);
    EXPECT_EQ(renderer.messages[0].prompt, "Level Has Been Restored!");
}

}  // namespace
}  // namespace quellmark
