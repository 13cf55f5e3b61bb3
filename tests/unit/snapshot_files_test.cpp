// The platform's snapshot files over real files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_view.h"
#include "ops/operations.h"
#include "ops/snapshot_file.h"
#include "platform_snapshot_files.h"
#include "temporary_directory.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testing::Pattern;
using testing::ReadRaw;
using testing::TemporaryDirectory;

// Changes only the letters a to z and passes other bytes through, so an expectation built with it
// holds for a path in plain ASCII. CapitalsFollowTheSystemsLetters covers letters beyond that
// through UpperCasePath.
std::string AsciiCapitals(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Wraps the helper of the same name, which only returns whether it wrote. A fatal assertion
// returns from the function it stands in, so a failed write marks the test as failed but the
// caller still runs on. The call inside must stay qualified, or the function would call itself.
void WriteRaw(const fs::path& path, const Bytes& bytes) {
    ASSERT_TRUE(testing::WriteRaw(path, bytes)) << path.string();
}

// GoogleTest builds a new fixture object for each test, so each starts with its own empty
// directory and may compare the whole of Entries() without regard to the other tests.
class SnapshotFilesTest : public ::testing::Test {
protected:
    std::unique_ptr<SnapshotFiles> files = testing::MakePlatformSnapshotFiles();
    TemporaryDirectory directory;
};

TEST_F(SnapshotFilesTest, WritesAndReadsBackExactlyTheBytes) {
    const Bytes bytes = Pattern(2958, 3);
    const FileWriteResult written = files->WriteWholeFile(directory.Join("level.snp"), bytes);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), bytes);
    // The full listing, not just the target, is compared: a temporary file left by the save would
    // show up as a second name.
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});

    // The limit equals the file's size, which must still be accepted.
    const FileReadResult read = files->ReadWholeFile(directory.Join("level.snp"), 2958);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.bytes, bytes);

    // Zero bytes are valid content: the save must create the file, and the read must succeed with
    // an empty vector rather than report a failure.
    const FileWriteResult empty = files->WriteWholeFile(directory.Join("empty.snp"), {});
    ASSERT_TRUE(empty.ok) << empty.reason;
    const FileReadResult readEmpty = files->ReadWholeFile(directory.Join("empty.snp"), 10);
    ASSERT_TRUE(readEmpty.ok) << readEmpty.reason;
    EXPECT_TRUE(readEmpty.bytes.empty());
}

// The old file is longer on purpose. Writing 58 bytes over 5000 without cutting the file would
// leave 4942 old bytes at the end, and the comparison of the whole content would fail.
TEST_F(SnapshotFilesTest, SavingOverALongerFileLeavesExactlyTheNewBytes) {
    WriteRaw(directory.Path() / "level.snp", Pattern(5000, 9));
    const Bytes bytes = Pattern(58, 1);
    const FileWriteResult written = files->WriteWholeFile(directory.Join("level.snp"), bytes);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), bytes);
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});
}

TEST_F(SnapshotFilesTest, AFailedSaveLeavesWhatWasThereAndNoTemporaryFile) {
    const Bytes old = Pattern(100, 5);
    WriteRaw(directory.Path() / "level.snp", old);

    // A directory that does not exist.
    FileWriteResult written =
        files->WriteWholeFile(SnapshotPath(files->Paths(), directory.Join("missing"), "level.snp"), Pattern(58, 1));
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.reason.find("cannot be created"), std::string::npos) << written.reason;
    // The failed save may create neither the missing directory nor a temporary file in its parent.
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});

    // Files and folders of the user's that bear the names of temporary files
    // stay as they are; the save writes beside them.
    WriteRaw(directory.Path() / "level.snp.tmp", old);
    WriteRaw(directory.Path() / "level.snp.0.tmp", old);
    fs::create_directory(directory.Path() / "level.snp.1.tmp");
    written = files->WriteWholeFile(directory.Join("level.snp"), Pattern(58, 1));
    EXPECT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), Pattern(58, 1));
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp.tmp"), old);
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp.0.tmp"), old);
    EXPECT_TRUE(fs::is_directory(directory.Path() / "level.snp.1.tmp"));
    for (const char* name : {"level.snp.tmp", "level.snp.0.tmp", "level.snp.1.tmp"}) {
        fs::remove(directory.Path() / name);
    }
    WriteRaw(directory.Path() / "level.snp", old);

    // The target is a directory, which the written file cannot replace.
    fs::create_directory(directory.Path() / "folder.snp");
    // The file inside gives the folder content that could be lost, so the checks below catch a
    // save that clears the folder to make way for its own file.
    WriteRaw(directory.Path() / "folder.snp" / "inside", old);
    written = files->WriteWholeFile(directory.Join("folder.snp"), Pattern(58, 1));
    EXPECT_FALSE(written.ok);
    // This reason differs from the "cannot be created" above: here the failure comes when the new
    // file is to take the target's place.
    EXPECT_NE(written.reason.find("cannot be replaced"), std::string::npos) << written.reason;
    EXPECT_TRUE(fs::is_directory(directory.Path() / "folder.snp"));
    EXPECT_EQ(ReadRaw(directory.Path() / "folder.snp" / "inside"), old);
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"folder.snp", "level.snp"}));
}

