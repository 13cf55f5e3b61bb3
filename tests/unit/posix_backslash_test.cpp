// POSIX snapshot files over real files: the path reaches the system as it
// stands, so a backslash in a name stays a character of that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "fake_view.h"
#include "ops/level_snapshot.h"
#include "ops/snapshot_codec.h"
#include "ops/snapshot_file.h"
#include "platform/posix/posix_snapshot_files.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;

TEST(PosixBackslashTest, ABackslashInTheNameIsNoDirectory) {
    // A random suffix keeps runs at the same time out of each other's directory.
    std::random_device random;
    const fs::path directory =
        fs::temp_directory_path() / ("quellmark-posix-" + std::to_string(random()));
    // With this directory in place, a backslash taken as a separator would succeed and leave b.snp
    // inside it, where the checks below would see it.
    fs::create_directories(directory / "a");
    PosixSnapshotFiles files;
    ASSERT_EQ(files.Paths(), kPosixPaths);
    testing::FakeView view;
    HeldSnapshot held;
    held.present = true;
    held.snapshot.LevelName[0] = "oasis.jkl";
    // A snapshot of no sectors still has one spare entry in each array, since the arrays hold one
    // more than the sector count. Without it the encoder would refuse.
    held.snapshot.SectorBytes.resize(1);
    held.snapshot.SectorTriples.resize(1);
    held.snapshot.SectorPairs.resize(1);

    SaveSnapshotFile(view, files, held, directory.string(), "a\\b.snp");

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    // The C++ literal holds a single backslash, so this is one file beside the directory.
    EXPECT_EQ(names, (std::set<std::string>{"a", "a\\b.snp"}));
    EXPECT_TRUE(fs::is_empty(directory / "a"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "Success") << view.messages[0].prompt;
    const FileReadResult read = files.ReadWholeFile(directory.string() + "/a\\b.snp", 4096);
    EXPECT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.bytes, EncodeSnapshot(held.snapshot).bytes);

    std::error_code ignored;
    // The error code overload keeps a failed cleanup from throwing.
    fs::remove_all(directory, ignored);
}

}  // namespace
}  // namespace quellmark
