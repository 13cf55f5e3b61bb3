/*
 * Checks the text rules behind the file, directory and drive lists: matching and sorting names,
 * normalising paths, finding the drive that holds a path and building the directory tree. The path
 * functions are handed kWindowsPaths or kPosixPaths as an argument, so both sets of rules are
 * tested in one run. The tests share no state. Where a test walks a table, it adds the row's input
 * to the failure message, as the line alone would not tell which row failed.
 */
#include "ui/file_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellmark {
namespace {

TEST(FileListsTest, PatternsMatchWholeNamesIgnoringCase) {
    // "?" takes exactly one character and "*" any run, an empty one included: "level?.snp" takes
    // "level1.snp" but not "level12.snp", and an empty name matches "*" but not "?".
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"oasis.snp", "*.snp", true},
        {"OASIS.SNP", "*.snp", true},
        {".snp", "*.snp", true},
        {"a.snp.snp", "*.snp", true},
        {"oasis.snpx", "*.snp", false},
        {"oasis.snp.tmp", "*.snp", false},
        {"oasis_snp", "*.snp", false},
        {"snp", "*.snp", false},
        {"oasis.sn", "*.snp", false},
        {"a.b.c", "*.?", true},
        {"level1.snp", "level?.snp", true},
        {"level12.snp", "level?.snp", false},
        {"", "*", true},
        {"", "?", false},
        {"abcabd", "*abd", true},
        {"abcab", "*ab*c", false},
    };
    // The row "abcabd" with "*abd" needs a retry: the first "ab" is followed by "c", so the star
    // has to grow to "abc" before the rest fits. A matcher that settled on the first "ab" would
    // fail here.
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(FileListsTest, NamesSortIgnoringCaseAndKeepTheirOrderWhenEqual) {
    std::vector<std::string> names = {"b.snp", "A.snp", "c.snp", "a.snp", "B.snp", "_x.snp"};
    SortIgnoringCase(names);
    // "A.snp" and "a.snp" count as equal, as do "b.snp" and "B.snp", so each pair must keep its
    // given order, which takes a stable sort. "_x.snp" comes first only if letters are compared in
    // lower case: "_" lies between "Z" and "a" in ASCII, so comparing in upper case would put it
    // last.
    EXPECT_EQ(names,
              (std::vector<std::string>{"_x.snp", "A.snp", "a.snp", "b.snp", "B.snp", "c.snp"}));
    EXPECT_TRUE(SameIgnoringCase("q:", "Q:"));
    // Only letter case is ignored; a difference in length still counts.
    EXPECT_FALSE(SameIgnoringCase("q:", "q:\\"));
}

// A drive root keeps its backslash, so that a file's path in it, root +
// "\" + name, holds two in a row.
TEST(FileListsTest, DirectoriesTakeTheFormTheListReports) {
    // A root is its own parent, so going up from one stays there. A bare drive or share gains a
    // closing backslash, while a deeper directory loses it. Forward slashes are turned round, but
    // letters keep the case they were given in.
    const struct {
        const char* given;
        const char* listed;
        const char* parent;
    } cases[] = {
        {"C:\\", "C:\\", "C:\\"},
        {"c:", "c:\\", "c:\\"},
        {"Z:\\work\\main\\", "Z:\\work\\main", "Z:\\work"},
        {"Z:\\work", "Z:\\work", "Z:\\"},
        {"Z:/work/main", "Z:\\work\\main", "Z:\\work"},
        {"\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server\\share\\maps\\", "\\\\server\\share\\maps", "\\\\server\\share\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListedDirectoryForm(kWindowsPaths, c.given), c.listed) << c.given;
        // The parent is taken from the raw path, not from the listed form, so a closing separator
        // must not count as a step: "Z:\work\main\" gives "Z:\work", not "Z:\work\main".
        EXPECT_EQ(ParentDirectory(kWindowsPaths, c.given), c.parent) << c.given;
    }
    // The root already ends in a separator, so none is added before the name; the next line shows
    // the case where one is.
    EXPECT_EQ(SubdirectoryPath(kWindowsPaths, "C:\\", "games"), "C:\\games");
    EXPECT_EQ(SubdirectoryPath(kWindowsPaths, "C:\\games", "jk"), "C:\\games\\jk");
}

// One root, "/"; a backslash is a character of a name like any other.
TEST(FileListsTest, PosixDirectoriesTakeTheFormTheListReports) {
    // Repeated slashes collapse, so "/home//u" is listed as "/home/u". The name "c:\" under the
    // root keeps its backslash and is not taken for a drive.
    const struct {
        const char* given;
        const char* listed;
        const char* parent;
    } cases[] = {
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"/home", "/home", "/"},
        {"/home/u/snp/", "/home/u/snp", "/home/u"},
        {"/home//u", "/home/u", "/home"},
        {"/maps/a\\b", "/maps/a\\b", "/maps"},
        {"/c:\\", "/c:\\", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListedDirectoryForm(kPosixPaths, c.given), c.listed) << c.given;
        EXPECT_EQ(ParentDirectory(kPosixPaths, c.given), c.parent) << c.given;
    }
    EXPECT_EQ(SubdirectoryPath(kPosixPaths, "/", "home"), "/home");
    EXPECT_EQ(SubdirectoryPath(kPosixPaths, "/home/u", "snp"), "/home/u/snp");
    EXPECT_EQ(SubdirectoryPath(kPosixPaths, "/home/u", "a\\b"), "/home/u/a\\b");
}

