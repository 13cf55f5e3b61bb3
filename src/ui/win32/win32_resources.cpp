#include "ui/win32/win32_resources.h"

#include <cmath>
#include <string_view>

namespace quellmark {
namespace {

// Tried in this order when a table's face cannot be used; each is scalable
// and keeps the metrics of the classic dialog font closely enough for the
// fixed layouts.
constexpr std::wstring_view kFallbackFaces[] = {L"Microsoft Sans Serif", L"Tahoma", L"Arial"};

struct FaceInfo {
    bool installed = false;
    bool scalable = false;  // TrueType or vector, not only bitmaps
};

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD fontType, LPARAM context) {
    auto& info = *reinterpret_cast<FaceInfo*>(context);
    info.installed = true;
    info.scalable = info.scalable || (fontType & RASTER_FONTTYPE) == 0;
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

Win32Resources::Win32Resources(HINSTANCE instance, int iconResource)
    : instance_(instance),
      dpi_(ScreenDpi()),
      largeIcon_(LoadProgramIcon(instance, iconResource, GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadProgramIcon(instance, iconResource, GetSystemMetrics(SM_CXSMICON))),
      pictureIconSize_(MulDiv(32, dpi_, 96)) {
    pictureIcon_ = LoadProgramIcon(instance, iconResource, pictureIconSize_);
}

std::wstring Win32Resources::InstalledFace(std::string_view face) const {
    const std::wstring wanted(face.begin(), face.end());
    // A bitmap face such as "MS Sans Serif" has its pixel sizes drawn for
    // 96 dpi; at any other dpi it would come out too small and without bold.
    const FaceInfo info = FindFace(wanted);
    if (info.installed && (info.scalable || dpi_ == 96)) return wanted;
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
    font.lfHeight = -static_cast<LONG>(std::lround(style.pointSize * dpi_ / 72.0));
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = InstalledFace(style.face);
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
