// The look at the desktop's dpi: the Xft.dpi resource that desktops set on
// the root window, else the screen's (96 on the private display); and the
// face and sizes in which every caption and every line of the Help list is
// whole, at the dpi a desktop commonly asks for.
#include <gtest/gtest.h>

#include <string>

#include "ui/fltk/fltk_look.h"
#include "ui/fltk/fltk_x11.h"
// X's own headers last: their macros clash with GoogleTest's names.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

namespace quellmark {
namespace {

// Sets the root window's RESOURCE_MANAGER as xrdb does, and removes it again.
class Resources {
public:
    explicit Resources(const std::string& text) {
        fl_open_display();
        XChangeProperty(fl_display, RootWindow(fl_display, 0), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(fl_display, False);
    }
    ~Resources() {
        XDeleteProperty(fl_display, RootWindow(fl_display, 0), XA_RESOURCE_MANAGER);
        XSync(fl_display, False);
    }
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
};

TEST(DesktopDpi, FollowsXftDpiElseTheScreen) {
    struct Case {
        const char* resources;
        int dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120.4\nXft.hinting:\t1\n", 120},
        {"*dpi:\t192\n", 192},
        {"Xft.dpi:\tlarge\n", 96},
        {"Xft.dpi:\t5000\n", 96},
        {"Xft.antialias:\t1\n", 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        const Resources resources(c.resources);
        EXPECT_EQ(DesktopDpi(), c.dpi);
    }
    EXPECT_EQ(DesktopDpi(), 96);  // the private display's screen
}

TEST(FittedFace, EveryTextIsWholeAtTheDesktopsCommonDpi) {
    fl_open_display();
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        const FltkLook look(dpi, {});
        EXPECT_EQ(look.Face(), "Liberation Sans") << "scripts/setup installs it";
        EXPECT_EQ(TextOverflow(look.Face(), dpi, look.Sizes()), 0);
        // No smaller than a fifth under the size in proportion to the dpi.
        const FaceSizes nominal = NominalSizes(dpi);
        EXPECT_GE(look.Sizes().small * 5, nominal.small * 4);
        EXPECT_GE(look.Sizes().listItems * 5, nominal.listItems * 4);
    }
    // At 96 dpi the captions keep the classic sizes: 8.25 pt in 11 pixels,
    // "Get Player Names" at 13.5 pt in 18.
    const FltkLook classic(96, {});
    EXPECT_EQ(classic.Sizes().small, 11);
    EXPECT_EQ(classic.Sizes().large, 18);
}

// Without Liberation Sans a wider face stands in, made smaller until as much
// as it can of each text fits.
TEST(FittedFace, AWiderFaceIsMadeSmaller) {
    fl_open_display();
    if (!FaceInstalled("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    const FittedFace fitted = FitFace("DejaVu Sans", 96);
    EXPECT_LT(fitted.sizes.small, 11);
    EXPECT_LT(fitted.overflow, TextOverflow("DejaVu Sans", 96, NominalSizes(96)));
}

}  // namespace
}  // namespace quellmark