// Windows: the drive by its letter in any case; POSIX: the longest listed
// place that is the directory or one of its ancestors, in exact case.
TEST(FileListsTest, TheDriveOfADirectoryIsTheLongestListedPlaceThatHoldsIt) {
    const std::vector<std::string> windowsDrives = {"a:", "c:", "q:"};
    // The expected values below are positions in these lists. "/home/u" stands before
    // "/home/u/ext", so taking the first match would give 1 for "/home/u/ext/maps" where 3 is
    // expected.
    const std::vector<std::string> posixDrives = {"/", "/home/u", "/media/u/USB", "/home/u/ext"};
    const struct {
        PathRules rules;
        const std::vector<std::string>* drives;
        const char* path;
        int drive;
    } cases[] = {
        {kWindowsPaths, &windowsDrives, "Q:\\maps", 2},
        {kWindowsPaths, &windowsDrives, "c:\\", 1},
        {kWindowsPaths, &windowsDrives, "z:\\work", -1},
        {kWindowsPaths, &windowsDrives, "\\\\server\\share\\", -1},
        {kPosixPaths, &posixDrives, "/", 0},
        {kPosixPaths, &posixDrives, "/etc", 0},
        {kPosixPaths, &posixDrives, "/home/u", 1},
        {kPosixPaths, &posixDrives, "/home/u/snp", 1},
        {kPosixPaths, &posixDrives, "/home/uu", 0},
        {kPosixPaths, &posixDrives, "/home/U/snp", 0},
        {kPosixPaths, &posixDrives, "/media/u/USB/maps", 2},
        {kPosixPaths, &posixDrives, "/home/u/ext/maps", 3},
    };
    // "/home/uu" starts with the text "/home/u" but is not inside it, so a match must end at a
    // whole name; that row falls back to "/", index 0. A drive letter that is not listed, or a
    // network share, gives -1.
    for (const auto& c : cases) {
        EXPECT_EQ(DriveIndex(c.rules, *c.drives, c.path), c.drive) << c.path;
    }
    // With an empty list not even the root has a drive, so the result is -1 rather than index 0.
    EXPECT_EQ(DriveIndex(kPosixPaths, std::vector<std::string>{}, "/"), -1);
}

TEST(FileListsTest, TheTreeRunsFromTheRootThroughTheCurrentDirectoryToItsSubdirectories) {
    const std::vector<std::string> subdirectories = {"clean", "tampered"};
    // An entry holds its caption, its full path, its depth and whether it lies on the way to the
    // current directory. Here the way down takes depths 0 to 2, and both subdirectories share
    // depth 3, unmarked.
    EXPECT_EQ(DirectoryTree(kWindowsPaths, "Z:\\games\\jk", subdirectories),
              (std::vector<DirectoryEntry>{
                  {"Z:\\", "Z:\\", 0, true},
                  {"games", "Z:\\games", 1, true},
                  {"jk", "Z:\\games\\jk", 2, true},
                  {"clean", "Z:\\games\\jk\\clean", 3, false},
                  {"tampered", "Z:\\games\\jk\\tampered", 3, false},
              }));
    // In a root the way down is that single entry, so the subdirectories follow at depth 1.
    EXPECT_EQ(DirectoryTree(kWindowsPaths, "Q:\\", subdirectories),
              (std::vector<DirectoryEntry>{
                  {"Q:\\", "Q:\\", 0, true},
                  {"clean", "Q:\\clean", 1, false},
                  {"tampered", "Q:\\tampered", 1, false},
              }));
    // Server and share together form one root at depth 0, not two steps. Without subdirectories
    // the current directory is the last entry.
    EXPECT_EQ(DirectoryTree(kWindowsPaths, "\\\\server\\share\\maps", {}),
              (std::vector<DirectoryEntry>{
                  {"\\\\server\\share\\", "\\\\server\\share\\", 0, true},
                  {"maps", "\\\\server\\share\\maps", 1, true},
              }));
    EXPECT_EQ(DirectoryTree(kPosixPaths, "/home/u/snp", subdirectories),
              (std::vector<DirectoryEntry>{
                  {"/", "/", 0, true},
                  {"home", "/home", 1, true},
                  {"u", "/home/u", 2, true},
                  {"snp", "/home/u/snp", 3, true},
                  {"clean", "/home/u/snp/clean", 4, false},
                  {"tampered", "/home/u/snp/tampered", 4, false},
              }));
    EXPECT_EQ(DirectoryTree(kPosixPaths, "/", subdirectories),
              (std::vector<DirectoryEntry>{
                  {"/", "/", 0, true},
                  {"clean", "/clean", 1, false},
                  {"tampered", "/tampered", 1, false},
              }));
    // A backslash in a name is no step of the tree.
    EXPECT_EQ(DirectoryTree(kPosixPaths, "/a\\b", {}),
              (std::vector<DirectoryEntry>{{"/", "/", 0, true}, {"a\\b", "/a\\b", 1, true}}));
}

}  // namespace
}  // namespace quellmark
