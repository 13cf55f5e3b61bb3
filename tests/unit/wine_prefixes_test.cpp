// The Wine prefixes the drive list offers: Steam's libraryfolders.vdf read as
// Steam writes it (and as it breaks off), and the drives C: found in a fake
// home folder built in a temporary directory, with its links, duplicates,
// loops and a folder that cannot be listed.
#include "platform/posix/wine_prefixes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/posix_directory_listing.h"
#include "temporary_directory.h"

namespace quellmark {
namespace {

namespace fs = std::filesystem;

struct VdfCase {
    const char* what;
    std::string vdf;
    std::vector<std::string> folders;
};

class SteamLibraryFoldersTest : public ::testing::TestWithParam<VdfCase> {};

TEST_P(SteamLibraryFoldersTest, ReadsThePathsItNames) {
    EXPECT_EQ(SteamLibraryFolders(GetParam().vdf), GetParam().folders);
}

// Today's file, as Steam writes it: tabs, numbered blocks, apps with sizes.
const char kTodays[] =
    "\"libraryfolders\"\n{\n"
    "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
    "\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"4410339468736405913\"\n"
    "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"352475010\"\n\t\t\t\"32380\"\t\t\"161\"\n\t\t}\n"
    "\t}\n"
    "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/SteamLibrary\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n"
    "}\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SteamLibraryFoldersTest,
    ::testing::Values(
        VdfCase{"todays", kTodays, {"/home/u/.local/share/Steam", "/mnt/games/SteamLibrary"}},
        VdfCase{"older",
                "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1585000000\"\n"
                "\t\"ContentStatsID\"\t\t\"-123\"\n\t\"1\"\t\t\"/media/disk/SteamLibrary\"\n}\n",
                {"/media/disk/SteamLibrary"}},
        VdfCase{"escapes, a key in capitals, comments and bare words",
                "// written by hand\nlibraryfolders { 0 { PATH \"/games/with \\\"quotes\\\"\" }\n"
                "1 { \"path\" \"/a\\\\b\" } }",
                {"/games/with \"quotes\"", "/a\\b"}},
        VdfCase{"a file that breaks off keeps what was read",
                "\"libraryfolders\" { \"0\" { \"path\" \"/first\" } \"1\" { \"path\" \"/sec",
                {"/first"}},
        VdfCase{"a closing brace too many ends it",
                "\"a\" { \"path\" \"/one\" } } \"b\" { \"path\" \"/two\" }", {"/one"}},
        VdfCase{"nothing at all", "", {}},
        VdfCase{"numbers inside a block are no paths",
                "\"libraryfolders\" { \"0\" { \"apps\" { \"1\" \"/not/a/library\" } } }", {}}),
    [](const ::testing::TestParamInfo<VdfCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(SteamLibraryFolders, ManyEntriesAreBounded) {
    std::string vdf = "\"libraryfolders\" {";
    for (int i = 0; i < 1000; ++i) vdf += " \"" + std::to_string(i) + "\" { \"path\" \"/l\" }";
    vdf += " }";
    EXPECT_EQ(SteamLibraryFolders(vdf).size(), kMostSteamLibraries);
}

// A home folder as a player's looks, in a temporary directory.
class FakeHome : public ::testing::Test {
protected:
    FakeHome() : home_(root_.Path() / "home" / "u") { fs::create_directories(home_); }

    std::string Home() const { return home_.string(); }
    std::string Real(const fs::path& path) const { return fs::canonical(path).string(); }

    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string Library(const fs::path& path) {
        return "\t\"x\"\n\t{\n\t\t\"path\"\t\t\"" + path.string() + "\"\n\t}\n";
    }

    testing::TemporaryDirectory root_;
    fs::path home_;
};

TEST_F(FakeHome, EveryPrefixOnceWithACaptionAPlayerKnows) {
    // ~/.wine, a prefix of WINEPREFIX given with a trailing slash, Steam in
    // ~/.local/share/Steam (with ~/.steam/steam a link to it, as Steam
    // makes it) naming a second library outside the home folder.
    fs::create_directories(home_ / ".wine/drive_c/users");
    fs::create_directories(home_ / "Games/jk/drive_c");
    const fs::path steam = home_ / ".local/share/Steam";
    const fs::path library = root_.Path() / "mnt/SteamLibrary";
    fs::create_directories(steam / "steamapps/compatdata/32380/pfx/drive_c");
    fs::create_directories(steam / "steamapps/compatdata/4000/pfx/drive_c");
    fs::create_directories(steam / "steamapps/compatdata/0/pfx");  // no drive_c
    fs::create_directories(library / "steamapps/compatdata/32390/pfx/drive_c");
    fs::create_directories(home_ / ".steam");
    fs::create_directory_symlink(steam, home_ / ".steam/steam");
    Write(steam / "steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n" + Library(steam) + Library(library) + "}\n");

    const std::vector<PrefixDrive> drives =
        FindPrefixDrives(Home(), (home_ / "Games/jk/").string());
    const std::vector<PrefixDrive> expected = {
        {Real(home_ / ".wine/drive_c"), "C: (~/.wine)"},
        {Real(home_ / "Games/jk/drive_c"), "C: (~/Games/jk)"},
        {Real(steam / "steamapps/compatdata/4000/pfx/drive_c"), "C: (Steam 4000)"},
        {Real(steam / "steamapps/compatdata/32380/pfx/drive_c"), "C: (Steam 32380)"},
        {Real(library / "steamapps/compatdata/32390/pfx/drive_c"), "C: (Steam 32390)"},
    };
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drives[i].path, expected[i].path) << i;
        EXPECT_EQ(drives[i].caption, expected[i].caption) << i;
    }

