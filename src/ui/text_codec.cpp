/*
 * Converts 8-bit and UTF-16 text to UTF-8 and flattens messages to one line. Both converters
 * reduce their input to code points and pass each to AppendUtf8, which writes the bytes. No state
 * is kept between calls, and empty text gives an empty conversion.
 */
#include "ui/text_codec.h"

#include <array>
#include <cstdint>

namespace quellmark {
namespace {

// 0x80 to 0x9F; the rest of Windows-1252 is ISO 8859-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Expects a code point up to 0x10FFFF that is no surrogate; the callers see to that. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    auto byte = [&](std::uint32_t value) { out += static_cast<char>(value); };
    const auto c = static_cast<std::uint32_t>(code);
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Utf8FromWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and break the
        // range test and the index.
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte);
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            // Consumes one unit only, so D83D 0041 becomes U+FFFD and then "A".
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string MessageLine(std::string_view title, std::string_view text) {
    std::string line(title);
    line += ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dropping the "\r" of a "\r\n" pair leaves one space for the pair, not two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    return line;
}

}  // namespace quellmark