// The sizes sit on both sides of the limit: with at most 10 bytes allowed, 10 must pass and 11
// must be refused.
TEST_F(SnapshotFilesTest, ReadRefusesWhatIsNoFileOrTooLargeWithoutReadingIt) {
    WriteRaw(directory.Path() / "ten.snp", Pattern(10, 0));
    WriteRaw(directory.Path() / "eleven.snp", Pattern(11, 0));
    fs::create_directory(directory.Path() / "folder.snp");

    const FileReadResult ten = files->ReadWholeFile(directory.Join("ten.snp"), 10);
    EXPECT_TRUE(ten.ok) << ten.reason;
    EXPECT_EQ(ten.bytes, Pattern(10, 0));

    const FileReadResult eleven = files->ReadWholeFile(directory.Join("eleven.snp"), 10);
    EXPECT_FALSE(eleven.ok);
    EXPECT_EQ(eleven.reason, "the file is too large to be a snapshot (11 bytes, at most 10)");
    // A refused read hands back no part of the file, so a caller cannot mistake a piece for the
    // whole.
    EXPECT_TRUE(eleven.bytes.empty());
    WriteRaw(directory.Path() / "one.snp", Pattern(1, 0));
    // Pins the singular "1 byte" as well as a limit of zero, which allows only an empty file.
    EXPECT_EQ(files->ReadWholeFile(directory.Join("one.snp"), 0).reason,
              "the file is too large to be a snapshot (1 byte, at most 0)");

    const FileReadResult missing = files->ReadWholeFile(directory.Join("missing.snp"), 10);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("cannot be opened"), std::string::npos) << missing.reason;

    const FileReadResult folder = files->ReadWholeFile(directory.Join("folder.snp"), 10);
    EXPECT_FALSE(folder.ok);
    // Only the presence of a reason is checked here, not its wording.
    EXPECT_FALSE(folder.reason.empty());
}

TEST(TemporarySaveName, IsQmSixLowerCaseLettersOrDigitsAndTmpDrawnAnewForEachSave) {
    // Six places of 36 characters give 36^6 = 2176782336 names. The values take in both sides of
    // one digit (35 and 36), the last number that fits six digits (2176782335) and the largest
    // 64-bit number, which does not fit. Small numbers must be padded and large ones cut down to
    // the same length.
    for (const std::uint64_t random : {0ull, 1ull, 35ull, 36ull, 2176782335ull, ~0ull}) {
        SCOPED_TRACE(random);
        const std::string name = TemporarySaveName(random);
        // 2 + 6 + 4 characters. The check is fatal because the substr and iterator offsets below
        // rely on this length.
        ASSERT_EQ(name.size(), 12u);
        EXPECT_EQ(name.substr(0, 2), "qm");
        EXPECT_EQ(name.substr(8), ".tmp");
        EXPECT_TRUE(std::all_of(name.begin() + 2, name.begin() + 8, [](char c) {
            // The cast matters: isdigit is undefined for a negative value, which a plain char can
            // hold.
            return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z');
        })) << name;
    }
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(FreshTemporarySaveName());
    // 200 draws form 19900 pairs, so if names are drawn evenly from the 36^6 possible ones, a
    // chance repeat happens about once in 100,000 runs.
    EXPECT_EQ(drawn.size(), 200u);
}

