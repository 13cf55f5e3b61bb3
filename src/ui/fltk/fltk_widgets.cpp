#include "ui/fltk/fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quellmark {

CaptionBox::CaptionBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_NO_BOX);
    clear_visible_focus();
}

void CaptionBox::SetCaption(std::string utf8) {
    if (utf8 == caption_) return;
    caption_ = std::move(utf8);
    // A transparent caption lies over what its window draws there.
    if (transparent_ && window()) {
        window()->damage(FL_DAMAGE_ALL, x(), y(), w(), h());
    } else {
        redraw();
    }
}

void CaptionBox::draw() {
    if (!transparent_) {
        fl_color(color());
        fl_rectf(x(), y(), w(), h());
    }
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    const int length = static_cast<int>(caption_.size());
    const int width = static_cast<int>(std::lround(fl_width(caption_.c_str(), length)));
    const int left = centred_ ? x() + (w() - width) / 2 : x();
    // The plain call draws the text as it stands.
    fl_draw(caption_.c_str(), length, left, y() + fl_height() - fl_descent());
    fl_pop_clip();
}

// One pixel wide, both end points included, so that corners meet.
void LineMark::draw() {
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
}

void PictureBox::draw() {
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    if (!image_) return;
    fl_push_clip(x(), y(), w(), h());
    const_cast<Fl_RGB_Image*>(image_)->draw(x(), y());
    fl_pop_clip();
}

int OptionButton::handle(int event) {
    switch (event) {
        case FL_ENTER:
        case FL_LEAVE:
        case FL_DRAG: return 1;
        case FL_PUSH:
            if (Fl::visible_focus()) take_focus();
            return 1;
        case FL_RELEASE:
            if (Fl::event_inside(this)) do_callback();
            return 1;
        case FL_KEYBOARD:
            if (Fl::focus() == this && Fl::event_key() == ' ' &&
                !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META))) {
                do_callback();
                return 1;
            }
            return 0;
        case FL_SHORTCUT: return 0;
        default: return Fl_Round_Button::handle(event);
    }
}

void OptionButton::draw() {
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    const int diameter = (13 * dpi_ + 48) / 96;
    const int top = y() + (h() - diameter) / 2;
    fl_color(FL_WHITE);
    fl_pie(x(), top, diameter, diameter, 0, 360);
    if (value()) {
        const int dot = std::max(diameter * 6 / 13, 2);
        const int inset = (diameter - dot) / 2;
        fl_color(FL_BLACK);
        fl_pie(x() + inset, top + inset, dot, dot, 0, 360);
    }
    const int textLeft = x() + diameter + (4 * dpi_ + 48) / 96;
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    const char* caption = label() ? label() : "";
    const int length = static_cast<int>(std::char_traits<char>::length(caption));
    const int baseline = y() + (h() - fl_height()) / 2 + fl_height() - fl_descent();
    fl_push_clip(x(), y(), w(), h());
    fl_draw(caption, length, textLeft, baseline);
    if (Fl::focus() == this && visible_focus()) {
        const int width = static_cast<int>(std::lround(fl_width(caption, length)));
        fl_color(fl_contrast(FL_BLACK, color()));
        fl_line_style(FL_DOT);
        fl_rect(textLeft - 1, baseline - fl_height() + fl_descent() - 1, width + 2, fl_height() + 2);
        fl_line_style(0);
    }
    fl_pop_clip();
}

void FolderBrowser::SetEntries(std::span<const DirectoryEntry> entries,
                               std::vector<std::string> utf8Names) {
    entries_.assign(entries.begin(), entries.end());
    clear();
    for (const std::string& name : utf8Names) add(name.c_str());
}

int FolderBrowser::Indent(int depth) const { return 2 + depth * (lineHeight_ / 2); }

int FolderBrowser::item_height(void*) const { return lineHeight_; }

int FolderBrowser::item_width(void* item) const {
    const int line = lineno(item) - 1;
    const int depth =
        line >= 0 && static_cast<std::size_t>(line) < entries_.size() ? entries_[line].depth : 0;
    fl_font(textfont(), textsize());
    const char* name = text(line + 1);
    return Indent(depth) + lineHeight_ + 4 +
           static_cast<int>(std::lround(fl_width(name ? name : ""))) + 6;
}

void FolderBrowser::item_draw(void* item, int x, int y, int w, int h) const {
    const int line = lineno(item) - 1;
    if (line < 0 || static_cast<std::size_t>(line) >= entries_.size()) return;
    const DirectoryEntry& entry = entries_[static_cast<std::size_t>(line)];
    const bool selected = item_selected(item) != 0;
    if (selected) {
        fl_color(active_r() ? selection_color() : fl_inactive(selection_color()));
        fl_rectf(x, y, w, h);
    }

    // A folder, open for the current directory and its ancestors.
    const int folderWidth = h - 2;
    const int folderHeight = h * 5 / 8;
    const int left = x + Indent(entry.depth);
    const int top = y + (h - folderHeight) / 2;
    const int tab = folderWidth / 3;
    fl_color(fl_rgb_color(240, 200, 80));
    fl_rectf(left, top - 2, tab + 1, 3);
    fl_rectf(left, top, folderWidth, folderHeight);
    fl_color(fl_rgb_color(128, 96, 0));
    fl_rect(left, top - 2, tab + 1, 3);
    fl_rect(left, top, folderWidth, folderHeight);
    if (entry.open) {
        fl_color(fl_rgb_color(255, 236, 150));
        fl_polygon(left + 3, top + 3, left + folderWidth + 1, top + 3, left + folderWidth - 2,
                   top + folderHeight - 1, left, top + folderHeight - 1);
        fl_color(fl_rgb_color(128, 96, 0));
        fl_loop(left + 3, top + 3, left + folderWidth + 1, top + 3, left + folderWidth - 2,
                top + folderHeight - 1, left, top + folderHeight - 1);
    }

    const char* name = text(line + 1);
    fl_font(textfont(), textsize());
    fl_color(selected ? fl_contrast(textcolor(), selection_color()) : textcolor());
    const int textLeft = left + folderWidth + 4;
    fl_push_clip(x, y, w, h);
    fl_draw(name ? name : "", textLeft, y + (h - fl_height()) / 2 + fl_height() - fl_descent());
    fl_pop_clip();
}

}  // namespace quellmark
