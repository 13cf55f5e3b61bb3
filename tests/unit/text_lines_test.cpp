// A message box's lines: broken at spaces and line ends, a long path after
// its separators, never inside a UTF-8 character.
#include "ui/text_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quellmark {
namespace {

// One unit per character, as a fixed-width face measures.
int Characters(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx and are left out. In C3 A9 the first byte masks to
    // C0 and counts, the second to 80 and does not, so the pair measures 1.
    int count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The width is in the units of the measuring function, here characters. The description also
// becomes the test's name, so it has to stay unique among the rows.
struct LinesCase {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
};

class BreakIntoLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(BreakIntoLinesTest, EveryLineFitsAndNothingIsLost) {
    const LinesCase& c = GetParam();
    const std::vector<std::string> lines = BreakIntoLines(c.text, c.width, Characters);
    // The exact comparison shows lost or moved text; the width check after it also catches a row
    // whose own expected lines are too long.
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(Characters(line), c.width) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BreakIntoLinesTest,
    ::testing::Values(
        LinesCase{"a short message", "No File Selected.", 40, {"No File Selected."}},
        LinesCase{"words", "Level Has Been Restored!", 10, {"Level Has", "Been", "Restored!"}},
        LinesCase{"the spaces at a break go, those within a line stay",
                  "NOTE 1:  two  spaces", 9, {"NOTE 1:", "two", "spaces"}},
        LinesCase{"a path longer than the line, after its separators",
                  "/home/player/.wine/drive_c/games/snapshots/level.snp", 20,
                  {"/home/player/.wine/", "drive_c/games/", "snapshots/level.snp"}},
        LinesCase{"a Windows path", "C:\\GAMES\\JEDI\\SNAPSHOTS\\LEVEL.SNP", 16,
                  {"C:\\GAMES\\JEDI\\", "SNAPSHOTS\\", "LEVEL.SNP"}},
        LinesCase{"a path in a sentence starts a line of its own",
                  "Directory /a/bb/ccc/dddd cannot be read.", 12,
                  {"Directory", "/a/bb/ccc/", "dddd cannot", "be read."}},
        LinesCase{"a word without separators, between characters", "ABCDEFGHIJ", 4,
                  {"ABCD", "EFGH", "IJ"}},
        LinesCase{"no piece splits a UTF-8 character",
                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 2,
                  {"\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
        LinesCase{"line ends, and an empty line between", "one\n\ntwo", 10,
                  {"one", "", "two"}},
        LinesCase{"leading spaces stay on their line", "   indented text", 11,
                  {"   indented", "text"}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names. Descriptions that
        // differ only in punctuation would therefore collide.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // The cast keeps a negative char away from isalnum, whose behaviour is undefined for
            // it.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// No character fits a width of 0, so a line must take at least one regardless, or the breaking
// would never advance. These lines are wider than asked, which is why the case stands apart from
// the rows above.
TEST(BreakIntoLines, ANarrowerLineThanOneCharacterStillEnds) {
    const std::vector<std::string> lines = BreakIntoLines("ab", 0, Characters);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quellmark
