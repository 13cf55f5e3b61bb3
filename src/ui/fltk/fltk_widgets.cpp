#include "ui/fltk/fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/fltk/fltk_look.h"

namespace quellmark {

namespace {

// Typed letters that follow each other within this time make one beginning.
constexpr unsigned long kTypeAheadMilliseconds = 1000;

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool BeginsWithIgnoringCase(std::string_view text, std::string_view beginning) {
    if (text.size() < beginning.size()) return false;
    for (std::size_t i = 0; i < beginning.size(); ++i) {
        if (FoldCase(text[i]) != FoldCase(beginning[i])) return false;
    }
    return true;
}

// Whether `text` is `unit` over and over.
bool Repeats(std::string_view text, std::string_view unit) {
    if (unit.empty() || text.size() % unit.size() != 0) return false;
    for (std::size_t at = 0; at < text.size(); at += unit.size()) {
        if (text.substr(at, unit.size()) != unit) return false;
    }
    return true;
}

bool Overlap(const Fl_Widget& a, const Fl_Widget& b) {
    return a.x() < b.x() + b.w() && b.x() < a.x() + a.w() && a.y() < b.y() + b.h() &&
           b.y() < a.y() + a.h();
}

}  // namespace

// Where only some controls are to be redrawn, each one above a damaged one
// that overlaps it is damaged too; in order, so that this holds on up.
void FormWindow::draw() {
    if (!(damage() & ~FL_DAMAGE_CHILD)) {
        const int count = children();
        for (int below = 0; below < count; ++below) {
            const Fl_Widget& damaged = *child(below);
            if (!damaged.damage() || !damaged.visible()) continue;
            for (int above = below + 1; above < count; ++above) {
                Fl_Widget& over = *child(above);
                if (over.visible() && Overlap(damaged, over)) over.damage(FL_DAMAGE_ALL);
            }
        }
    }
    Fl_Double_Window::draw();
}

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

int CaptionBox::handle(int event) {
    const bool pointer = event == FL_ENTER || event == FL_MOVE || event == FL_LEAVE;
    return pointer && tooltip() != nullptr ? 1 : Fl_Widget::handle(event);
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

// Windows' option button: a ring sunk into the face, grey and dark grey above
// and to the left, white and light grey below and to the right, around a
// white well that holds a black dot only when the option is selected.
void OptionButton::draw() {
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    const int diameter = OptionGlyphDiameter(dpi_);
    const int ring = std::max(1, (dpi_ + 48) / 96);
    const int left = x();
    const int top = y() + (h() - diameter) / 2;
    // Each ring is two half discs, cut along the line from bottom left to
    // top right; the next one lies inside it.
    auto halves = [&](int inset, Fl_Color upperLeft, Fl_Color lowerRight) {
        const int size = diameter - 2 * inset;
        fl_color(upperLeft);
        fl_pie(left + inset, top + inset, size, size, 45, 225);
        fl_color(lowerRight);
        fl_pie(left + inset, top + inset, size, size, 225, 405);
    };
    halves(0, fl_rgb_color(160, 160, 160), FL_WHITE);
    halves(ring, fl_rgb_color(105, 105, 105), fl_rgb_color(227, 227, 227));
    fl_color(FL_WHITE);
    fl_pie(left + 2 * ring, top + 2 * ring, diameter - 4 * ring, diameter - 4 * ring, 0, 360);
    if (value()) {
        const int dot = std::max(3, (diameter * 5 + 6) / 13);
        const int inset = (diameter - dot) / 2;
        fl_color(FL_BLACK);
        fl_pie(left + inset, top + inset, dot, dot, 0, 360);
    }
    const int textLeft = x() + diameter + OptionGlyphGap(dpi_);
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

int ListBrowser::handle(int event) {
    if (event != FL_KEYBOARD) {
        // A click or a change of focus ends what was typed.
        if (event == FL_PUSH || event == FL_FOCUS || event == FL_UNFOCUS) typed_.clear();
        return Fl_Hold_Browser::handle(event);
    }
    const bool plain = !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
    const std::string_view text(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
    if (plain && !text.empty() && static_cast<unsigned char>(text[0]) >= ' ' && text[0] != 0x7f) {
        TypeAhead(text, fl_event_time);
        return 1;
    }
    // So does any other key.
    typed_.clear();
    const int key = Fl::event_key();
    if (plain && (key == FL_Home || key == FL_End)) {
        if (void* line = key == FL_Home ? item_first() : item_last()) select_only(line, when());
        return 1;
    }
    return Fl_Hold_Browser::handle(event);
}

void ListBrowser::SetLines(std::span<const std::string> lines) {
    typed_.clear();
    clear();
    for (const std::string& line : lines) add(line.c_str());
    // FLTK finds the line under a click from the top line it last drew, and
    // ignores clicks while it has none: a click that came before the next
    // repaint would select nothing.
    if (void* first = item_first()) Fl_Browser_::display(first);
}

void ListBrowser::TypeAhead(std::string_view typed, unsigned long time) {
    const bool goesOn =
        !typed_.empty() && time >= typedAt_ && time - typedAt_ < kTypeAheadMilliseconds;
    typedAt_ = time;
    if (!goesOn) typed_.clear();
    typed_ += typed;
    const int count = size();
    if (count == 0) return;
    // A new beginning, or the same letter again, looks from the line after
    // the selected one; a longer beginning keeps the selected line while it
    // still matches.
    const bool sameAgain = typed_.size() > typed.size() && Repeats(typed_, typed);
    const std::string_view wanted = sameAgain ? typed : std::string_view(typed_);
    const int selected = value();
    const bool anew = typed_.size() == typed.size() || sameAgain;
    const int from = anew ? selected + 1 : std::max(selected, 1);
    for (int i = 0; i < count; ++i) {
        const int line = (from - 1 + i) % count + 1;
        const char* name = text(line);
        if (name && BeginsWithIgnoringCase(name, wanted)) {
            if (line != selected) select_only(item_at(line), when());
            return;
        }
    }
}

// FLTK frames only a selected line when the list has the focus.
void ListBrowser::draw() {
    Fl_Hold_Browser::draw();
    if (Fl::focus() != this || !visible_focus() || value() != 0) return;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bbox(left, top, width, height);
    int lineHeight = 0;
    int lineTop = top;
    if (void* first = item_first()) {
        // The first line that shows, from the lines scrolled off above it.
        int above = 0;
        void* line = first;
        while (line && above + item_height(line) <= position()) {
            above += item_height(line);
            line = item_next(line);
        }
        if (!line) return;
        lineTop = top + above - position();
        lineHeight = item_height(line);
    } else {
        fl_font(textfont(), textsize());
        lineHeight = fl_height() + 2;
    }
    fl_push_clip(left, top, width, height);
    draw_focus(FL_NO_BOX, left, lineTop, width + 1, lineHeight + 1);
    fl_pop_clip();
}

void FolderBrowser::SetEntries(std::span<const DirectoryEntry> entries,
                               std::vector<std::string> utf8Names) {
    entries_.assign(entries.begin(), entries.end());
    SetLines(utf8Names);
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
