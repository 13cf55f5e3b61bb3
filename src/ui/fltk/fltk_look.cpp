#include "ui/fltk/fltk_look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "ui/forms.h"

namespace quellmark {
namespace {

// The first two free slots of FLTK's font table: the face and its bold.
constexpr Fl_Font kRegularSlot = FL_FREE_FONT;
constexpr Fl_Font kBoldSlot = FL_FREE_FONT + 1;

// Whether fontconfig has the family itself, not a substitute for it.
bool Installed(std::string_view family) {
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

Fl_Fontsize SizeAt(const FontStyle& style, int dpi) {
    return static_cast<Fl_Fontsize>(std::lround(style.pointSize * dpi / 72.0));
}

const FontStyle& EffectiveFont(const FormTable& table, const ControlRow& row) {
    return row.look.font.face.empty() ? table.font : row.look.font;
}

// The room a control leaves its caption, in pixels: a button's raised border,
// an option button's circle.
int CaptionRoom(const ControlRow& row, const PixelRect& place, Fl_Fontsize size) {
    switch (row.kind) {
        case ControlKind::Label: return place.width;
        case ControlKind::Button: return place.width - 2 * Fl::box_dx(FL_UP_BOX) - 2;
        case ControlKind::OptionButton: return place.width - size - 8;
        default: return -1;
    }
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

int ScreenDpi() {
    float horizontal = 0;
    float vertical = 0;
    Fl::screen_dpi(horizontal, vertical, 0);
    const int dpi = static_cast<int>(std::lround(vertical));
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int CaptionOverflow(std::string_view face, int dpi) {
    UseFace(face);
    int overflow = 0;
    for (const FormTable* table : {&MainForm(), &AboutForm(), &HelpForm(), &LoadSnapshotForm(),
                                   &SaveSnapshotForm()}) {
        for (const ControlRow& row : table->controls) {
            if (row.caption.empty()) continue;
            const FontStyle& font = EffectiveFont(*table, row);
            const Fl_Fontsize size = SizeAt(font, dpi);
            const int room = CaptionRoom(row, PixelsFromTwips(row.place, dpi), size);
            if (room < 0) continue;
            fl_font(font.bold ? kBoldSlot : kRegularSlot, size);
            const std::string caption(row.caption);
            const int width = static_cast<int>(std::ceil(fl_width(caption.c_str())));
            overflow = std::max(overflow, width - room);
        }
    }
    return overflow;
}

FltkLook::FltkLook(int dpi, std::span<const IconImage> icons)
    : dpi_(dpi > 0 ? dpi : ScreenDpi()), pictureSize_((32 * dpi_ + 48) / 96) {
    int leastOverflow = 0;
    for (std::string_view candidate : kCandidateFaces) {
        if (!Installed(candidate)) continue;
        const int overflow = CaptionOverflow(candidate, dpi_);
        if (face_.empty() || overflow < leastOverflow) {
            face_ = std::string(candidate);
            leastOverflow = overflow;
        }
        if (overflow <= 0) break;
    }
    if (face_.empty()) face_ = "sans";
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

Fl_Fontsize FltkLook::FontSize(const FontStyle& style) const { return SizeAt(style, dpi_); }

Fl_Color FltkLook::Colour(const quellmark::Colour& colour, Fl_Color fallback) {
    if (colour.kind != Colour::Kind::Rgb) return fallback;
    return fl_rgb_color(colour.red, colour.green, colour.blue);
}

// Windows' button face, which its dialogs and Wine's show.
Fl_Color FltkLook::FaceColour() { return fl_rgb_color(240, 240, 240); }

// As tall as Windows' menu bar: 19 pixels at 96 dpi.
int FltkLook::MenuBarHeight() const { return (19 * dpi_ + 48) / 96; }

}  // namespace quellmark
