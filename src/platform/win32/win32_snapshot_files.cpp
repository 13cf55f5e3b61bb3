#include "platform/win32/win32_snapshot_files.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/win32/win32_error_text.h"

namespace quellmark {
namespace {

// Owns one file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (IsOpen()) CloseHandle(handle_);
    }

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle) {
        if (IsOpen()) CloseHandle(handle_);
        handle_ = handle;
    }
    // Closes now, before the file is moved; false on error.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;

std::string Because(DWORD error) { return " (" + ErrorText(error) + ")"; }

FileReadResult ReadFailure(std::string reason) {
    FileReadResult result;
    result.reason = std::move(reason);
    return result;
}

FileWriteResult WriteFailure(std::string reason) {
    FileWriteResult result;
    result.reason = std::move(reason);
    return result;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

FileReadResult Win32SnapshotFiles::ReadWholeFile(std::string_view path, std::size_t maxSize) {
    const std::string name(path);
    FileHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return ReadFailure("the file cannot be opened" + Because(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        return ReadFailure("the file cannot be examined" + Because(GetLastError()));
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxSize) {
        return ReadFailure("the file is too large to be a snapshot (" +
                           std::to_string(size.QuadPart) + " bytes, at most " +
                           std::to_string(maxSize) + ")");
    }

    FileReadResult result;
    result.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    // Reads to the end, which may differ from the size just seen if the file
    // changes meanwhile; one byte beyond `maxSize` is enough to refuse it.
    for (;;) {
        if (done == result.bytes.size()) {
            if (done > maxSize) {
                return ReadFailure("the file is too large to be a snapshot (more than " +
                                   std::to_string(maxSize) + " bytes)");
            }
            result.bytes.resize(std::min(done + 4096, maxSize + 1));
        }
        DWORD got = 0;
        if (!ReadFile(file.Get(), result.bytes.data() + done,
                      static_cast<DWORD>(result.bytes.size() - done), &got, nullptr)) {
            return ReadFailure("the file cannot be read" + Because(GetLastError()));
        }
        if (got == 0) break;
        done += got;
    }
    result.bytes.resize(done);
    result.ok = true;
    return result;
}

FileWriteResult Win32SnapshotFiles::WriteWholeFile(std::string_view path,
                                                   std::span<const std::uint8_t> bytes) {
    const std::string target(path);
    // Beside the target, so that the move stays within one volume and can
    // replace the target in one step, and created exclusively, so that no file
    // of the user's is ever overwritten.
    std::string temporary;
    FileHandle file(INVALID_HANDLE_VALUE);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == ERROR_FILE_EXISTS;
         ++attempt) {
        temporary = target + "." + std::to_string(attempt) + ".tmp";
        file.Reset(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file.IsOpen() ? ERROR_SUCCESS : GetLastError();
    }
    if (!file.IsOpen()) return WriteFailure("the file cannot be created" + Because(error));
    std::string failure;
    if (!WriteAll(file.Get(), bytes)) {
        failure = "the file cannot be written" + Because(GetLastError());
    } else if (!FlushFileBuffers(file.Get())) {
        failure = "the file cannot be written to the disk" + Because(GetLastError());
    } else if (!file.Close()) {
        failure = "the file cannot be written" + Because(GetLastError());
    } else if (!MoveFileExA(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failure = "the file cannot be replaced" + Because(GetLastError());
    }
    if (!failure.empty()) {
        if (file.IsOpen()) file.Close();
        DeleteFileA(temporary.c_str());
        return WriteFailure(std::move(failure));
    }
    FileWriteResult result;
    result.ok = true;
    return result;
}

std::string Win32SnapshotFiles::UpperCasePath(std::string_view path) const {
    std::string upper(path);
    if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

}  // namespace quellmark
