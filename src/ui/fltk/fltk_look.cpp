#include "ui/fltk/fltk_look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "ui/fltk/fltk_x11.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

// The first two free slots of FLTK's font table: the face and its bold.
constexpr Fl_Font kRegularSlot = FL_FREE_FONT;
constexpr Fl_Font kBoldSlot = FL_FREE_FONT + 1;

// FLTK keeps the very pointer that names a slot's font, and reads the old
// one when the slot is named again: every name given lives for the run.
const char* KeptName(std::string name) {
    static std::set<std::string> names;
    return names.insert(std::move(name)).first->c_str();
}

// FLTK names an Xft face by its family with one leading letter for the style.
void UseFace(std::string_view face) {
    Fl::set_font(kRegularSlot, KeptName(" " + std::string(face)));
    Fl::set_font(kBoldSlot, KeptName("B" + std::string(face)));
}

// The tables use 8.25 pt, and 13.5 pt for "Get Player Names".
bool IsLarge(const FontStyle& style) { return style.pointSize > 9; }

Fl_Fontsize NominalSize(double pointSize, int dpi) {
    return static_cast<Fl_Fontsize>(std::lround(pointSize * dpi / 72.0));
}

Fl_Fontsize SizeOf(const FontStyle& style, const FaceSizes& sizes) {
    return IsLarge(style) ? sizes.large : sizes.small;
}

const FontStyle& EffectiveFont(const FormTable& table, const ControlRow& row) {
    return row.look.font.face.empty() ? table.font : row.look.font;
}

// How far `text`, in the current font, sticks out of `width` x `height`.
int Overflow(std::string_view text, int width, int height) {
    const std::string copy(text);
    const int textWidth = static_cast<int>(std::ceil(fl_width(copy.c_str())));
    return std::max(textWidth - width, fl_height() - height);
}

// The texts that are sized together: the captions of 8.25 pt, those of 13.5
// pt, and the lines of a list box filled from its table (the Help list).
enum class SizeClass { SmallCaptions, LargeCaptions, ListItems };

Fl_Fontsize& SizeOf(FaceSizes& sizes, SizeClass sizeClass) {
    switch (sizeClass) {
        case SizeClass::SmallCaptions: return sizes.small;
        case SizeClass::LargeCaptions: return sizes.large;
        case SizeClass::ListItems: break;
    }
    return sizes.listItems;
}

// The largest overflow of the tables' texts of one class at `sizes`, in the
// face the slots name.
int OverflowOf(SizeClass sizeClass, int dpi, const FaceSizes& sizes) {
    int overflow = 0;
    for (const FormTable* table : {&MainForm(), &AboutForm(), &HelpForm(), &LoadSnapshotForm(),
                                   &SaveSnapshotForm()}) {
        for (const ControlRow& row : table->controls) {
            const FontStyle& font = EffectiveFont(*table, row);
            const PixelRect place = PixelsFromTwips(row.place, dpi);
            const bool items = row.kind == ControlKind::ListBox;
            if (items != (sizeClass == SizeClass::ListItems)) continue;
            if (!items && IsLarge(font) != (sizeClass == SizeClass::LargeCaptions)) continue;
            fl_font(font.bold ? kBoldSlot : kRegularSlot,
                    items ? sizes.listItems : SizeOf(font, sizes));
            switch (row.kind) {
                case ControlKind::Label:
                    if (row.caption.empty()) break;
                    overflow = std::max(overflow, Overflow(row.caption, place.width, place.height));
                    break;
                case ControlKind::Button: {
                    // Across within the raised border, a pixel to spare on
                    // each side; a button's caption may touch its border.
                    const int border = Fl::box_dx(FL_UP_BOX) + 1;
                    overflow = std::max(
                        overflow, Overflow(row.caption, place.width - 2 * border, place.height));
                    break;
                }
                case ControlKind::OptionButton: {
                    const int glyph = OptionGlyphDiameter(dpi) + OptionGlyphGap(dpi);
                    overflow = std::max(
                        overflow, Overflow(row.caption, place.width - glyph, place.height));
                    break;
                }
                case ControlKind::ListBox: {
                    if (!row.items) break;
                    // Inside the sunken border and left of the scroll bar,
                    // less the 3 pixels FLTK leaves on each side of an item.
                    const int room = place.width - 2 * Fl::box_dx(FL_DOWN_BOX) -
                                     ScrollbarWidth(dpi) - 6;
                    for (std::string_view item : row.items()) {
                        overflow = std::max(overflow, Overflow(item, room, place.height));
                    }
                    break;
                }
                default: break;
            }
        }
    }
    return overflow;
}

