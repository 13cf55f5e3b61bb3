// The few widgets FLTK lacks for the form tables, or draws otherwise than the
// tables mean: a caption drawn as it stands (no "@" symbols, no "&" keys), a
// one-pixel line, the icon picture, an option button that leaves its check
// to the form session, and a directory list drawn as a tree of folders.
#pragma once

#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Widget.H>

#include <span>
#include <string>
#include <vector>

#include "ui/file_lists.h"

namespace quellmark {

// A label: one line of text from the top of its rectangle, left or centred,
// clipped at its edges, over its background unless that is transparent.
class CaptionBox final : public Fl_Widget {
public:
    CaptionBox(int x, int y, int w, int h);

    void SetCaption(std::string utf8);
    const std::string& Caption() const { return caption_; }
    void SetCentred(bool centred) { centred_ = centred; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }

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
// Windows draws one: a white circle, a black dot when selected, the caption
// after it.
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

// One line per folder of the directory list: indented by its depth, an open
// folder for the root, the ancestors and the current directory.
class FolderBrowser final : public Fl_Hold_Browser {
public:
    FolderBrowser(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {}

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
