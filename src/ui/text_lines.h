// A message's text broken into the lines a message box shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmark {

// How wide a piece of text is, in whatever unit the line width is given.
using TextMeasure = std::function<int(std::string_view)>;

// Breaks `text` into lines no wider than `width`: at each "\n", and between
// words, where the spaces at a break go. A word wider than a line of its own
// (a long path) is broken after the last path separator ("/" or "\") that
// keeps its piece within the line, else after the last character that does,
// never inside a UTF-8 character and never into an empty piece.
std::vector<std::string> BreakIntoLines(std::string_view text, int width,
                                        const TextMeasure& measure);

}  // namespace quellmark
