// Twips (1440 to the inch) to pixels of a display with `dpi` dots per inch:
// 15 twips to the pixel at 96 dpi.
#pragma once

#include "ui/form_table.h"

namespace quellmark {

inline constexpr int kTwipsPerInch = 1440;

// Rounds to the nearest pixel, halves away from zero.
constexpr int PixelsFromTwips(int twips, int dpi) {
    const long long scaled = static_cast<long long>(twips) * dpi;
    const long long half = kTwipsPerInch / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kTwipsPerInch
                                        : -((-scaled + half) / kTwipsPerInch));
}

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr bool operator==(const PixelRect&) const = default;
};

// The edges are converted, not the sizes, so that rectangles that touch in
// twips touch in pixels at every dpi.
constexpr PixelRect PixelsFromTwips(const TwipsRect& rect, int dpi) {
    const int left = PixelsFromTwips(rect.left, dpi);
    const int top = PixelsFromTwips(rect.top, dpi);
    return {left, top, PixelsFromTwips(rect.Right(), dpi) - left,
            PixelsFromTwips(rect.Bottom(), dpi) - top};
}

}  // namespace quellmark
