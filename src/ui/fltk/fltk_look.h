// What all of Quellmark's FLTK windows share: the display's dpi, the face
// that stands in for "MS Sans Serif", colours and the program's icon.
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
// one in which every caption of every window fits its control. Liberation
// Sans keeps Arial's widths, close to the classic dialog font's.
inline constexpr std::string_view kCandidateFaces[] = {"Liberation Sans", "Arimo", "Nimbus Sans",
                                                       "FreeSans", "DejaVu Sans"};

// How far the widest caption of the tables sticks out of its control in
// `face`, in pixels at `dpi` (0: every one fits). Needs the display open.
int CaptionOverflow(std::string_view face, int dpi);

class FltkLook {
public:
    // `dpi` 0 takes the screen's; the display must be open.
    FltkLook(int dpi, std::span<const IconImage> icons);
    FltkLook(const FltkLook&) = delete;
    FltkLook& operator=(const FltkLook&) = delete;

    int Dpi() const { return dpi_; }
    int Pixels(int twips) const { return PixelsFromTwips(twips, dpi_); }
    PixelRect Pixels(const TwipsRect& rect) const { return PixelsFromTwips(rect, dpi_); }

    const std::string& Face() const { return face_; }
    Fl_Font Font(const FontStyle& style) const;
    // The character height of the style, in pixels: 8.25 pt is 11 at 96 dpi.
    Fl_Fontsize FontSize(const FontStyle& style) const;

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
    std::vector<std::unique_ptr<Fl_RGB_Image>> windowIcons_;
    std::vector<const Fl_RGB_Image*> windowIconPointers_;
    std::unique_ptr<Fl_RGB_Image> picture_;
    int pictureSize_;
};

}  // namespace quellmark
