// The usage instructions that the Help window lists, one item per line, in
// order. Blank lines are a single space.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quellmark {

inline constexpr std::size_t kHelpLineCount = 99;

std::span<const std::string_view> HelpLines();

}  // namespace quellmark
