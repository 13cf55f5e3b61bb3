// What all of Quellmark's FLTK windows share: the desktop's dpi, the face
// that stands in for "MS Sans Serif" and its sizes, colours and the
// program's icon.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_RGB_Image.H>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/form_table.h"
#include "ui/twips.h"

namespace quellmark {

// One square picture of the program's icon: size x size pixels, 4 bytes each
// (red, green, blue, alpha), row by row from the top.
struct IconImage {
    int size = 0;
    const unsigned char* rgba = nullptr;
};

// The faces tried, in this order, for "MS Sans Serif": the first installed
// one in which every caption of every window and every line of the Help
// list fits its control. Liberation Sans keeps Arial's widths, close to the
// classic dialog font's.
inline constexpr std::string_view kCandidateFaces[] = {"Liberation Sans", "Arimo", "Nimbus Sans",
                                                       "FreeSans", "DejaVu Sans"};

// Whether fontconfig has the family itself, not a substitute for it.
bool FaceInstalled(std::string_view family);

// The pixel sizes of the tables' texts in one face: the captions of 8.25 pt
// and below, the larger ones (13.5 pt), and the lines of a list box filled
// from its table (the Help list, 8.25 pt).
struct FaceSizes {
    Fl_Fontsize small = 0;
    Fl_Fontsize large = 0;
    Fl_Fontsize listItems = 0;
};

// The sizes in proportion to the dpi: 8.25 pt is 11 pixels at 96 dpi.
FaceSizes NominalSizes(int dpi);

// A face fitted to the tables at one dpi: each kind of text at its nominal
// pixel size unless some of it sticks out of its control there, then at the
// largest smaller size, down to a fifth less, in which all of it fits.
// `overflow` is how far the widest text still sticks out at those sizes, in
// pixels (0: all fits).
struct FittedFace {
    FaceSizes sizes;
    int overflow = 0;
};
// Needs the display open.
FittedFace FitFace(std::string_view face, int dpi);
// The largest overflow of any text at `sizes` in `face` (0: all fits).
int TextOverflow(std::string_view face, int dpi, const FaceSizes& sizes);

// An option button's round glyph at `dpi`: 13 pixels across at 96 dpi, and
// the gap between it and the caption.
int OptionGlyphDiameter(int dpi);
int OptionGlyphGap(int dpi);
// Windows' scroll bars: 17 pixels wide at 96 dpi.
int ScrollbarWidth(int dpi);

class FltkLook {
public:
    // `dpi` 0 takes the desktop's (DesktopDpi); the display must be open.
    FltkLook(int dpi, std::span<const IconImage> icons);
    FltkLook(const FltkLook&) = delete;
    FltkLook& operator=(const FltkLook&) = delete;

    int Dpi() const { return dpi_; }
    int Pixels(int twips) const { return PixelsFromTwips(twips, dpi_); }
    PixelRect Pixels(const TwipsRect& rect) const { return PixelsFromTwips(rect, dpi_); }

    const std::string& Face() const { return face_; }
    Fl_Font Font(const FontStyle& style) const;
    // The character height of a caption of the style, in pixels: 8.25 pt is
    // 11 at 96 dpi, or less where the face needs it (FitFace).
    Fl_Fontsize FontSize(const FontStyle& style) const;
    // The same for the lines of a list box filled from its table.
    Fl_Fontsize ListItemSize() const { return sizes_.listItems; }
    const FaceSizes& Sizes() const { return sizes_; }

    // A table's colour, or `fallback` for the default one.
    static Fl_Color Colour(const Colour& colour, Fl_Color fallback);
    // The colour of a window's face where the table gives none.
    static Fl_Color FaceColour();

    // The menu bar above a window's client area, which the tables do not
    // count, as the title bar and the border.
    int MenuBarHeight() const;

    // The icon as a picture box shows it: 32 x 32 at 96 dpi, scaled with the
    // display.
    const Fl_RGB_Image* PictureIcon() const { return picture_.get(); }
    int PictureIconSize() const { return pictureSize_; }
    // Every size of the icon, for the windows' title bars and task lists.
    std::span<const Fl_RGB_Image* const> WindowIcons() const { return windowIconPointers_; }

private:
    int dpi_;
    std::string face_;
    FaceSizes sizes_;
    std::vector<std::unique_ptr<Fl_RGB_Image>> windowIcons_;
    std::vector<const Fl_RGB_Image*> windowIconPointers_;
    std::unique_ptr<Fl_RGB_Image> picture_;
    int pictureSize_;
};

}  // namespace quellmark