TEST_F(SnapshotFilesTest, LeftoversOfKilledSavesOfEitherNamingDoNotStopASave) {
    // The ".N.tmp" names that saves used before, 100 of them, which once
    // stopped every save of the name; and a run of the short names of today,
    // as many as a save tries, and a folder among them.
    WriteRaw(directory.Path() / "level.snp", Pattern(100, 5));
    for (int i = 0; i < 100; ++i) {
        WriteRaw(directory.Path() / ("level.snp." + std::to_string(i) + ".tmp"), Pattern(7, 1));
    }
    for (int i = 0; i < kTemporaryNameAttempts + 50; ++i) {
        // Adding 1000000 and dropping the leading 1 pads the number to six digits: 7 becomes
        // 1000007, then "000007", giving qm000007.tmp.
        const std::string digits = std::to_string(1000000 + i).substr(1);
        WriteRaw(directory.Path() / ("qm" + digits + ".tmp"), Pattern(7, 2));
    }
    fs::create_directory(directory.Path() / "qmzzzzzz.tmp");
    // Taken after level.snp and every leftover exist, so the same set must come back after the
    // saves, with nothing added and nothing tidied away.
    const std::set<std::string> leftovers = directory.Entries();

    // Each round writes different bytes, so a save that reports success but leaves the previous
    // content is caught.
    for (std::uint8_t seed = 10; seed < 13; ++seed) {
        const FileWriteResult written =
            files->WriteWholeFile(directory.Join("level.snp"), Pattern(58, seed));
        ASSERT_TRUE(written.ok) << written.reason;
        EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), Pattern(58, seed));
    }
    EXPECT_EQ(directory.Entries(), leftovers);
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp.99.tmp"), Pattern(7, 1));
    EXPECT_EQ(ReadRaw(directory.Path() / "qm000000.tmp"), Pattern(7, 2));
}

// Names handed to a save in turn, the last one again and again.
struct ScriptedNames {
    // The name source is handed over as a plain function with no object behind it, so its state
    // has to be static and outlives a test. Set names and reset calls before each save that uses
    // it.
    static inline std::vector<std::string> names;
    static inline std::size_t calls = 0;

    static std::string Next() {
        // The index stops at the last entry: with two names, successive calls use 0, 1, 1, 1. The
        // list must not be empty, since size() - 1 would then wrap around and index 0 would be
        // read from nothing.
        const std::string& name = names[std::min(calls, names.size() - 1)];
        // Counts on past the end of the list, so calls is the number of names the save asked for.
        ++calls;
        return name;
    }
};

// The first names a save draws for its temporary file are taken, by files and
// a folder of the user's: it writes beside them under a later name and leaves
// them as they are. When every name it may try is taken, it says so and
// leaves the target as it was.
TEST_F(SnapshotFilesTest, ASaveGoesOnToAFreeTemporaryNameAndSaysWhenNoneIsFree) {
    const Bytes old = Pattern(100, 5);
    WriteRaw(directory.Path() / "level.snp", old);
    WriteRaw(directory.Path() / "qmtaken1.tmp", Pattern(7, 1));
    WriteRaw(directory.Path() / "qmtaken2.tmp", Pattern(7, 2));
    fs::create_directory(directory.Path() / "qmtaken3.tmp");
    const std::set<std::string> before = directory.Entries();
    const std::unique_ptr<SnapshotFiles> named =
        testing::MakePlatformSnapshotFilesNamedBy(&ScriptedNames::Next);

    ScriptedNames::names = {"qmtaken1.tmp", "qmtaken2.tmp", "qmtaken3.tmp", "qmfree01.tmp"};
    ScriptedNames::calls = 0;
    FileWriteResult written = named->WriteWholeFile(directory.Join("level.snp"), Pattern(58, 1));
    ASSERT_TRUE(written.ok) << written.reason;
    // Three taken names and then the free one: the save stops drawing as soon as a name works.
    EXPECT_EQ(ScriptedNames::calls, 4u);
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), Pattern(58, 1));
    EXPECT_EQ(ReadRaw(directory.Path() / "qmtaken1.tmp"), Pattern(7, 1));
    EXPECT_EQ(ReadRaw(directory.Path() / "qmtaken2.tmp"), Pattern(7, 2));
    EXPECT_TRUE(fs::is_directory(directory.Path() / "qmtaken3.tmp"));
    // qmfree01.tmp must be gone as well, since it is not in the earlier listing.
    EXPECT_EQ(directory.Entries(), before);

    WriteRaw(directory.Path() / "level.snp", old);
    // The file's name comes first and the folder's name is then repeated, so 1 + 99 draws make up
    // the 100 expected below. Both kinds of obstacle must count as a taken name.
    ScriptedNames::names = {"qmtaken1.tmp", "qmtaken3.tmp"};
    ScriptedNames::calls = 0;
    written = named->WriteWholeFile(directory.Join("level.snp"), Pattern(58, 1));
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.reason,
              "the file cannot be created (100 names tried for a temporary file beside it were "
              "all taken)");
    EXPECT_EQ(ScriptedNames::calls, 100u);
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), old);
    EXPECT_EQ(directory.Entries(), before);
}

