// What only the Win32 snapshot files meet: names that Windows (and Wine) take
// for devices in any directory, and handles that are not files on a disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/win32/win32_snapshot_files.h"
#include "temporary_directory.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;
using testing::Pattern;
using testing::TemporaryDirectory;

// The same directory as a path that the system takes as it stands, so that a
// file named like a device can be made and removed in it.
fs::path Verbatim(const fs::path& directory) { return "\\\\?\\" + fs::absolute(directory).string(); }

struct BackgroundRead {
    std::string path;
    FileReadResult result;
};

DWORD WINAPI RunRead(void* parameter) {
    auto* read = static_cast<BackgroundRead*>(parameter);
    read->result = Win32SnapshotFiles().ReadWholeFile(read->path, 1000);
    return 0;
}

// Reads `path` on a thread of its own and waits for it; empty when the read
// still waits after `timeout`, and the thread is left waiting with what it
// holds, nothing of the test's. A thread of the system's: a detached
// std::thread of the posix thread model, started as the one before it ended,
// now and then did not run at all for seconds under a Wine session just
// started, which this test took for a read that waits for ever.
std::optional<FileReadResult> ReadWithin(std::string path, std::chrono::milliseconds timeout) {
    auto read = std::make_unique<BackgroundRead>(BackgroundRead{std::move(path), {}});
    const HANDLE thread = CreateThread(nullptr, 0, RunRead, read.get(), 0, nullptr);
    if (!thread) throw std::runtime_error("CreateThread failed");
    const bool returned = WaitForSingleObject(thread, static_cast<DWORD>(timeout.count())) ==
                          WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!returned) {
        read.release();  // still the thread's
        return std::nullopt;
    }
    return std::move(read->result);
}

constexpr std::chrono::milliseconds kReadTimeout{10000};

TEST(Win32SnapshotFiles, RefusesANameOfADeviceWithoutOpeningIt) {
    struct Case {
        const char* name;
        const char* device;  // empty: an ordinary name
    };
    const Case cases[] = {
        {"com1.snp", "COM1"},     {"AUX.SNP", "AUX"},     {"Nul", "NUL"},
        {"con.snp", "CON"},       {"prn.txt.snp", "PRN"}, {"lpt9.snp", "LPT9"},
        {"COM1 .snp", "COM1"},    {"com9", "COM9"},       {"com0.snp", ""},
        {"com10.snp", ""},        {"console.snp", ""},    {"aux1.snp", ""},
        {"xcom1.snp", ""},        {"lpt.snp", ""},
    };
    TemporaryDirectory directory;
    const fs::path verbatim = Verbatim(directory.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of that name, as one on a network or Linux drive is listed;
        // only the verbatim path can remove it again.
        struct Removal {
            fs::path path;
            ~Removal() {
                std::error_code ignored;
                fs::remove(path, ignored);
            }
        } removal{verbatim / c.name};
        ASSERT_TRUE(testing::WriteRaw(removal.path, Pattern(58, 1)));

        // Opening COM1 here would open the serial port, whose read waits for ever.
        const std::optional<FileReadResult> read = ReadWithin(directory.Join(c.name), kReadTimeout);
        ASSERT_TRUE(read) << "the read is waiting";
        const FileReadResult& result = *read;
        if (*c.device) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.reason,
                      "its name is that of the device " + std::string(c.device) + ", not of a file");
        } else {
            EXPECT_TRUE(result.ok) << result.reason;
            EXPECT_EQ(result.bytes, Pattern(58, 1));
        }
    }
}

TEST(Win32SnapshotFiles, RefusesAPipeAtOnceInsteadOfWaitingForItsBytes) {
    const std::string name =
        "\\\\.\\pipe\\quellmark-snapshot-files-" + std::to_string(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();

    const std::optional<FileReadResult> read = ReadWithin(name, kReadTimeout);
    if (!read) {
        // Bytes and the end of the pipe let a read that waits for them go on.
        DWORD written = 0;
        WriteFile(server, "x", 1, &written, nullptr);
        CloseHandle(server);
        FAIL() << "the read waited for the pipe's bytes";
    }
    EXPECT_FALSE(read->ok);
    EXPECT_EQ(read->reason, "it is not a file on a disk");
    CloseHandle(server);
}

}  // namespace
}  // namespace quellmark
