// The few widgets FLTK lacks for the form tables, or draws otherwise than the
// tables mean: a window whose overlapping controls keep their order when one
// is redrawn, a caption drawn as it stands (no "@" symbols, no "&" keys), a
// one-pixel line, the icon picture, an option button that leaves its check
// to the form session, lists that find a line as its name is typed, and a
// directory list drawn as a tree of folders.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Widget.H>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_lists.h"

namespace quellmark {

// A form's window. Its controls may overlap (the stacked ANTI-HACK buttons
// share a row of pixels), and the later one in the window lies on top: a
// control redrawn on its own would paint over the ones above it, so they
// are redrawn with it.
class FormWindow final : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;

protected:
    void draw() override;
};

// A label: one line of text from the top of its rectangle, left or centred,
// clipped at its edges, over its background unless that is transparent.
class CaptionBox final : public Fl_Widget {
public:
    CaptionBox(int x, int y, int w, int h);

    void SetCaption(std::string utf8);
    const std::string& Caption() const { return caption_; }
    void SetCentred(bool centred) { centred_ = centred; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }

    // The pointer's coming, moving and going, while it has a tool tip: FLTK
    // shows a widget's tip only once it has taken the pointer's entry.
    // Clicks pass through to the window, as on a label of Windows.
    int handle(int event) override;

protected:
    void draw() override;

private:
    std::string caption_;
    bool centred_ = false;
    bool transparent_ = false;
};

// A straight line in its colour(); the widget's rectangle is the line.
class LineMark final : public Fl_Widget {
public:
    LineMark(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

protected:
    void draw() override;
};

// The icon at the top left of its rectangle, over its colour().
class PictureBox final : public Fl_Widget {
public:
    PictureBox(int x, int y, int w, int h, const Fl_RGB_Image* image)
        : Fl_Widget(x, y, w, h), image_(image) {}

protected:
    void draw() override;

private:
    const Fl_RGB_Image* image_;
};

// Shows the value it is given; a click or the space bar only calls back, so
// that which option is selected stays the form session's to say. Drawn as
// Windows draws one: a sunken ring around a white well, a black dot in it
// only when selected, the caption after it.
class OptionButton final : public Fl_Round_Button {
public:
    OptionButton(int x, int y, int w, int h, int dpi)
        : Fl_Round_Button(x, y, w, h), dpi_(dpi) {}
    int handle(int event) override;

protected:
    void draw() override;

private:
    int dpi_;
};

// A list as Windows' list box is used: typed letters select the next line
// that begins with them (letters typed within a second of each other make
// one beginning; the same letter again steps on through the lines that begin
// with it), Home and End select the first and the last line, each a change
// of the selection as Up and Down make one; with the focus and no line
// selected, a focus frame stands where the first line shown is, or would be.
class ListBrowser : public Fl_Hold_Browser {
public:
    ListBrowser(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {}
    int handle(int event) override;
    // New lines, none selected; what was typed before goes with the old.
    void SetLines(std::span<const std::string> lines);

protected:
    void draw() override;

private:
    // Selects the line that the letters typed so far, and `typed` now at
    // server time `time` (in milliseconds), lead to.
    void TypeAhead(std::string_view typed, unsigned long time);

    std::string typed_;
    unsigned long typedAt_ = 0;
};

// One line per folder of the directory list: indented by its depth, an open
// folder for the root, the ancestors and the current directory.
class FolderBrowser final : public ListBrowser {
public:
    FolderBrowser(int x, int y, int w, int h) : ListBrowser(x, y, w, h) {}

    void SetEntries(std::span<const DirectoryEntry> entries, std::vector<std::string> utf8Names);
    void SetLineHeight(int height) { lineHeight_ = height; }

protected:
    int item_height(void* item) const override;
    int item_width(void* item) const override;
    void item_draw(void* item, int x, int y, int w, int h) const override;

private:
    int Indent(int depth) const;

    std::vector<DirectoryEntry> entries_;
    int lineHeight_ = 16;
};

}  // namespace quellmark
