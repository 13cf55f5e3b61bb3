// Between the texts Quellmark handles and the UTF-8 of toolkits that draw
// Unicode: the game's 8-bit level names (Windows-1252, the code page of the
// game's Wine process) and its UTF-16 player names.
#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// Every byte one character; the five bytes that Windows-1252 leaves undefined
// become the control characters of the same number, as Windows maps them.
std::string Utf8FromWindows1252(std::string_view text);

// A surrogate without its partner becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// `TITLE: text` on one line, as the message boxes are recorded on standard
// error: each line break of the text becomes a space.
std::string MessageLine(std::string_view title, std::string_view text);

}  // namespace quellmark
