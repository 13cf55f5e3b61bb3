// What only the POSIX snapshot files meet: names near the file system's limit,
// named pipes and devices among the files, and a write that moves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/posix_snapshot_files.h"
#include "temporary_directory.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::Pattern;
using testing::ReadRaw;
using testing::TemporaryDirectory;

TEST(PosixSnapshotFiles, SavesOverATargetWhoseNameIsNearTheLimit) {
    TemporaryDirectory directory;
    PosixSnapshotFiles files;
    // 254 of the 255 bytes a name may have here: no room for a suffix.
    const std::string name = std::string(250, 'n') + ".snp";
    ASSERT_TRUE(testing::WriteRaw(directory.Path() / name, Pattern(100, 3)));

    const FileWriteResult written = files.WriteWholeFile(directory.Join(name), Pattern(58, 1));
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadRaw(directory.Path() / name), Pattern(58, 1));
    EXPECT_EQ(directory.Entries(), std::set<std::string>{name});
}

TEST(PosixSnapshotFiles, RefusesAPipeOrADeviceAtOnceWithoutWaitingForAWriter) {
    TemporaryDirectory directory;
    PosixSnapshotFiles files;
    const fs::path pipe = directory.Path() / "pipe.snp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);

    for (const std::string& path : {directory.Join("pipe.snp"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        std::future<FileReadResult> read = std::async(std::launch::async, [&] {
            return files.ReadWholeFile(path, 1000);
        });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A writer lets a read that waits for one go on, so the test ends.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            if (writer >= 0) ::close(writer);
            FAIL() << "the read waited for a writer";
        }
        const FileReadResult result = read.get();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, "it is not a file");
    }
}

// A write routine that takes what it is told to and nothing after it.
struct ScriptedWrites {
    static inline std::vector<ssize_t> answers;  // bytes taken, or -1 with EINTR
    static inline std::size_t calls = 0;
    static inline Bytes taken;

    static ssize_t Write(int, const void* buffer, std::size_t size) {
        const ssize_t answer = calls < answers.size() ? answers[calls] : 0;
        ++calls;
        // A loop that ignores the answer 0 stops here instead of for ever.
        if (calls > 1000) {
            errno = EIO;
            return -1;
        }
        if (answer < 0) {
            errno = EINTR;
            return -1;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        const std::size_t count = std::min(static_cast<std::size_t>(answer), size);
        taken.insert(taken.end(), bytes, bytes + count);
        return static_cast<ssize_t>(count);
    }
};

TEST(PosixWriteAll, TakesUpShortAndInterruptedWritesAndStopsAtOneThatMovesNothing) {
    struct Case {
        const char* what;
        std::vector<ssize_t> answers;
        std::string failure;
        std::size_t calls;
    };
    const Bytes bytes = Pattern(10, 7);
    const Case cases[] = {
        {"short and interrupted writes", {3, -1, 4, -1, 3}, "", 5},
        {"a write that moves nothing", {4, 0}, "the system took no more after 4 of 10 bytes", 2},
        {"nothing at all", {0}, "the system took no more after 0 of 10 bytes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWrites::answers = c.answers;
        ScriptedWrites::calls = 0;
        ScriptedWrites::taken.clear();

        EXPECT_EQ(WriteAll(-1, bytes, &ScriptedWrites::Write), c.failure);
        EXPECT_EQ(ScriptedWrites::calls, c.calls);
        if (c.failure.empty()) {
            EXPECT_EQ(ScriptedWrites::taken, bytes);
        }
    }
}

}  // namespace
}  // namespace quellmark
