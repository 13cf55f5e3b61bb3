#include "platform/win32/win32_snapshot_files.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "ops/messages.h"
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

std::string Because(DWORD error) { return " (" + ErrorText(error) + ")"; }

std::string Bytes(unsigned long long count) {
    return Counted(static_cast<std::int64_t>(count), "byte");
}

// The device that the last name of `path` stands for (AUX, CON, NUL, PRN,
// COM1 to COM9, LPT1 to LPT9, in any case, whatever its extension), or empty.
// Windows opens the device for such a name in any directory, and so does Wine:
// "com1.snp" found on a network or Linux drive opens the serial port, whose
// read then waits for ever.
std::string DeviceNamed(std::string_view path) {
    std::string_view name = path;
    if (const std::size_t separator = name.find_last_of("\\/"); separator != name.npos) {
        name.remove_prefix(separator + 1);
    } else if (name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);  // "C:com1.snp"
    }
    name = name.substr(0, name.find('.'));
    // The system drops spaces and a colon after the device's name too.
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.remove_suffix(1);
    std::string upper;
    for (const char c : name) {
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper == "AUX" || upper == "CON" || upper == "NUL" || upper == "PRN") return upper;
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
        upper[3] >= '1' && upper[3] <= '9') {
        return upper;
    }
    return {};
}

// The directory part of `path` with its final separator, or a drive's "C:";
// empty for the current directory.
std::string DirectoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos) return path.substr(0, separator + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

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
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
        if (written == 0) {
            // Nothing moved, and nothing would on the next try either.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

FileReadResult Win32SnapshotFiles::ReadWholeFile(std::string_view path, std::size_t maxSize) {
    // Before opening: the opening itself already reaches the device.
    if (const std::string device = DeviceNamed(path); !device.empty()) {
        return ReadFailure("its name is that of the device " + device + ", not of a file");
    }
    const std::string name(path);
    FileHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return ReadFailure("the file cannot be opened" + Because(GetLastError()));
    // A pipe or a character device reads as empty or waits for ever.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) return ReadFailure("it is not a file on a disk");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        return ReadFailure("the file cannot be examined" + Because(GetLastError()));
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxSize) {
        return ReadFailure("the file is too large to be a snapshot (" +
                           Bytes(static_cast<unsigned long long>(size.QuadPart)) + ", at most " +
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
                                   Bytes(maxSize) + ")");
            }
            result.bytes.resize(std::min(done + 4096, maxSize + 1));
        }
        DWORD got = 0;
        if (!read_(file.Get(), result.bytes.data() + done,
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
    const std::string directory = DirectoryOf(target);
    // Beside the target, so that the move stays within one volume and can
    // replace the target in one step, and created exclusively, so that no file
    // of the user's is ever overwritten.
    std::string temporary;
    FileHandle file(INVALID_HANDLE_VALUE);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == ERROR_FILE_EXISTS;
         ++attempt) {
        temporary = directory + temporaryNames_();
        file.Reset(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file.IsOpen() ? ERROR_SUCCESS : GetLastError();
    }
    if (error == ERROR_FILE_EXISTS) return WriteFailure(AllTemporaryNamesTaken());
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
