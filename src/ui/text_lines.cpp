#include "ui/text_lines.h"

namespace quellmark {
namespace {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Whether a piece may end before byte `at`: not in the middle of a UTF-8
// character.
bool CharacterStartsAt(std::string_view text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The length of the longest beginning of `word` within `width`: one that
// ends after a path separator if there is such, else any; at least one
// character.
std::size_t FittingPiece(std::string_view word, int width, const TextMeasure& measure) {
    std::size_t afterSeparator = 0;
    std::size_t anyEnd = 0;
    for (std::size_t end = 1; end <= word.size(); ++end) {
        if (!CharacterStartsAt(word, end)) continue;
        if (measure(word.substr(0, end)) > width) break;
        anyEnd = end;
        if (IsPathSeparator(word[end - 1])) afterSeparator = end;
    }
    if (afterSeparator > 0) return afterSeparator;
    if (anyEnd > 0) return anyEnd;
    std::size_t first = 1;
    while (!CharacterStartsAt(word, first)) ++first;
    return first;
}

void BreakParagraph(std::string_view paragraph, int width, const TextMeasure& measure,
                    std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
        const std::size_t wordAt = paragraph.find_first_not_of(' ', at);
        if (wordAt == std::string_view::npos) break;
        const std::string_view spaces = paragraph.substr(at, wordAt - at);
        std::size_t wordEnd = paragraph.find(' ', wordAt);
        if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
        std::string_view word = paragraph.substr(wordAt, wordEnd - wordAt);
        at = wordEnd;

        std::string candidate = line;
        candidate.append(spaces).append(word);
        if (measure(candidate) <= width) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
        } else if (!spaces.empty()) {
            // Leading spaces belong to the paragraph's first line.
            line.assign(spaces);
        }
        std::string_view rest = word;
        while (measure(line + std::string(rest)) > width) {
            const std::size_t piece = FittingPiece(rest, width - measure(line), measure);
            // A last character wider than the line stays on the line it begins.
            if (piece == rest.size()) break;
            lines.push_back(line + std::string(rest.substr(0, piece)));
            line.clear();
            rest.remove_prefix(piece);
        }
        line += rest;
    }
    lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> BreakIntoLines(std::string_view text, int width,
                                        const TextMeasure& measure) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        BreakParagraph(text.substr(at, end == std::string_view::npos ? std::string_view::npos
                                                                     : end - at),
                       width, measure, lines);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace quellmark
