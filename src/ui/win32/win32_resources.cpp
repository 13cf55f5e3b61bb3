#include "ui/win32/win32_resources.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quellmark {
namespace {

// Tried in this order when a table's face cannot be used; each is scalable,
// draws bold at every size, and keeps the widths of the classic dialog font
// closely enough for the fixed layouts. Windows has the first; under Wine
// "Arial" is Liberation Sans, which Wine's own Tahoma only follows because its
// bold comes out regular at all but the smallest sizes.
constexpr std::wstring_view kFallbackFaces[] = {L"Microsoft Sans Serif", L"Arial",
                                                L"Liberation Sans", L"Tahoma"};

struct FaceInfo {
    bool installed = false;
    bool scalable = false;  // TrueType or vector, not only bitmaps
    std::vector<LONG> bitmapHeights;  // character heights of the bitmap sizes, in pixels
};

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW* metrics, DWORD fontType,
                      LPARAM context) {
    auto& info = *reinterpret_cast<FaceInfo*>(context);
    info.installed = true;
    if ((fontType & RASTER_FONTTYPE) == 0) {
        info.scalable = true;
    } else {
        info.bitmapHeights.push_back(metrics->tmHeight - metrics->tmInternalLeading);
    }
    return 1;
}

FaceInfo FindFace(std::wstring_view face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    face.copy(query.lfFaceName, LF_FACESIZE - 1);
    FaceInfo info;
    WindowDc screen;
    EnumFontFamiliesExW(screen.Get(), &query, NoteFace, reinterpret_cast<LPARAM>(&info), 0);
    return info;
}

// A bitmap face serves only the sizes it was drawn at: any other size, and
// its bold, comes out as the nearest drawn size in regular weight.
bool Serves(const FaceInfo& info, LONG characterHeight) {
    return info.scalable || std::find(info.bitmapHeights.begin(), info.bitmapHeights.end(),
                                      characterHeight) != info.bitmapHeights.end();
}

int ScreenDpi() {
    WindowDc screen;
    const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : 96;
}

UniqueIcon LoadProgramIcon(HINSTANCE instance, int resource, int size) {
    return UniqueIcon(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace

COLORREF ColourRef(const Colour& colour) { return RGB(colour.red, colour.green, colour.blue); }

Win32Resources::Win32Resources(HINSTANCE instance, int iconResource, int dpi)
    : instance_(instance),
      dpi_(dpi > 0 ? dpi : ScreenDpi()),
      largeIcon_(LoadProgramIcon(instance, iconResource, GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadProgramIcon(instance, iconResource, GetSystemMetrics(SM_CXSMICON))),
      pictureIconSize_(MulDiv(32, dpi_, 96)) {
    pictureIcon_ = LoadProgramIcon(instance, iconResource, pictureIconSize_);
}

std::wstring Win32Resources::InstalledFace(std::string_view face, LONG characterHeight) const {
    const std::wstring wanted(face.begin(), face.end());
    const FaceInfo info = FindFace(wanted);
    if (info.installed && Serves(info, characterHeight)) return wanted;
    for (std::wstring_view fallback : kFallbackFaces) {
        const FaceInfo alike = FindFace(fallback);
        if (alike.installed && alike.scalable) return std::wstring(fallback);
    }
    return wanted;  // the font mapper's choice
}

HFONT Win32Resources::Font(const FontStyle& style) {
    for (const FontEntry& entry : fonts_) {
        if (entry.style == style) return entry.font.Get();
    }
    LOGFONTW font{};
    // A negative height asks for the character height, which is how point
    // sizes are meant: 8.25 pt is 11 pixels at 96 dpi.
    const LONG characterHeight = static_cast<LONG>(std::lround(style.pointSize * dpi_ / 72.0));
    font.lfHeight = -characterHeight;
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = InstalledFace(style.face, characterHeight);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    fonts_.push_back({style, UniqueFont(CreateFontIndirectW(&font))});
    return fonts_.back().font.Get();
}

HBRUSH Win32Resources::Brush(const Colour& colour) {
    for (const BrushEntry& entry : brushes_) {
        if (entry.colour == colour) return entry.brush.Get();
    }
    brushes_.push_back({colour, UniqueBrush(CreateSolidBrush(ColourRef(colour)))});
    return brushes_.back().brush.Get();
}

}  // namespace quellmark