Fl_RGB_Image* ScaledIcon(std::span<const IconImage> icons, int size) {
    const IconImage* best = nullptr;
    for (const IconImage& icon : icons) {
        if (icon.size == size) best = &icon;
    }
    if (!best) {
        // The smallest one no smaller than wanted, else the largest.
        for (const IconImage& icon : icons) {
            const bool bigEnough = icon.size >= size;
            if (!best || (bigEnough && (best->size < size || icon.size < best->size)) ||
                (!bigEnough && best->size < size && icon.size > best->size)) {
                best = &icon;
            }
        }
    }
    if (!best || !best->rgba) return nullptr;
    Fl_RGB_Image image(best->rgba, best->size, best->size, 4);
    return static_cast<Fl_RGB_Image*>(image.copy(size, size));
}

}  // namespace

bool FaceInstalled(std::string_view family) {
    const std::string name(family);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch) {
        found = FcStrCmpIgnoreCase(matched, reinterpret_cast<const FcChar8*>(name.c_str())) == 0;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

int OptionGlyphDiameter(int dpi) { return (13 * dpi + 48) / 96; }

int OptionGlyphGap(int dpi) { return (4 * dpi + 48) / 96; }

int ScrollbarWidth(int dpi) { return (17 * dpi + 48) / 96; }

FaceSizes NominalSizes(int dpi) {
    return {NominalSize(8.25, dpi), NominalSize(13.5, dpi), NominalSize(8.25, dpi)};
}

int TextOverflow(std::string_view face, int dpi, const FaceSizes& sizes) {
    UseFace(face);
    int overflow = 0;
    for (const SizeClass sizeClass :
         {SizeClass::SmallCaptions, SizeClass::LargeCaptions, SizeClass::ListItems}) {
        overflow = std::max(overflow, OverflowOf(sizeClass, dpi, sizes));
    }
    return overflow;
}

FittedFace FitFace(std::string_view face, int dpi) {
    UseFace(face);
    FittedFace fitted{NominalSizes(dpi), 0};
    for (const SizeClass sizeClass :
         {SizeClass::SmallCaptions, SizeClass::LargeCaptions, SizeClass::ListItems}) {
        Fl_Fontsize& size = SizeOf(fitted.sizes, sizeClass);
        const auto least = static_cast<Fl_Fontsize>(std::ceil(size * 0.8));
        int overflow = OverflowOf(sizeClass, dpi, fitted.sizes);
        while (overflow > 0 && size > least) {
            --size;
            overflow = OverflowOf(sizeClass, dpi, fitted.sizes);
        }
        fitted.overflow = std::max(fitted.overflow, overflow);
    }
    return fitted;
}

FltkLook::FltkLook(int dpi, std::span<const IconImage> icons)
    : dpi_(dpi > 0 ? dpi : DesktopDpi()), pictureSize_((32 * dpi_ + 48) / 96) {
    int leastOverflow = 0;
    for (std::string_view candidate : kCandidateFaces) {
        if (!FaceInstalled(candidate)) continue;
        const FittedFace fitted = FitFace(candidate, dpi_);
        if (face_.empty() || fitted.overflow < leastOverflow) {
            face_ = std::string(candidate);
            sizes_ = fitted.sizes;
            leastOverflow = fitted.overflow;
        }
        if (fitted.overflow <= 0) break;
    }
    if (face_.empty()) {
        face_ = "sans";
        sizes_ = FitFace(face_, dpi_).sizes;
    }
    UseFace(face_);

    for (const IconImage& icon : icons) {
        if (!icon.rgba) continue;
        windowIcons_.push_back(std::make_unique<Fl_RGB_Image>(icon.rgba, icon.size, icon.size, 4));
        windowIconPointers_.push_back(windowIcons_.back().get());
    }
    picture_.reset(ScaledIcon(icons, pictureSize_));
}

Fl_Font FltkLook::Font(const FontStyle& style) const {
    return style.bold ? kBoldSlot : kRegularSlot;
}

Fl_Fontsize FltkLook::FontSize(const FontStyle& style) const { return SizeOf(style, sizes_); }

Fl_Color FltkLook::Colour(const quellmark::Colour& colour, Fl_Color fallback) {
    if (colour.kind != Colour::Kind::Rgb) return fallback;
    return fl_rgb_color(colour.red, colour.green, colour.blue);
}

// Windows' button face, which its dialogs and Wine's show.
Fl_Color FltkLook::FaceColour() { return fl_rgb_color(240, 240, 240); }

// As tall as Windows' menu bar: 19 pixels at 96 dpi.
int FltkLook::MenuBarHeight() const { return (19 * dpi_ + 48) / 96; }

}  // namespace quellmark
