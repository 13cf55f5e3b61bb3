// The game's texts as UTF-8, and the line that records a message box.
#include "ui/text_codec.h"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

// Windows-1252 departs from Latin-1 only in 0x80 to 0x9F: 0x80 is U+20AC there and 0x9F is U+0178.
// The five bytes of that range without a character keep their number as C1 controls, so 0x81
// becomes C2 81 rather than being dropped.
TEST(TextCodecTest, Windows1252BytesBecomeTheirCharacters) {
    const struct {
        std::string given;
        std::string utf8;
    } cases[] = {
        {"oasis.jkl", "oasis.jkl"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},          // été
        {"\x80", "\xE2\x82\xAC"},                    // €
        {"\x9F", "\xC5\xB8"},                        // Ÿ
        {"\x85", "\xE2\x80\xA6"},                    // …
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8FromWindows1252(c.given), c.utf8) << c.given;
}

TEST(TextCodecTest, Utf16BecomesUtf8AndALoneSurrogateTheReplacement) {
    EXPECT_EQ(Utf8FromUtf16(u"Vela"), "Vela");
    EXPECT_EQ(Utf8FromUtf16(u"\u00E9\u4E2D"), "\xC3\xA9\xE4\xB8\xAD");
    // One character from two units, D83D DE00, gives one four-byte sequence. Either half alone
    // gives U+FFFD, and the "x" after a lone half survives.
    EXPECT_EQ(Utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, u'\xDE00')), "\xEF\xBF\xBD");
}

TEST(TextCodecTest, AMessageIsOneLineOfItsTitleAndText) {
    EXPECT_EQ(MessageLine("ERROR", "No File Selected."), "ERROR: No File Selected.");
    EXPECT_EQ(MessageLine("Success", "/HOME/U/A.SNP Saved Successfully"),
              "Success: /HOME/U/A.SNP Saved Successfully");
    // A CR LF pair counts as one line end: its one space and the two already there make three
    // before "sudo".
    EXPECT_EQ(MessageLine("ERROR", "Cannot open.\nRun:\r\n  sudo setcap x\r"),
              "ERROR: Cannot open. Run:   sudo setcap x ");
}

}  // namespace
}  // namespace quellmark