// A read that fails after part of the file has come is a file that cannot be
// read, whether or not the part that came would decode: the load is refused
// and the snapshot held before stays, labels and all.
TEST(SnapshotFileReadFailure, RefusesTheLoadAndKeepsTheHeldSnapshot) {
    const struct {
        const char* what;
        std::int32_t sectors;
        std::size_t trailing;  // bytes after the snapshot in the file
        // How many bytes the reader hands over before it fails.
        std::size_t readable;
    } cases[] = {
        {"within the sectors", 100, 0, 1000},
        {"after a whole snapshot, in bytes that follow it", 0, 942, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::unique_ptr<SnapshotFiles> files =
            testing::MakePlatformSnapshotFilesFailingAfter(c.readable);
        testing::FakePlatform platform;
        GameAccess game(platform);
        testing::FakeView view;
        Operations ops(game, view, *files);
        const std::uint32_t pid = platform.StartProcess("Jedi Knight");
        testing::FakeLevel level(platform.Process(pid), game.ActiveProfile(), c.sectors,
                                 "Canyon Oasis", 100);
        level.FillSectors(100, 0x21);
        ops.TakeSnapshot();
        ops.SaveSnapshotFile(directory.Text(), "canyon.snp");
        Bytes file = ReadRaw(directory.Path() / "canyon.snp");
        const Bytes trailing = Pattern(c.trailing, 9);
        // The first case stays at 2958 bytes and fails at 1000, inside the sectors. The second is
        // a 58-byte snapshot without sectors plus 942 bytes, 1000 in all, and fails at 100, after
        // the snapshot has come in whole.
        file.insert(file.end(), trailing.begin(), trailing.end());
        WriteRaw(directory.Path() / "canyon.snp", file);
        // If the file were no longer than the readable part, the failure might never occur and the
        // case would prove nothing.
        ASSERT_GT(file.size(), c.readable);

        // Another level's snapshot is held when the load fails.
        level.SetSectorCount(3);
        level.SetName("Sky Temple");
        level.FillSectors(3, 0x44);
        ops.TakeSnapshot();
        ops.SaveSnapshotFile(directory.Text(), "held.snp");
        // These bytes stand for the held snapshot: saving again after the failed load must produce
        // the same ones. ReadRaw opens the file itself, so the failing reader does not affect it.
        const Bytes held = ReadRaw(directory.Path() / "held.snp");
        // Drops what the steps so far recorded, so the counts below belong to the load alone.
        view.messages.clear();
        view.events.clear();

        ops.LoadSnapshotFile(directory.Text(), "canyon.snp");
        ASSERT_EQ(view.messages.size(), 1u);
        const std::string& prompt = view.messages[0].prompt;
        EXPECT_EQ(view.messages[0].title, "ERROR");
        const std::string prefix =
            "Could not load " + directory.Join("canyon.snp") + ": the file cannot be read (";
        // Only the start and the end of the message are pinned; the detail in brackets is left
        // open.
        EXPECT_EQ(prompt.substr(0, prefix.size()), prefix) << prompt;
        EXPECT_TRUE(prompt.ends_with(").")) << prompt;
        // The message must be the only event recorded, so a load that updates the view before it
        // fails is caught too.
        EXPECT_EQ(view.events, std::vector<std::string>{"message"});
        EXPECT_EQ(view.label14, "Sky Temple");

        ops.SaveSnapshotFile(directory.Text(), "after.snp");
        EXPECT_EQ(ReadRaw(directory.Path() / "after.snp"), held);
    }
}

TEST_F(SnapshotFilesTest, ASnapshotOfAHundredSectorsRoundTripsThroughARealFile) {
    testing::FakePlatform platform;
    GameAccess game(platform);
    testing::FakeView view;
    Operations ops(game, view, *files);
    const std::uint32_t pid = platform.StartProcess("Jedi Knight");
    testing::FakeLevel level(platform.Process(pid), game.ActiveProfile(), 100, "Canyon Oasis", 100);
    level.FillSectors(100, 0x21);

    ops.TakeSnapshot();
    ops.SaveSnapshotFile(directory.Text(), "canyon.snp");
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "Success") << view.messages[0].prompt;
    const Bytes saved = ReadRaw(directory.Path() / "canyon.snp");
    // The size grows by 29 bytes a sector from 58 bytes: 58 + 100 * 29 = 2958.
    EXPECT_EQ(saved.size(), 2958u);

    ops.LoadSnapshotFile(directory.Text(), "canyon.snp");
    // The save's message is still in the list, so the load's is the last one.
    EXPECT_EQ(view.messages.back().prompt,
              AsciiCapitals(directory.Join("canyon.snp")) + " Loaded Successfully");
    ops.SaveSnapshotFile(directory.Text(), "again.snp");
    EXPECT_EQ(ReadRaw(directory.Path() / "again.snp"), saved);
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"again.snp", "canyon.snp"}));
}