    // The listing puts them after "/" and the home folder, shown by caption.
    PosixDirectoryListing listing(Home(), "nobody-here", (home_ / "Games/jk").string());
    const std::vector<std::string> listed = listing.Drives();
    ASSERT_EQ(listed.size(), 2 + expected.size());
    EXPECT_EQ(listed[0], "/");
    EXPECT_EQ(listed[1], Home());
    EXPECT_EQ(listing.DriveCaption(listed[1]), Home());
    EXPECT_EQ(listed[2], expected[0].path);
    EXPECT_EQ(listing.DriveCaption(listed[2]), "C: (~/.wine)");
    EXPECT_EQ(listing.DriveCaption(listed[5]), "C: (Steam 32380)");
}

TEST_F(FakeHome, WhatLeadsNowhereIsLeftOutWithoutAWord) {
    const fs::path compatdata = home_ / ".steam/steam/steamapps/compatdata";
    // A looping link, a broken one, a prefix that is a file, and WINEPREFIX
    // naming the very ~/.wine through a link: none but ~/.wine is offered.
    fs::create_directories(home_ / ".wine/drive_c");
    fs::create_directories(compatdata / "1/pfx/drive_c");
    fs::create_directory_symlink(compatdata / "1/pfx/drive_c", compatdata / "1/pfx/drive_c/x");
    fs::create_directories(compatdata / "2/pfx");
    fs::create_symlink(compatdata / "2/pfx/loop", compatdata / "2/pfx/drive_c");
    fs::create_symlink(compatdata / "2/pfx/drive_c", compatdata / "2/pfx/loop");
    fs::create_directories(compatdata / "3/pfx");
    fs::create_symlink(root_.Path() / "gone", compatdata / "3/pfx/drive_c");
    Write(compatdata / "4/pfx/drive_c", "not a folder");
    fs::create_directory_symlink(home_ / ".wine", home_ / "wine-link");
    // A vdf that is a FIFO would hold a reader forever.
    ASSERT_EQ(::mkfifo((home_ / ".steam/steam/steamapps/libraryfolders.vdf").c_str(), 0600), 0);

    const std::vector<PrefixDrive> drives =
        FindPrefixDrives(Home(), (home_ / "wine-link").string());
    ASSERT_EQ(drives.size(), 2u);  // ~/.wine, and the prefix whose drive_c holds a loop
    EXPECT_EQ(drives[0].caption, "C: (~/.wine)");
    EXPECT_EQ(drives[1].caption, "C: (Steam 1)");

    // A folder that may not be listed is left out as well; root may list any.
    if (::geteuid() != 0) {
        fs::permissions(compatdata / "1/pfx/drive_c", fs::perms::none);
        EXPECT_EQ(FindPrefixDrives(Home(), "").size(), 1u);
        fs::permissions(compatdata / "1/pfx/drive_c", fs::perms::owner_all);
    }
}

TEST_F(FakeHome, TheDirectoryListShowsFoldersThatBeginWithADot) {
    fs::create_directories(home_ / ".wine");
    fs::create_directories(home_ / "snapshots");
    Write(home_ / ".hidden.snp", "");
    Write(home_ / "shown.snp", "");
    PosixDirectoryListing listing(Home(), "");
    DirectoryContents contents = listing.List(Home());
    std::sort(contents.subdirectories.begin(), contents.subdirectories.end());
    EXPECT_EQ(contents.subdirectories, (std::vector<std::string>{".wine", "snapshots"}));
    EXPECT_EQ(contents.files, (std::vector<std::string>{"shown.snp"}));
    EXPECT_EQ(contents.problem, "");
}

}  // namespace
}  // namespace quellmark
