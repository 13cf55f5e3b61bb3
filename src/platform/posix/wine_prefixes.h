// Where a Linux player's Windows games keep their files: the drive C: of
// each Wine prefix in the usual places, for the snapshot dialogs' drive
// list, so that a snapshot file saved by the Windows build inside the
// game's prefix is one click away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellmark {

// The library folders a Steam libraryfolders.vdf names, in its order: the
// "path" values of today's format (any depth, any letter case of the key),
// and the numbered absolute paths directly inside the outer block of the
// older one. Escapes ("\\", "\"") are undone. Text that breaks off, a
// brace too many or a string left open ends the reading with what was
// read; at most kMostSteamLibraries are given.
inline constexpr std::size_t kMostSteamLibraries = 64;
std::vector<std::string> SteamLibraryFolders(std::string_view vdf);

struct PrefixDrive {
    std::string path;     // the prefix's drive_c, its real path
    std::string caption;  // as the drive list shows it: "C: (~/.wine)", "C: (Steam 32380)"
};

// The drives C: of the Wine prefixes in `home`'s .wine, in `winePrefix`
// (the environment's WINEPREFIX, "" for none), and in
// steamapps/compatdata/APPID/pfx of every Steam library: the Steam
// installations in ~/.steam/steam and ~/.local/share/Steam and the
// libraries their steamapps/libraryfolders.vdf names. In that order, the
// Steam ones by application id; each real folder once, the first place it
// was found giving its caption. A prefix whose drive_c cannot be listed, or
// whose path leads nowhere (a broken or looping link), is left out without
// a word. Bounded: a vdf of at most 1 MiB, kMostSteamLibraries libraries,
// kMostPrefixesPerLibrary prefixes in each.
inline constexpr std::size_t kMostPrefixesPerLibrary = 1024;
std::vector<PrefixDrive> FindPrefixDrives(const std::string& home, const std::string& winePrefix);

}  // namespace quellmark
