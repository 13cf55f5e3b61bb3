// The platform's snapshot files over real files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_view.h"
#include "ops/operations.h"
#include "ops/snapshot_file.h"
#include "platform_snapshot_files.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("quellmark-files-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const fs::path& Path() const { return path_; }
    // The directory as the dialogs hand it over.
    std::string Text() const { return path_.string(); }
    // The snapshot path of `name` in this directory, joined as the platform's
    // files join it.
    std::string Join(const SnapshotFiles& files, const std::string& name) const {
        return SnapshotPath(files.Paths(), Text(), name);
    }

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

std::string AsciiCapitals(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

void WriteRaw(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

Bytes ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
}

class SnapshotFilesTest : public ::testing::Test {
protected:
    std::unique_ptr<SnapshotFiles> files = testing::MakePlatformSnapshotFiles();
    TemporaryDirectory directory;
};

TEST_F(SnapshotFilesTest, WritesAndReadsBackExactlyTheBytes) {
    const Bytes bytes = Pattern(2958, 3);
    const FileWriteResult written = files->WriteWholeFile(directory.Join(*files, "level.snp"), bytes);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), bytes);
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});

    const FileReadResult read = files->ReadWholeFile(directory.Join(*files, "level.snp"), 2958);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.bytes, bytes);

    const FileWriteResult empty = files->WriteWholeFile(directory.Join(*files, "empty.snp"), {});
    ASSERT_TRUE(empty.ok) << empty.reason;
    const FileReadResult readEmpty = files->ReadWholeFile(directory.Join(*files, "empty.snp"), 10);
    ASSERT_TRUE(readEmpty.ok) << readEmpty.reason;
    EXPECT_TRUE(readEmpty.bytes.empty());
}

TEST_F(SnapshotFilesTest, SavingOverALongerFileLeavesExactlyTheNewBytes) {
    WriteRaw(directory.Path() / "level.snp", Pattern(5000, 9));
    const Bytes bytes = Pattern(58, 1);
    const FileWriteResult written = files->WriteWholeFile(directory.Join(*files, "level.snp"), bytes);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / "level.snp"), bytes);
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});
}

TEST_F(SnapshotFilesTest, AFailedSaveLeavesWhatWasThereAndNoTemporaryFile) {
    const Bytes old = Pattern(100, 5);
    WriteRaw(directory.Path() / "level.snp", old);

    // A directory that does not exist.
    FileWriteResult written =
        files->WriteWholeFile(SnapshotPath(files->Paths(), directory.Join(*files, "missing"), "level.snp"), Pattern(58, 1));
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.reason.find("cannot be created"), std::string::npos) << written.reason;
    EXPECT_EQ(directory.Entries(), std::set<std::string>{"level.snp"});

    // Files and folders of the user's that bear the names of temporary files
    // stay as they are; the save writes beside them.
    WriteRaw(directory.Path() / "level.snp.tmp", old);
    WriteRaw(directory.Path() / "level.snp.0.tmp", old);
    fs::create_directory(directory.Path() / "level.snp.1.tmp");
    written = files->WriteWholeFile(directory.Join(*files, "level.snp"), Pattern(58, 1));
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
    WriteRaw(directory.Path() / "folder.snp" / "inside", old);
    written = files->WriteWholeFile(directory.Join(*files, "folder.snp"), Pattern(58, 1));
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.reason.find("cannot be replaced"), std::string::npos) << written.reason;
    EXPECT_TRUE(fs::is_directory(directory.Path() / "folder.snp"));
    EXPECT_EQ(ReadRaw(directory.Path() / "folder.snp" / "inside"), old);
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"folder.snp", "level.snp"}));
}

TEST_F(SnapshotFilesTest, ReadRefusesWhatIsNoFileOrTooLargeWithoutReadingIt) {
    WriteRaw(directory.Path() / "ten.snp", Pattern(10, 0));
    WriteRaw(directory.Path() / "eleven.snp", Pattern(11, 0));
    fs::create_directory(directory.Path() / "folder.snp");

    const FileReadResult ten = files->ReadWholeFile(directory.Join(*files, "ten.snp"), 10);
    EXPECT_TRUE(ten.ok) << ten.reason;
    EXPECT_EQ(ten.bytes, Pattern(10, 0));

    const FileReadResult eleven = files->ReadWholeFile(directory.Join(*files, "eleven.snp"), 10);
    EXPECT_FALSE(eleven.ok);
    EXPECT_NE(eleven.reason.find("too large"), std::string::npos) << eleven.reason;
    EXPECT_TRUE(eleven.bytes.empty());

    const FileReadResult missing = files->ReadWholeFile(directory.Join(*files, "missing.snp"), 10);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("cannot be opened"), std::string::npos) << missing.reason;

    const FileReadResult folder = files->ReadWholeFile(directory.Join(*files, "folder.snp"), 10);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.reason.empty());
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
    EXPECT_EQ(saved.size(), 2958u);

    ops.LoadSnapshotFile(directory.Text(), "canyon.snp");
    EXPECT_EQ(view.messages.back().prompt,
              AsciiCapitals(directory.Join(*files, "canyon.snp")) + " Loaded Successfully");
    ops.SaveSnapshotFile(directory.Text(), "again.snp");
    EXPECT_EQ(ReadRaw(directory.Path() / "again.snp"), saved);
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"again.snp", "canyon.snp"}));
}

// The success messages show the path in the system's capitals, letters beyond
// ASCII included.
TEST_F(SnapshotFilesTest, CapitalsFollowTheSystemsLetters) {
    const testing::CapitalsCase accented = testing::AccentedPath();
    EXPECT_EQ(files->UpperCasePath(accented.path), accented.capitals);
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
    std::sort(contents.subdirectories.begin(), contents.subdirectories.end());
    std::sort(contents.files.begin(), contents.files.end());
    EXPECT_EQ(contents.subdirectories, (std::vector<std::string>{"maps", "old"}));
    EXPECT_EQ(contents.files, (std::vector<std::string>{"notes.txt", "oasis.snp"}));

    const DirectoryContents empty = listing->List((directory.Path() / "maps").string());
    EXPECT_EQ(empty.problem, "");
    EXPECT_TRUE(empty.subdirectories.empty() && empty.files.empty());

    const DirectoryContents gone = listing->List((directory.Path() / "gone").string());
    EXPECT_NE(gone.problem, "");
    EXPECT_FALSE(listing->Drives().empty());
}

}  // namespace
}  // namespace quellmark
