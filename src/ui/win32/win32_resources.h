// The GDI objects that all of Quellmark's windows share: fonts and brushes
// made once per look, the program's icons, and the display's dpi.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/form_table.h"
#include "ui/twips.h"
#include "ui/win32/win32_handles.h"

namespace quellmark {

class Win32Resources {
public:
    // `iconResource` names the program's icon in the executable's resources;
    // `dpi` 0 takes the display's.
    Win32Resources(HINSTANCE instance, int iconResource, int dpi = 0);

    Win32Resources(const Win32Resources&) = delete;
    Win32Resources& operator=(const Win32Resources&) = delete;

    HINSTANCE Instance() const { return instance_; }
    int Dpi() const { return dpi_; }
    int Pixels(int twips) const { return PixelsFromTwips(twips, dpi_); }
    PixelRect Pixels(const TwipsRect& rect) const { return PixelsFromTwips(rect, dpi_); }

    // A face that is not installed, or only as bitmaps none of which is drawn
    // at the style's size on this display, is replaced by the first installed
    // scalable one of a few that look alike.
    HFONT Font(const FontStyle& style);
    // A solid brush of an RGB colour.
    HBRUSH Brush(const Colour& colour);

    HICON LargeIcon() const { return largeIcon_.Get(); }
    HICON SmallIcon() const { return smallIcon_.Get(); }
    // The icon as a picture box shows it: 32 x 32 at 96 dpi, scaled with the
    // display.
    HICON PictureIcon() const { return pictureIcon_.Get(); }
    int PictureIconSize() const { return pictureIconSize_; }

private:
    std::wstring InstalledFace(std::string_view face, LONG characterHeight) const;

    struct FontEntry {
        FontStyle style;
        UniqueFont font;
    };
    struct BrushEntry {
        Colour colour;
        UniqueBrush brush;
    };

    HINSTANCE instance_;
    int dpi_;
    std::vector<FontEntry> fonts_;
    std::vector<BrushEntry> brushes_;
    UniqueIcon largeIcon_;
    UniqueIcon smallIcon_;
    UniqueIcon pictureIcon_;
    int pictureIconSize_;
};

COLORREF ColourRef(const Colour& colour);

}  // namespace quellmark
