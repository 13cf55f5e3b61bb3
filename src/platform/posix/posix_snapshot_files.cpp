#include "platform/posix/posix_snapshot_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "ops/messages.h"

namespace quellmark {
namespace {

// Owns one file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now, so that an error of a delayed write is seen; false on error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The directory part of `path` with its final "/"; empty for the current one.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Bytes(std::uintmax_t count) {
    return Counted(static_cast<std::int64_t>(count), "byte");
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

}  // namespace

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes, WriteRoutine write) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return ErrnoText(errno);
        }
        if (written == 0) {
            return "the system took no more after " + std::to_string(done) + " of " +
                   Bytes(bytes.size());
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

FileReadResult PosixSnapshotFiles::ReadWholeFile(std::string_view path, std::size_t maxSize) {
    // Without blocking: opening a named pipe for reading would otherwise wait
    // for a writer before the check below could refuse it.
    FileDescriptor file(::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) return ReadFailure("the file cannot be opened (" + ErrnoText(errno) + ")");
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return ReadFailure("the file cannot be examined (" + ErrnoText(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) return ReadFailure("it is not a file");
    // A regular file reads alike either way, but a network file system may
    // answer a non-blocking read with EAGAIN.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags == -1 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
        return ReadFailure("the file cannot be examined (" + ErrnoText(errno) + ")");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxSize) {
        return ReadFailure("the file is too large to be a snapshot (" +
                           Bytes(static_cast<std::uintmax_t>(status.st_size)) + ", at most " +
                           std::to_string(maxSize) + ")");
    }

    FileReadResult result;
    result.bytes.resize(static_cast<std::size_t>(status.st_size));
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
        const ssize_t got =
            read_(file.Get(), result.bytes.data() + done, result.bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return ReadFailure("the file cannot be read (" + ErrnoText(errno) + ")");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    result.bytes.resize(done);
    result.ok = true;
    return result;
}

FileWriteResult PosixSnapshotFiles::WriteWholeFile(std::string_view path,
                                                   std::span<const std::uint8_t> bytes) {
    const std::string target(path);
    const std::string directory = DirectoryOf(target);
    // Beside the target, so that the rename stays within one file system, and
    // created exclusively, so that no file of the user's is ever overwritten.
    std::string temporary;
    FileDescriptor file(-1);
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == EEXIST; ++attempt) {
        temporary = directory + temporaryNames_();
        file.Reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0666));
        error = file.IsOpen() ? 0 : errno;
    }
    if (error == EEXIST) return WriteFailure(AllTemporaryNamesTaken());
    if (!file.IsOpen()) {
        return WriteFailure("the file cannot be created (" + ErrnoText(error) + ")");
    }
    std::string failure;
    if (const std::string unwritten = WriteAll(file.Get(), bytes); !unwritten.empty()) {
        failure = "the file cannot be written (" + unwritten + ")";
    } else if (::fsync(file.Get()) != 0) {
        failure = "the file cannot be written to the disk (" + ErrnoText(errno) + ")";
    } else if (!file.Close()) {
        failure = "the file cannot be written (" + ErrnoText(errno) + ")";
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = "the file cannot be replaced (" + ErrnoText(errno) + ")";
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return WriteFailure(std::move(failure));
    }

    // The rename itself lasts only once the directory is on the disk too; the
    // file is saved either way, so a failure here is not one of the save.
    FileDescriptor folder(
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) ::fsync(folder.Get());

    FileWriteResult result;
    result.ok = true;
    return result;
}

std::string PosixSnapshotFiles::UpperCasePath(std::string_view path) const {
    std::string upper;
    upper.reserve(path.size());
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < path.size()) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, path.data() + at, path.size() - at, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            const char byte = path[at];
            upper += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
            state = {};
            ++at;
            continue;
        }
        if (length == 0) length = 1;  // a NUL
        char encoded[MB_LEN_MAX];
        std::mbstate_t out{};
        const std::size_t made =
            std::wcrtomb(encoded, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character))), &out);
        if (made == static_cast<std::size_t>(-1)) {
            upper.append(path.data() + at, length);
        } else {
            upper.append(encoded, made);
        }
        at += length;
    }
    return upper;
}

}  // namespace quellmark
