/*
 * Finds the drive_c folders of Wine prefixes: the one in the home folder, the one of the given
 * prefix, then those that Steam keeps per application in its libraries. The libraries are the
 * installation folders themselves and the folders named in their libraryfolders.vdf, which
 * VdfTokens splits and SteamLibraryFolders interprets. Libraries and drives alike pass through
 * ListableDirectory, whose resolved path is the key for telling duplicates, so a place reached in
 * two ways appears once, with the caption it got first. What cannot be read is passed over without
 * an error.
 */
#include "platform/posix/wine_prefixes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

namespace quellmark {
namespace {

// 1 MiB; a larger file is ignored whole, not cut short.
constexpr std::size_t kMostVdfBytes = std::size_t{1} << 20;

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tokens of Valve's KeyValues text: strings, quoted or bare, braces,
// and "//" comments to the end of the line.
class VdfTokens {
public:
    enum class Kind { String, Open, Close, End };
    struct Token {
        Kind kind = Kind::End;
        std::string text;
    };

    // Keeps only a view, so the text must outlive the tokens.
    explicit VdfTokens(std::string_view text) : text_(text) {}

    Token Next() {
        SkipSpaceAndComments();
        if (at_ >= text_.size()) return {};
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            return {c == '{' ? Kind::Open : Kind::Close, {}};
        }
        if (c == '"') return Quoted();
        // The character here is no space, brace or quote, so the loop takes at least one and
        // Next() always moves on. Comments are looked for only between tokens: a bare a//b is one
        // string.
        const std::size_t start = at_;
        while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != '{' &&
               text_[at_] != '}' && text_[at_] != '"') {
            ++at_;
        }
        return {Kind::String, std::string(text_.substr(start, at_ - start))};
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (IsSpace(text_[at_])) {
                ++at_;
            } else if (text_.substr(at_, 2) == "//") {
                // A comment on a last line without a newline runs to the end of the text.
                const std::size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // A string left open at the end of the text is no token.
    Token Quoted() {
        std::string value;
        // Starts on the opening quote and steps over it. Braces and "//" inside the quotes are
        // plain text.
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return {Kind::String, std::move(value)};
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                const char escaped = text_[++at_];
                value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                value += c;
            }
        }
        // The position is now at the end of the text, so every later Next() gives End as well.
        return {};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Owns an open descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice, perhaps after its number had gone to another
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

struct DirectoryCloser {
    void operator()(DIR* stream) const { ::closedir(stream); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

// A regular file of at most `most` bytes, or nothing. Checked on the opened
// file, which a FIFO or a device in its place cannot hold up.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t most) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > most) {
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked again while reading, as the file may have grown since fstat.
        if (text.size() > most) return std::nullopt;
    }
    return text;
}

// The real path of a directory this process can list, or nothing: what
// does not exist, loops, or may not be read.
std::optional<std::string> ListableDirectory(const std::string& path) {
    // A relative path would depend on the current directory.
    if (path.empty() || path[0] != '/') return std::nullopt;
    // Given a null buffer, realpath allocates the result with malloc, hence free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    const DirectoryStream stream(::opendir(real.get()));
    if (!stream) return std::nullopt;
    // readdir returns null both at the end and on an error, and only errno tells the two apart.
    errno = 0;
    if (!::readdir(stream.get()) && errno != 0) return std::nullopt;
    return std::string(real.get());
}

// The names in `directory` but "." and "..", at most `most` of them.
std::vector<std::string> Names(const std::string& directory, std::size_t most) {
    std::vector<std::string> names;
    const DirectoryStream stream(::opendir(directory.c_str()));
    if (!stream) return names;
    while (names.size() < most) {
        const dirent* entry = ::readdir(stream.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// Application ids in their numeric order, other names after them.
bool ComesFirst(const std::string& a, const std::string& b) {
    const bool aNumber = AllDigits(a);
    const bool bNumber = AllDigits(b);
    if (aNumber != bNumber) return aNumber;
    // Fewer digits mean a smaller number, so ids are compared without converting them, and none
    // can overflow: 570 comes before 32380, though as text it would come after.
    if (aNumber && a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `path` with the home folder written "~".
std::string Tilde(const std::string& home, const std::string& path) {
    const std::string base = WithoutTrailingSlashes(home);
    // The slash after the base keeps out neighbours with a longer name: with the home /home/u,
    // /home/u/games becomes ~/games, but /home/user2 stays. A home of "/" shortens nothing.
    if (base.size() > 1 && path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
        path[base.size()] == '/') {
        return "~" + path.substr(base.size());
    }
    return path;
}

// Gathers drives in the order they are added. The resolved path is what is stored, and a later
// caption for the same path is dropped.
class DriveCollector {
public:
    void Add(const std::string& driveC, std::string caption) {
        const std::optional<std::string> real = ListableDirectory(driveC);
        if (real && seen_.insert(*real).second) drives_.push_back({*real, std::move(caption)});
    }
    std::vector<PrefixDrive> Take() { return std::move(drives_); }

private:
    std::set<std::string> seen_;
    std::vector<PrefixDrive> drives_;
};

// The Steam libraries of the installations in the home folder, each once.
std::vector<std::string> SteamLibraries(const std::string& home) {
    std::vector<std::string> libraries;
    std::set<std::string> seen;
    auto add = [&](const std::string& folder) {
        if (libraries.size() >= kMostSteamLibraries) return;
        const std::optional<std::string> real = ListableDirectory(folder);
        if (real && seen.insert(*real).second) libraries.push_back(*real);
    };
    for (const char* installation : {"/.steam/steam", "/.local/share/Steam"}) {
        const std::string root = home + installation;
        // The installation is a library itself, so it counts even if its list of folders cannot be
        // read.
        add(root);
        const std::optional<std::string> vdf =
            ReadSmallFile(root + "/steamapps/libraryfolders.vdf", kMostVdfBytes);
        if (!vdf) continue;
        // The two installation paths are often links to one folder; the names read a second time
        // are then dropped by `seen`.
        for (const std::string& folder : SteamLibraryFolders(*vdf)) add(folder);
    }
    return libraries;
}

}  // namespace

// Reads strings in pairs, a key and its value; a brace after a key opens the block it names. Two
// layouts are understood: "1" { "path" "/mnt/games" } and the flat "1" "/mnt/games" directly
// inside the outermost block. Both give /mnt/games.
std::vector<std::string> SteamLibraryFolders(std::string_view vdf) {
    std::vector<std::string> folders;
    VdfTokens tokens(vdf);
    int depth = 0;
    std::optional<std::string> key;
    while (folders.size() < kMostSteamLibraries) {
        VdfTokens::Token token = tokens.Next();
        switch (token.kind) {
            case VdfTokens::Kind::End: return folders;
            case VdfTokens::Kind::Open:
                ++depth;
                // The key named the block; left in place, it would take the block's first string
                // as its value and shift every pair after it.
                key.reset();
                break;
            case VdfTokens::Kind::Close:
                // A brace that closes nothing ends the reading, with the folders found so far
                // kept; depth never falls below 0.
                if (depth == 0) return folders;
                --depth;
                key.reset();
                break;
            case VdfTokens::Kind::String:
                if (!key) {
                    key = std::move(token.text);
                    break;
                }
                // "path" counts at any depth, a numeric key only at depth 1 and with an absolute
                // path as its value. A pair such as "570" "1234" in a nested block is passed over.
                if (SameIgnoringCase(*key, "path") ||
                    (depth == 1 && AllDigits(*key) && token.text.starts_with('/'))) {
                    folders.push_back(std::move(token.text));
                }
                key.reset();
                break;
        }
    }
    return folders;
}

std::vector<PrefixDrive> FindPrefixDrives(const std::string& home, const std::string& winePrefix) {
    DriveCollector drives;
    // A relative home is treated as none.
    const bool hasHome = !home.empty() && home[0] == '/';
    if (hasHome) drives.Add(home + "/.wine/drive_c", "C: (~/.wine)");
    if (!winePrefix.empty() && winePrefix[0] == '/') {
        // Without its trailing slashes the prefix gives a tidy caption: /home/u/games/ under the
        // home /home/u shows as C: (~/games).
        const std::string prefix = WithoutTrailingSlashes(winePrefix);
        drives.Add(prefix + "/drive_c", "C: (" + (hasHome ? Tilde(home, prefix) : prefix) + ")");
    }
    // Without a home there is nowhere to look for Steam, so the given prefix is the only
    // candidate.
    if (!hasHome) return drives.Take();
    for (const std::string& library : SteamLibraries(home)) {
        const std::string compatdata = library + "/steamapps/compatdata";
        std::vector<std::string> ids = Names(compatdata, kMostPrefixesPerLibrary);
        std::sort(ids.begin(), ids.end(), ComesFirst);
        for (const std::string& id : ids) {
            // Names that are no application id are tried too; Add drops those without a listable
            // pfx/drive_c. The folder 570 gives "C: (Steam 570)".
            drives.Add(compatdata + "/" + id + "/pfx/drive_c", "C: (Steam " + id + ")");
        }
    }
    return drives.Take();
}

}  // namespace quellmark