// The success messages show the path in the system's capitals, letters beyond
// ASCII included.
TEST_F(SnapshotFilesTest, CapitalsFollowTheSystemsLetters) {
    const testing::CapitalsCase accented = testing::AccentedPath();
    EXPECT_EQ(files->UpperCasePath(accented.path), accented.capitals);
    // Digits, punctuation, separators and letters already in capitals must come through unchanged.
    EXPECT_EQ(files->UpperCasePath("c:\\games\\Canyon_Oasis-2.snp"), "C:\\GAMES\\CANYON_OASIS-2.SNP");
}

// What the snapshot dialogs list of a directory: its subdirectories and its
// files, neither "." nor ".." nor hidden entries; a directory that cannot be
// read says why.
TEST_F(SnapshotFilesTest, TheDirectoryListingShowsSubdirectoriesAndFilesButNothingHidden) {
    const std::unique_ptr<DirectoryListing> listing = testing::MakePlatformDirectoryListing();
    fs::create_directories(directory.Path() / "maps");
    fs::create_directories(directory.Path() / "old");
    WriteRaw(directory.Path() / "oasis.snp", {1});
    WriteRaw(directory.Path() / "notes.txt", {2});
    WriteRaw(directory.Path() / "secret.snp", {3});
    testing::Hide(directory.Text(), "secret.snp");

    DirectoryContents contents = listing->List(directory.Text());
    EXPECT_EQ(contents.problem, "");
    // Sorted first, so the test does not depend on the order in which the system lists entries.
    std::sort(contents.subdirectories.begin(), contents.subdirectories.end());
    std::sort(contents.files.begin(), contents.files.end());
    EXPECT_EQ(contents.subdirectories, (std::vector<std::string>{"maps", "old"}));
    EXPECT_EQ(contents.files, (std::vector<std::string>{"notes.txt", "oasis.snp"}));

    // A directory with nothing in it is an ordinary result, not a problem.
    const DirectoryContents empty = listing->List((directory.Path() / "maps").string());
    EXPECT_EQ(empty.problem, "");
    EXPECT_TRUE(empty.subdirectories.empty() && empty.files.empty());

    // A missing directory must give a reason, so that it does not look like an empty one.
    const DirectoryContents gone = listing->List((directory.Path() / "gone").string());
    EXPECT_NE(gone.problem, "");
    EXPECT_FALSE(listing->Drives().empty());
}

}  // namespace
}  // namespace quellmark
