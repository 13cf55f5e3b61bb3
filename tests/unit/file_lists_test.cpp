#include "ui/file_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellmark {
namespace {

TEST(FileListsTest, PatternsMatchWholeNamesIgnoringCase) {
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
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(FileListsTest, NamesSortIgnoringCaseAndKeepTheirOrderWhenEqual) {
    std::vector<std::string> names = {"b.snp", "A.snp", "c.snp", "a.snp", "B.snp", "_x.snp"};
    SortIgnoringCase(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{"_x.snp", "A.snp", "a.snp", "b.snp", "B.snp", "c.snp"}));
    EXPECT_TRUE(SameIgnoringCase("q:", "Q:"));
    EXPECT_FALSE(SameIgnoringCase("q:", "q:\\"));
}

// A drive root keeps its backslash, so that a file's path in it, root +
// "\" + name, holds two in a row.
TEST(FileListsTest, DirectoriesTakeTheFormTheListReports) {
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
        EXPECT_EQ(ListedDirectoryForm(c.given), c.listed) << c.given;
        EXPECT_EQ(ParentDirectory(c.given), c.parent) << c.given;
    }
    EXPECT_EQ(SubdirectoryPath("C:\\", "games"), "C:\\games");
    EXPECT_EQ(SubdirectoryPath("C:\\games", "jk"), "C:\\games\\jk");
    EXPECT_EQ(DriveOf("q:\\maps"), "q:");
    EXPECT_EQ(DriveOf("\\\\server\\share\\"), "");
}

TEST(FileListsTest, TheTreeRunsFromTheRootThroughTheCurrentDirectoryToItsSubdirectories) {
    const std::vector<std::string> subdirectories = {"clean", "tampered"};
    EXPECT_EQ(DirectoryTree("Z:\\games\\jk", subdirectories),
              (std::vector<DirectoryEntry>{
                  {"Z:\\", "Z:\\", 0, true},
                  {"games", "Z:\\games", 1, true},
                  {"jk", "Z:\\games\\jk", 2, true},
                  {"clean", "Z:\\games\\jk\\clean", 3, false},
                  {"tampered", "Z:\\games\\jk\\tampered", 3, false},
              }));
    EXPECT_EQ(DirectoryTree("Q:\\", subdirectories), (std::vector<DirectoryEntry>{
                                                         {"Q:\\", "Q:\\", 0, true},
                                                         {"clean", "Q:\\clean", 1, false},
                                                         {"tampered", "Q:\\tampered", 1, false},
                                                     }));
    EXPECT_EQ(DirectoryTree("\\\\server\\share\\maps", {}),
              (std::vector<DirectoryEntry>{
                  {"\\\\server\\share\\", "\\\\server\\share\\", 0, true},
                  {"maps", "\\\\server\\share\\maps", 1, true},
              }));
}

}  // namespace
}  // namespace quellmark
