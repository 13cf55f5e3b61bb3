// Saving a snapshot into volumes that refuse the file, through the operations
// and the platform's snapshot files: a read-only volume, a full one, and one
// that fills while the file is written over an existing one. The volumes are
// mounted by tests/harness/small-volumes, whose folder QUELLMARK_VOLUMES_DIR
// names as this program sees it (under Wine, on its Z: drive). Whatever fails, the user sees one "ERROR" message naming the file,
// the dialog stays open, and every file that was there keeps every byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_level.h"
#include "fake_platform.h"
#include "fake_view.h"
#include "ops/operations.h"
#include "ops/snapshot_codec.h"
#include "ops/snapshot_file.h"
#include "platform_snapshot_files.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Volume { ReadOnly, Full };

constexpr char kFillerName[] = "filler.bin";
constexpr char kKeptName[] = "kept.snp";  // put on the read-only volume by the harness

Bytes ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> Contents(const fs::path& directory) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        files[entry.path().filename().string()] = ReadRaw(entry.path());
    }
    return files;
}

std::set<std::string> Names(const std::map<std::string, Bytes>& files) {
    std::set<std::string> names;
    for (const auto& entry : files) names.insert(entry.first);
    return names;
}

// The room left on a small volume; none where the platform reports the space
// of the drive the volume lies on instead (Wine's Z: drive does).
std::optional<std::uintmax_t> RoomOnSmallVolume(const fs::path& directory) {
    const fs::space_info space = fs::space(directory);
    if (space.capacity > 1024 * 1024) return std::nullopt;
    return space.available;
}

// Appends to `path` until the volume takes no more, then gives back `room`
// bytes of it.
void FillLeaving(const fs::path& path, std::uintmax_t room) {
    {
        std::ofstream filler(path, std::ios::binary);
        const std::vector<char> block(4096, '\x5A');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }
    const std::uintmax_t size = fs::file_size(path);
    ASSERT_GT(size, room) << "the volume is smaller than the room to leave";
    if (room > 0) fs::resize_file(path, size - room);
}

struct SaveCase {
    const char* what;
    Volume volume;
    const char* fileName;
    // On the full volume: a snapshot of 100 sectors saved there before the
    // volume is filled. On the read-only one the harness's file is there.
    bool overExisting;
    std::uintmax_t roomLeft;  // full volume: bytes left once it is filled
    std::int32_t sectors;     // of the snapshot saved
    bool saved;
};

void PrintTo(const SaveCase& save, std::ostream* out) { *out << save.what; }

const SaveCase kSaveCases[] = {
    {"NewFileOnAReadOnlyVolume", Volume::ReadOnly, "new.snp", false, 0, 100, false},
    {"OverAFileOnAReadOnlyVolume", Volume::ReadOnly, kKeptName, true, 0, 100, false},
    {"NewFileOnAFullVolume", Volume::Full, "new.snp", false, 0, 100, false},
    // 29058 bytes into the 8 KiB left: the disk fills during the write.
    {"OverAFileWhileTheVolumeFills", Volume::Full, "level.snp", true, 8192, 1000, false},
    // The same volume still takes a file that fits.
    {"SmallFileIntoTheRoomLeft", Volume::Full, "small.snp", false, 8192, 0, true},
};

class SaveIntoSmallVolume : public ::testing::TestWithParam<SaveCase> {
protected:
    void SetUp() override {
        const char* volumes = std::getenv("QUELLMARK_VOLUMES_DIR");
        if (!volumes) {
            GTEST_SKIP() << "QUELLMARK_VOLUMES_DIR is not set; ctest's small_volumes fixture "
                            "mounts the volumes and sets it";
        }
        const fs::path base = volumes;
        directory_ = base / (GetParam().volume == Volume::Full ? "full" : "readonly");
        if (!fs::is_directory(directory_)) {
            const Bytes reason = ReadRaw(base / "unavailable");
            GTEST_SKIP() << "no volume at " << directory_.string() << ": "
                         << std::string(reason.begin(), reason.end());
        }
        const std::uint32_t pid = platform_.StartProcess("Jedi Knight");
        level_.emplace(platform_.Process(pid), game_.ActiveProfile(), 0, "canyon_oasis.jkl",
                       1000);
        level_->FillSectors(1000, 0x31);
    }

    void TearDown() override {
        if (GetParam().volume != Volume::Full || directory_.empty()) return;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(directory_, ignored)) {
            fs::remove_all(entry.path(), ignored);
        }
    }

    // Takes a snapshot of the first `sectors` sectors and saves it as the
    // dialog would, with the directory as its list reports it.
    void TakeAndSave(std::int32_t sectors, const std::string& fileName) {
        level_->SetSectorCount(sectors);
        ops_.TakeSnapshot();
        ASSERT_TRUE(ops_.snapshotPresent());
        view_.messages.clear();
        view_.dialogCloses = 0;
        ops_.SaveSnapshotFile(directory_.string(), fileName);
    }

    fs::path directory_;
    testing::FakePlatform platform_;
    GameAccess game_{platform_};
    testing::FakeView view_;
    std::unique_ptr<SnapshotFiles> files_ = testing::MakePlatformSnapshotFiles();
    Operations ops_{game_, view_, *files_};
    std::optional<testing::FakeLevel> level_;
};

TEST_P(SaveIntoSmallVolume, ReportsAnErrorAndKeepsEveryFileAsItWas) {
    const SaveCase& save = GetParam();
    if (save.volume == Volume::Full) {
        if (save.overExisting) {
            TakeAndSave(100, save.fileName);
            ASSERT_EQ(view_.messages.size(), 1u);
            ASSERT_EQ(view_.messages[0].title, "Success") << view_.messages[0].prompt;
        }
        FillLeaving(directory_ / kFillerName, save.roomLeft);
        if (HasFatalFailure()) return;
    }
    if (save.overExisting) {
        ASSERT_TRUE(fs::exists(directory_ / save.fileName));
    }
    const std::map<std::string, Bytes> before = Contents(directory_);
    const std::optional<std::uintmax_t> roomBefore = RoomOnSmallVolume(directory_);

    TakeAndSave(save.sectors, save.fileName);

    const std::string path = SnapshotPath(files_->Paths(), directory_.string(), save.fileName);
    ASSERT_EQ(view_.messages.size(), 1u);
    const testing::FakeView::Message& message = view_.messages[0];
    std::cout << "shown: " << message.title << ": " << message.prompt << "\n";
    if (save.saved) {
        EXPECT_EQ(message.title, "Success") << message.prompt;
        EXPECT_EQ(view_.dialogCloses, 1);
        EXPECT_EQ(ReadRaw(directory_ / save.fileName),
                  EncodeSnapshot(ops_.Snapshot()).bytes);
        return;
    }
    EXPECT_EQ(message.title, "ERROR");
    EXPECT_EQ(message.prompt.rfind("Could not save " + path + ": ", 0), 0u) << message.prompt;
    EXPECT_EQ(view_.dialogCloses, 0);
    // Byte for byte, and no temporary file left behind, nor the room it took.
    const std::map<std::string, Bytes> after = Contents(directory_);
    EXPECT_EQ(Names(after), Names(before));
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end()) continue;
        EXPECT_TRUE(found->second == bytes) << name << " changed: " << bytes.size()
                                            << " bytes before, " << found->second.size()
                                            << " after";
    }
    EXPECT_EQ(RoomOnSmallVolume(directory_), roomBefore);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SaveIntoSmallVolume, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
}  // namespace quellmark
