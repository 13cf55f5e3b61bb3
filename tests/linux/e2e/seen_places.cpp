/*
 * Finds a control's row by name and turns its twips into a pixel on the screen, using the window's
 * position and size as the display reports them at the call.
 */
#include "seen_places.h"

#include <stdexcept>
#include <string>

namespace quellmark::linuxtest {

const TwipsPlace& PlaceOf(const SeenForm& form, std::string_view control) {
    for (const SeenControl& row : form.controls) {
        if (row.name == control) return row.place;
    }
    throw std::runtime_error(std::string(form.caption) + " has no control " +
                             std::string(control));
}

TestDisplay::Point PointOf(const TestDisplay& display, int dpi, xcb_window_t window,
                           const SeenForm& form, std::string_view control, int dx, int dy) {
    const TwipsPlace& place = PlaceOf(form, control);
    const TestDisplay::Point origin = display.Origin(window);
    const TestDisplay::Point size = display.Size(window);
    // What the window has beyond the client height is the menu bar: at 96 dpi 3000 twips are 200
    // pixels, so a 220 pixel window gives 20.
    const int clientTop = size.y - PixelsOf(form.clientHeight, dpi);
    const int left = PixelsOf(place.left, dpi);
    const int top = PixelsOf(place.top, dpi);
    const int x = dx >= 0 ? left + dx : PixelsOf(place.left + place.width / 2, dpi);
    const int y = dy >= 0 ? top + dy : PixelsOf(place.top + place.height / 2, dpi);
    return {origin.x + x, origin.y + clientTop + y};
}

}  // namespace quellmark::linuxtest
