#include "ui/win32/win32_resources.h"

#include <cmath>
#include <string_view>

namespace quellmark {
namespace {

// Tried in this order when a table's face is not installed; each keeps the
// metrics of the classic dialog font closely enough for the fixed layouts.
constexpr std::wstring_view kFallbackFaces[] = {L"Microsoft Sans Serif", L"Tahoma", L"Arial"};

int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(std::wstring_view face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    face.copy(query.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    WindowDc screen;
    EnumFontFamiliesExW(screen.Get(), &query, NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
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
    if (FaceInstalled(wanted)) return wanted;
    for (std::wstring_view fallback : kFallbackFaces) {
        if (FaceInstalled(fallback)) return std::wstring(fallback);
    }
    return wanted;  // the font mapper's choice
}

HFONT Win32Resources::Font(const FontSpec& spec) {
    for (const FontEntry& entry : fonts_) {
        if (entry.spec == spec) return entry.font.Get();
    }
    LOGFONTW font{};
    // A negative height asks for the character height, which is how point
    // sizes are meant: 8.25 pt is 11 pixels at 96 dpi.
    font.lfHeight = -static_cast<LONG>(std::lround(spec.pointSize * dpi_ / 72.0));
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = InstalledFace(spec.face);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    fonts_.push_back({spec, UniqueFont(CreateFontIndirectW(&font))});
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
