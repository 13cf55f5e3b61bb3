/*
 * Builds one FLTK window from a FormTable and turns what the user does in it into FormEvents
 * calls. A control's index in table_.controls is the key to widgets_, tabStops_, listSelections_
 * and the targets handed to FLTK's callbacks; calls from outside name a control, and IndexOf finds
 * its index. A process-wide list of forms leads from an FLTK window back to its form and to the
 * form that holds another. Destroy hides the window and sets destroyed_, after which no events are
 * reported; the destructor then leaves the window for FLTK to delete.
 */
#include "ui/fltk/fltk_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

#include "ui/fltk/fltk_widgets.h"
#include "ui/fltk/fltk_x11.h"
#include "ui/text_codec.h"

namespace quellmark {
namespace {

constexpr Fl_Color kBlack = FL_BLACK;
constexpr Fl_Color kWhite = FL_WHITE;

bool InTabOrder(const FormTable& table, std::string_view name) {
    return std::find(table.tabOrder.begin(), table.tabOrder.end(), name) != table.tabOrder.end();
}

// Children are drawn in order, the last on top: the lines and the frame
// below all, the pictures above the labels they overlap.
int Layer(ControlKind kind) {
    // CreateControls makes layers 0 to 3 in turn, so a number outside that range would leave a
    // control without its widget.
    switch (kind) {
        case ControlKind::Line: return 0;
        case ControlKind::Frame: return 1;
        case ControlKind::Picture: return 3;
        default: return 2;
    }
}

// FLTK's menus read "&" as the access key and "@" as a symbol; a name from
// the file system shows both as they stand.
std::string MenuText(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // Doubling is FLTK's way to write either character itself: "A&B@C" becomes "A&&B@@C".
        if (c == '&' || c == '@') escaped += c;
        escaped += c;
    }
    return escaped;
}

const FontStyle& FontOf(const FormTable& table, const ControlRow& row) {
    // An empty face means that the control has no font of its own and takes the form's, size
    // included.
    return row.look.font.face.empty() ? table.font : row.look.font;
}

bool IsBrowser(ControlKind kind) {
    return kind == ControlKind::ListBox || kind == ControlKind::DirectoryList ||
           kind == ControlKind::FileList;
}

std::vector<FltkForm*>& Forms() {
    // Made at the first call, so it exists by the time the first form enters itself.
    static std::vector<FltkForm*> forms;
    return forms;
}

}  // namespace

FltkForm* FltkForm::Of(const Fl_Window* window) {
    if (!window) return nullptr;
    // A window nested inside a form belongs to that form too, hence the comparison with the top
    // window as well.
    const Fl_Window* top = window->top_window();
    for (FltkForm* form : Forms()) {
        if (form->window_ == window || form->window_ == top) return form;
    }
    return nullptr;
}

const std::vector<FltkForm*>& FltkForm::All() { return Forms(); }

FltkForm::FltkForm(const FormTable& table, const FltkLook& look, FltkForm* owner,
                   FltkForm* mainWindow, FormEvents& events)
    : table_(table),
      look_(look),
      events_(events),
      owner_(owner),
      inFrontOf_(owner ? owner : table.disablesMainWindow ? mainWindow : nullptr),
      widgets_(table.controls.size(), nullptr),
      tabStops_(table.controls.size(), false),
      listSelections_(table.controls.size(), -1),
      choiceItems_(table.controls.size()),
      choiceLabels_(table.controls.size()) {
    // FLTK is given the address of each target and keeps it. Both vectors are therefore filled
    // completely before a widget exists and must not grow later, or the callbacks would get stale
    // pointers.
    targets_.reserve(table.controls.size());
    for (std::size_t i = 0; i < table.controls.size(); ++i) targets_.push_back({this, i});
    menuTargets_.reserve(table.menu.size());
    for (std::size_t i = 0; i < table.menu.size(); ++i) menuTargets_.push_back({this, i});
    // 0 stands for an entry that is not in the menu bar. No entry can have that place, since the
    // bar's first item is a menu title.
    menuItemOf_.assign(table.menu.size(), 0);

    // The table's placement is the window's place on the screen and the size
    // of its client area; the menu bar lies above the client area, as
    // Windows puts it outside.
    const PixelRect placement = look_.Pixels(table_.placement);
    // The bar's height is added to the window's and to the top of every control. Without a menu it
    // is 0 and the client area is the whole window.
    const int menuHeight = table_.menu.empty() ? 0 : look_.MenuBarHeight();
    const std::string caption(table_.caption);
    // A new FLTK window makes itself the current group, and widgets join the current group as they
    // are made. The menu bar and the controls must thus be created before end(), and the group
    // that was current before is put back afterwards.
    Fl_Group* const previous = Fl_Group::current();
    window_ = new FormWindow(placement.left, placement.top, placement.width,
                                   placement.height + menuHeight);
    window_->copy_label(caption.c_str());
    window_->xclass("quellmark");
    window_->color(FltkLook::Colour(table_.background, FltkLook::FaceColour()));
    // A callback of its own replaces FLTK's default of hiding the window on close; what closing
    // does is left to the receiver of CloseBoxPressed.
    window_->callback(CloseCallback, this);
    if (!look_.WindowIcons().empty()) {
        window_->icons(const_cast<const Fl_RGB_Image**>(look_.WindowIcons().data()),
                       static_cast<int>(look_.WindowIcons().size()));
    }
    if (menuHeight > 0) CreateMenuBar(placement.width, menuHeight);
    CreateControls(menuHeight);
    window_->end();
    Fl_Group::current(previous);

    // The controls keep their places when a sizable window is resized, which
    // shrinks no further than their extent.
    window_->resizable(nullptr);
    if (table_.border == BorderStyle::Sizable) {
        int right = 0;
        int bottom = 0;
        for (const ControlRow& row : table_.controls) {
            const PixelRect pixels = look_.Pixels(table_.ClientPlace(row));
            // A line's width and height can be negative, so both of its ends are compared.
            right = std::max({right, pixels.left, pixels.left + pixels.width});
            bottom = std::max({bottom, pixels.top, pixels.top + pixels.height});
        }
        // The smallest size is never above the starting one: controls that reach to 300 in a
        // window 280 wide give a minimum of 280.
        window_->size_range(std::min(right, window_->w()), std::min(bottom + menuHeight, window_->h()));
    } else {
        // Equal smallest and largest sizes fix the window's size.
        window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
    }
    // A non-modal window stays above the program's others, but FLTK holds no input back from them;
    // Holder tells which form is to be served first.
    if (inFrontOf_) window_->set_non_modal();
    Forms().push_back(this);
}

FltkForm::~FltkForm() {
    // Does nothing if the form was destroyed earlier. Otherwise the window is hidden and the
    // keyboard passed on while the form is still in the list.
    Destroy();
    std::erase(Forms(), this);
    // FLTK may be inside the window's code still; it deletes it once out.
    Fl::delete_widget(window_);
}

int FltkForm::InGameShortcut(InGameKey key) {
    // FLTK numbers the function keys from FL_F, so function key 9 gives Ctrl+Shift+F9.
    return FL_CTRL | FL_SHIFT | (FL_F + key.functionKey);
}

void FltkForm::SetMenuChecked(std::string_view entry, bool checked) {
    for (std::size_t i = 0; i < table_.menu.size(); ++i) {
        // Entries that did not get into the menu bar have no item to change.
        if (table_.menu[i].name != entry || menuItemOf_[i] == 0) continue;
        Fl_Menu_Item& item = menuItems_[menuItemOf_[i]];
        if (checked) {
            item.set();
        } else {
            item.clear();
        }
    }
}

void FltkForm::SetToolTip(std::string_view control, std::string_view text) {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0 || !widgets_[static_cast<std::size_t>(index)]) return;
    const std::string tip(text);
    // A null tip removes the old one. FLTK copies the text, so the local string may go.
    widgets_[static_cast<std::size_t>(index)]->copy_tooltip(tip.empty() ? nullptr : tip.c_str());
}

void FltkForm::CreateMenuBar(int width, int height) {
    auto* bar = new Fl_Menu_Bar(0, 0, width, height);
    bar->box(FL_FLAT_BOX);
    bar->down_box(FL_FLAT_BOX);
    bar->color(FltkLook::FaceColour());
    bar->textfont(look_.Font(table_.font));
    bar->textsize(look_.FontSize(table_.font));
    // Keeps the bar from taking the keyboard focus.
    bar->clear_visible_focus();
    for (const MenuRow& menu : table_.menu) {
        // A row that names no menu is itself a title; the inner loop gathers the rows that name
        // it.
        if (!menu.menu.empty()) continue;
        // The items point into these strings. Each has its own allocation, because strings held
        // directly in the vector could move as it grows, and their characters with them.
        menuLabels_.push_back(std::make_unique<std::string>(menu.caption));
        Fl_Menu_Item title{};
        title.text = menuLabels_.back()->c_str();
        title.flags = FL_SUBMENU;
        menuItems_.push_back(title);
        for (std::size_t i = 0; i < table_.menu.size(); ++i) {
            const MenuRow& entry = table_.menu[i];
            if (entry.menu != menu.name) continue;
            menuLabels_.push_back(std::make_unique<std::string>(entry.caption));
            Fl_Menu_Item item{};
            item.text = menuLabels_.back()->c_str();
            item.callback_ = MenuCallback;
            item.user_data_ = &menuTargets_[i];
            // FLTK shows the key right-aligned, as "Ctrl+Shift+F9"; the
            // renderer keeps the key from acting in the window itself.
            if (entry.key) item.shortcut_ = InGameShortcut(entry.key);
            if (entry.checkable) item.flags |= FL_MENU_TOGGLE;
            if (entry.checkedAtStart) item.flags |= FL_MENU_VALUE;
            // Taken just before the item is added, so it is the place the item gets. With two
            // entries in the first menu the title is 0, the entries 1 and 2, the end mark 3 and
            // the next title 4.
            menuItemOf_[i] = menuItems_.size();
            menuItems_.push_back(item);
        }
        // An item without text ends the submenu; the one after the loop ends the bar.
        menuItems_.push_back(Fl_Menu_Item{});
    }
    menuItems_.push_back(Fl_Menu_Item{});
    // FLTK uses this array in place without copying it, so it is handed over once nothing more
    // will be added. For the same reason menuItemOf_ holds indices and not pointers.
    bar->menu(menuItems_.data());
}

void FltkForm::CreateControls(int top) {
    // One pass over the table for each layer: FLTK's drawing order follows the layers, while
    // widgets_ stays in the table's order.
    for (int layer = 0; layer <= 3; ++layer) {
        for (std::size_t i = 0; i < table_.controls.size(); ++i) {
            const ControlRow& row = table_.controls[i];
            if (Layer(row.kind) != layer) continue;
            const PixelRect place = look_.Pixels(table_.ClientPlace(row));
            Fl_Widget* widget = nullptr;
            if (row.kind == ControlKind::Line) {
                // Both end points drawn; a rectangle of one pixel's width.
                const int left = std::min(place.left, place.left + place.width);
                const int upper = std::min(place.top, place.top + place.height);
                // A line from 100 with a width of -40 starts at 60 and is 41 pixels wide.
                widget = new LineMark(left, top + upper, std::abs(place.width) + 1,
                                      std::abs(place.height) + 1);
                widget->color(FltkLook::Colour(row.look.text, kBlack));
            } else {
                widget = CreateControl(row, place.left, top + place.top, place.width, place.height);
            }
            widgets_[i] = widget;
            // Only the starting state; SetTabStop changes it later, and TabFrom reads it afresh at
            // each Tab.
            tabStops_[i] = InTabOrder(table_, row.name);
            widget->callback(ControlCallback, &targets_[i]);
        }
    }
}

// Makes the widget for one row, with top already moved below the menu bar. The widget joins the
// window because that is FLTK's current group during construction. A Line gives null here, as
// CreateControls makes those itself.
Fl_Widget* FltkForm::CreateControl(const ControlRow& row, int left, int top, int width,
                                   int height) {
    const FontStyle& font = FontOf(table_, row);
    const Fl_Font face = look_.Font(font);
    const Fl_Fontsize size = look_.FontSize(font);
    // The window's own colour stands in where a label or option button names none, so that they
    // blend into the form.
    const Fl_Color face_colour = window_->color();
    const std::string caption(row.caption);
    switch (row.kind) {
        case ControlKind::Label: {
            auto* label = new CaptionBox(left, top, width, height);
            label->labelfont(face);
            label->labelsize(size);
            label->labelcolor(FltkLook::Colour(row.look.text, kBlack));
            label->color(FltkLook::Colour(row.look.background, face_colour));
            label->SetTransparent(row.look.background.kind == Colour::Kind::Transparent);
            label->SetCentred(row.look.alignment == Alignment::Centre);
            label->SetCaption(caption);
            return label;
        }
        case ControlKind::TextBox: {
            auto* input = new Fl_Input(left, top, width, height);
            input->box(FL_DOWN_BOX);
            input->textfont(face);
            input->textsize(size);
            input->color(kWhite);
            input->textcolor(kBlack);
            input->value(caption.c_str());
            // Reports each change as it is typed, not just once the box is left.
            input->when(FL_WHEN_CHANGED);
            return input;
        }
        case ControlKind::Button: {
            auto* button = new Fl_Button(left, top, width, height);
            button->copy_label(caption.c_str());
            button->labelfont(face);
            button->labelsize(size);
            button->labelcolor(kBlack);
            button->color(FltkLook::FaceColour());
            return button;
        }
        case ControlKind::OptionButton: {
            auto* option = new OptionButton(left, top, width, height, look_.Dpi());
            option->copy_label(caption.c_str());
            option->labelfont(face);
            option->labelsize(size);
            option->labelcolor(FltkLook::Colour(row.look.text, kBlack));
            option->box(FL_FLAT_BOX);
            option->color(FltkLook::Colour(row.look.background, face_colour));
            option->selection_color(kBlack);
            option->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            option->value(row.selectedAtStart ? 1 : 0);
            return option;
        }
        case ControlKind::Frame: {
            // Windows draws a frame without caption from half a line below its
            // top, where the caption's middle would be.
            const int drop = size / 2;
            // What the top loses the height loses too, so the bottom edge stays: at size 12 a
            // frame from 100 with height 80 runs from 106 to 180.
            auto* frame = new Fl_Box(FL_ENGRAVED_FRAME, left, top + drop, width, height - drop, nullptr);
            frame->clear_visible_focus();
            return frame;
        }
        case ControlKind::Picture: {
            auto* picture = new PictureBox(left, top, width, height, look_.PictureIcon());
            picture->color(face_colour);
            picture->clear_visible_focus();
            return picture;
        }
        case ControlKind::DriveList: {
            auto* choice = new Fl_Choice(left, top, width, height);
            choice->box(FL_DOWN_BOX);
            choice->down_box(FL_FLAT_BOX);
            choice->color(kWhite);
            choice->textfont(face);
            choice->textsize(size);
            choice->when(FL_WHEN_CHANGED);
            return choice;
        }
        case ControlKind::DirectoryList:
        case ControlKind::ListBox:
        case ControlKind::FileList: {
            Fl_Hold_Browser* browser = nullptr;
            if (row.kind == ControlKind::DirectoryList) {
                auto* folders = new FolderBrowser(left, top, width, height);
                // fl_height measures the font set last, so the list's font has to be set before
                // the line height is worked out.
                fl_font(face, size);
                folders->SetLineHeight(std::max(fl_height() + 2, look_.Pixels(240)));
                browser = folders;
            } else {
                browser = new ListBrowser(left, top, width, height);
            }
            browser->box(FL_DOWN_BOX);
            browser->color(kWhite);
            browser->textfont(face);
            // The Help list's lines at the size in which each is whole.
            browser->textsize(row.items ? look_.ListItemSize() : size);
            // Turns off FLTK's "@" formatting and its column separator, so that file names appear
            // as they stand.
            browser->format_char(0);
            browser->column_char(0);
            browser->has_scrollbar(row.kind == ControlKind::ListBox ? Fl_Browser_::BOTH
                                                                    : Fl_Browser_::VERTICAL);
            // Without FL_WHEN_NOT_CHANGED a click on the line already selected would bring no
            // callback, and OnControl would miss the second click of a double-click.
            browser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
            if (row.items) FillList(browser, row);
            return browser;
        }
        case ControlKind::Line: break;
    }
    return nullptr;
}

void FltkForm::FillList(Fl_Widget* widget, const ControlRow& row) {
    auto* browser = static_cast<Fl_Hold_Browser*>(widget);
    // The browser copies each text, so the temporary string may go at once.
    for (std::string_view item : row.items()) browser->add(std::string(item).c_str());
    browser->topline(1);
}

void FltkForm::Show() {
    if (destroyed_ || !window_) return;
    if (inFrontOf_ && inFrontOf_->window_ && inFrontOf_->window_->visible()) {
        // FLTK makes a non-modal window transient for its first window.
        Fl::first_window(inFrontOf_->window_);
    }
    // FLTK creates the system window here, so the calls that work on that window come after it.
    window_->show();
    SetCaptionButtons(window_, table_.minButton, table_.maxButton,
                      table_.border == BorderStyle::Sizable);
    if (!table_.showInTaskbar) SkipTaskList(window_);
    ActivateWindow(window_);
}

// A message box open meanwhile stays in front with the keyboard.
void FltkForm::BringToFront() {
    if (destroyed_ || !window_) return;
    // On a window already shown this raises it.
    window_->show();
    Fl_Window* box = Fl::modal();
    ActivateWindow(box && box->shown() ? box : window_);
}

// Without a window manager nobody gives the keyboard back: the owner, or
// another of the program's windows, takes it, as Windows activates them.
void FltkForm::Destroy() {
    if (destroyed_) return;
    // Set before hiding, so that whatever FLTK calls back from here on finds the form closed. It
    // also makes a second call do nothing.
    destroyed_ = true;
    if (!window_ || !window_->shown()) return;
    window_->hide();
    // A window manager picks the next active window itself.
    if (WindowManagerRunning()) return;
    // The window this form stood in front of comes first, if still shown, else FLTK's first
    // window. The check below covers there being none.
    Fl_Window* next = inFrontOf_ && inFrontOf_->window_ && inFrontOf_->window_->shown()
                          ? inFrontOf_->window_
                          : Fl::first_window();
    if (next && next != window_ && next->shown()) ActivateWindow(next);
}

Fl_Window* FltkForm::Holder() const {
    // Only a disabled form is held by another.
    if (enabled_ || destroyed_) return nullptr;
    for (const FltkForm* form : Forms()) {
        // The holder stands directly in front of this form, disables the main window by its table
        // and is on the screen; a hidden or destroyed form no longer counts.
        if (form->inFrontOf_ == this && form->table_.disablesMainWindow && !form->destroyed_ &&
            form->window_ && form->window_->shown()) {
            return form->window_;
        }
    }
    return nullptr;
}

bool FltkForm::IsActive() const {
    // Judged by FLTK's focus: it must be the window itself or something inside it. With no focus
    // at all the form is not active.
    const Fl_Widget* focus = Fl::focus();
    return !destroyed_ && window_ && window_->shown() && focus &&
           (focus == window_ || focus->top_window() == window_);
}

std::ptrdiff_t FltkForm::IndexOf(std::string_view control) const {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        // A control whose widget is not made yet counts as unknown, so callers may use widgets_ at
        // the returned index without a null check.
        if (table_.controls[i].name == control && widgets_[i]) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Gives -1 for null and for widgets outside the table, such as the menu bar, so Fl::focus() can be
// passed in unchecked.
std::ptrdiff_t FltkForm::IndexOf(const Fl_Widget* widget) const {
    if (!widget) return -1;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (widgets_[i] == widget) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::string FltkForm::Text(std::string_view control) const {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0) return {};
    Fl_Widget* widget = widgets_[static_cast<std::size_t>(index)];
    switch (table_.controls[static_cast<std::size_t>(index)].kind) {
        case ControlKind::TextBox: return static_cast<Fl_Input*>(widget)->value();
        case ControlKind::Label: return static_cast<CaptionBox*>(widget)->Caption();
        // A widget may have no label at all, and a std::string cannot be built from null.
        default: return widget->label() ? widget->label() : "";
    }
}

void FltkForm::SetText(std::string_view control, std::string_view text) {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    const std::string value(text);
    switch (table_.controls[at].kind) {
        case ControlKind::TextBox:
            static_cast<Fl_Input*>(widgets_[at])->value(value.c_str());
            // FLTK runs no callback when a program sets the value, so the change is reported by
            // hand.
            ReportText(at);
            break;
        case ControlKind::Label: static_cast<CaptionBox*>(widgets_[at])->SetCaption(value); break;
        // The label is copied, as the local string ends with this call.
        default: widgets_[at]->copy_label(value.c_str()); break;
    }
}

void FltkForm::SetWideText(std::string_view control, std::u16string_view text) {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (table_.controls[at].kind != ControlKind::TextBox) return;
    // FLTK's text is UTF-8, so UTF-16 is converted first; the change is then reported as in
    // SetText.
    static_cast<Fl_Input*>(widgets_[at])->value(Utf8FromUtf16(text).c_str());
    ReportText(at);
}

void FltkForm::SetGameText(std::string_view control, std::string_view text) {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (table_.controls[at].kind == ControlKind::Label) {
        // Takes text in Windows-1252 and converts it to the UTF-8 that FLTK draws. Controls other
        // than labels ignore the call.
        static_cast<CaptionBox*>(widgets_[at])->SetCaption(Utf8FromWindows1252(text));
    }
}

// Set text is reported as typed text is.
void FltkForm::ReportText(std::size_t index) {
    if (destroyed_) return;
    events_.TextChanged(table_.id, table_.controls[index].name,
                        static_cast<Fl_Input*>(widgets_[index])->value());
}

void FltkForm::SetChecked(std::string_view option, bool checked) {
    const std::ptrdiff_t index = IndexOf(option);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (table_.controls[at].kind == ControlKind::OptionButton) {
        static_cast<OptionButton*>(widgets_[at])->value(checked ? 1 : 0);
    }
}

void FltkForm::SetTabStop(std::string_view control, bool tabStop) {
    const std::ptrdiff_t index = IndexOf(control);
    // Affects the Tab key alone; Focus still reaches a control that is no tab stop.
    if (index >= 0) tabStops_[static_cast<std::size_t>(index)] = tabStop;
}

void FltkForm::Focus(std::string_view control) {
    const std::ptrdiff_t index = IndexOf(control);
    if (index < 0 || destroyed_) return;
    Fl_Widget* widget = widgets_[static_cast<std::size_t>(index)];
    // Widgets that cannot show the focus, such as frames and pictures, leave it where it is.
    if (!widget->visible_focus()) return;
    Fl::focus(widget);
    // FLTK tells only the widget that loses the focus.
    widget->redraw();
}

std::string FltkForm::FocusedControl() const {
    if (destroyed_) return {};
    const std::ptrdiff_t index = IndexOf(Fl::focus());
    return index < 0 ? std::string() : std::string(table_.controls[static_cast<std::size_t>(index)].name);
}

void FltkForm::SetItems(std::string_view list, std::span<const std::string> items) {
    const std::ptrdiff_t index = IndexOf(list);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    // The old selection means nothing in the new list, so the next choice counts as a change even
    // at the same place.
    listSelections_[at] = -1;
    const ControlRow& row = table_.controls[at];
    if (row.kind == ControlKind::DriveList) {
        auto* choice = static_cast<Fl_Choice*>(widgets_[at]);
        // FLTK keeps pointers to both the entries and their texts, so they live in the form, one
        // set for each control.
        std::vector<std::string>& labels = choiceLabels_[at];
        std::vector<Fl_Menu_Item>& entries = choiceItems_[at];
        labels.clear();
        for (const std::string& item : items) labels.push_back(MenuText(item));
        // One blank entry more than there are labels ends the menu. FLTK's size() counts it too:
        // three drives give 4, which is why other methods take 1 off.
        entries.assign(labels.size() + 1, Fl_Menu_Item{});
        // The pointers are taken once every label is in place, since adding labels can move the
        // earlier ones.
        for (std::size_t i = 0; i < labels.size(); ++i) entries[i].text = labels[i].c_str();
        choice->menu(entries.data());
        choice->value(-1);
        choice->redraw();
        return;
    }
    if (!IsBrowser(row.kind)) return;
    static_cast<ListBrowser*>(widgets_[at])->SetLines(items);
}

void FltkForm::SetTree(std::string_view list, std::span<const DirectoryEntry> entries) {
    const std::ptrdiff_t index = IndexOf(list);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (table_.controls[at].kind != ControlKind::DirectoryList) return;
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
    static_cast<FolderBrowser*>(widgets_[at])->SetEntries(entries, std::move(names));
    // As in SetItems, no selection is remembered for the new contents.
    listSelections_[at] = -1;
}

int FltkForm::SelectedItem(std::string_view list) const {
    const std::ptrdiff_t index = IndexOf(list);
    if (index < 0) return -1;
    const auto at = static_cast<std::size_t>(index);
    const ControlKind kind = table_.controls[at].kind;
    if (kind == ControlKind::DriveList) return static_cast<Fl_Choice*>(widgets_[at])->value();
    if (!IsBrowser(kind)) return -1;
    // A browser counts its lines from 1 and gives 0 for none, which becomes -1 here.
    return static_cast<Fl_Hold_Browser*>(widgets_[at])->value() - 1;
}

// Selects without reporting an event. The choice is noted in listSelections_, so OnControl does
// not take a later callback with the same item for a change. An item out of range clears the
// selection.
void FltkForm::SelectItem(std::string_view list, int item) {
    const std::ptrdiff_t index = IndexOf(list);
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    const ControlKind kind = table_.controls[at].kind;
    if (kind == ControlKind::DriveList) {
        auto* choice = static_cast<Fl_Choice*>(widgets_[at]);
        // With three drives size() is 4, so 0 to 2 can be chosen and anything else becomes -1.
        choice->value(item >= 0 && item < choice->size() - 1 ? item : -1);
        choice->redraw();
        listSelections_[at] = choice->value();
        return;
    }
    if (!IsBrowser(kind)) return;
    auto* browser = static_cast<Fl_Hold_Browser*>(widgets_[at]);
    if (item < 0 || item >= browser->size()) {
        browser->deselect();
        listSelections_[at] = -1;
        return;
    }
    browser->value(item + 1);
    // Scrolls only when the line is out of view, and then just far enough to make it the lowest
    // one.
    if (!browser->displayed(item + 1)) browser->bottomline(item + 1);
    listSelections_[at] = item;
}

// Returns true when the key is used up and false when FLTK may go on with it. Tab is settled here,
// the arrows, Enter and Escape are offered to the events' receiver first, and other keys go to
// FLTK, so that typing works.
bool FltkForm::HandleKey() {
    if (destroyed_) return true;
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    // Shift only turns the direction round; Tab with Ctrl, Alt or Meta falls through to the
    // default below and is left to FLTK.
    if (key == FL_Tab && !(state & (FL_CTRL | FL_ALT | FL_META))) {
        TabFrom((state & FL_SHIFT) != 0);
        return true;
    }
    FormKey formKey{};
    switch (key) {
        case FL_Up: formKey = FormKey::Up; break;
        case FL_Down: formKey = FormKey::Down; break;
        case FL_Left: formKey = FormKey::Left; break;
        case FL_Right: formKey = FormKey::Right; break;
        case FL_Enter:
        case FL_KP_Enter: formKey = FormKey::Enter; break;
        case FL_Escape: formKey = FormKey::Escape; break;
        default: return false;
    }
    const std::ptrdiff_t focused = IndexOf(Fl::focus());
    const std::string focusedName =
        focused < 0 ? std::string() : std::string(table_.controls[static_cast<std::size_t>(focused)].name);
    if (events_.KeyPressed(table_.id, focusedName, formKey)) return true;
    // Checked again because the receiver may have closed the form while handling the key.
    if (destroyed_ || focused < 0) return true;
    // An arrow the session left: the focused control's own, never FLTK's
    // move of the focus to a neighbour.
    const auto at = static_cast<std::size_t>(focused);
    if (table_.controls[at].kind == ControlKind::DriveList) {
        if (formKey == FormKey::Up || formKey == FormKey::Left) StepDriveList(at, -1);
        if (formKey == FormKey::Down || formKey == FormKey::Right) StepDriveList(at, 1);
        // Enter and Escape end here as well, without an effect on the drive list.
        return true;
    }
    // Called on the widget directly, which passes by the group's own key handling. The key counts
    // as used up whatever the widget answers.
    widgets_[at]->handle(FL_KEYBOARD);
    return true;
}

// A closed drop-down list moves its choice with the arrows, and each move is
// a choice made.
void FltkForm::StepDriveList(std::size_t index, int step) {
    auto* choice = static_cast<Fl_Choice*>(widgets_[index]);
    const int count = choice->size() - 1;
    if (count <= 0) return;
    const int now = choice->value();
    // With nothing chosen, either direction goes to the first drive. Otherwise the step stops at
    // the ends without going round: the last of three drives stays at 2, and the return below then
    // makes no event of it.
    const int next = now < 0 ? 0 : std::clamp(now + step, 0, count - 1);
    if (next == now) return;
    choice->value(next);
    choice->redraw();
    // Setting the value runs no callback, so the same path is taken by hand; OnControl compares
    // with listSelections_ and reports the change.
    OnControl(index);
}

// The table's Tab order over the controls that are tab stops now.
void FltkForm::TabFrom(bool backward) {
    // Gathered anew at each Tab, as tab stops, visibility and enabling can change between two.
    // visible_r and active_r also take the parents into account.
    std::vector<std::size_t> stops;
    for (std::string_view name : table_.tabOrder) {
        const std::ptrdiff_t index = IndexOf(name);
        if (index < 0) continue;
        const auto at = static_cast<std::size_t>(index);
        Fl_Widget* widget = widgets_[at];
        if (tabStops_[at] && widget->visible_r() && widget->active_r()) stops.push_back(at);
    }
    if (stops.empty()) return;
    const std::ptrdiff_t focused = IndexOf(Fl::focus());
    // The number of stops stands for a focus that is on none of them; Tab then goes to the first,
    // Shift+Tab to the last.
    std::size_t position = stops.size();
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(stops[i]) == focused) position = i;
    }
    std::size_t next = 0;
    if (position == stops.size()) {
        next = backward ? stops.size() - 1 : 0;
    } else {
        // Adding one less than the count steps back without going below zero: of four stops, back
        // from 0 is (0 + 3) % 4 = 3.
        next = (position + (backward ? stops.size() - 1 : 1)) % stops.size();
    }
    Fl_Widget* target = widgets_[stops[next]];
    // A text box takes the focus by Tab with its whole text selected.
    target->take_focus();
    if (table_.controls[stops[next]].kind == ControlKind::TextBox) {
        auto* input = static_cast<Fl_Input*>(target);
        // The cursor goes to the end and the mark to the start, which selects everything between.
        input->position(input->size(), 0);
    }
}

void FltkForm::ControlCallback(Fl_Widget*, void* target) {
    const auto* at = static_cast<const Target*>(target);
    at->form->OnControl(at->index);
}

void FltkForm::OnControl(std::size_t index) {
    if (destroyed_) return;
    const ControlRow& row = table_.controls[index];
    Fl_Widget* widget = widgets_[index];
    switch (row.kind) {
        case ControlKind::Button:
        case ControlKind::OptionButton: events_.Clicked(table_.id, row.name); break;
        case ControlKind::TextBox: ReportText(index); break;
        case ControlKind::DriveList: {
            const int now = static_cast<Fl_Choice*>(widget)->value();
            if (now == listSelections_[index]) break;
            // Noted before the event, because its receiver may select another item through
            // SelectItem; storing afterwards would overwrite what that call recorded.
            listSelections_[index] = now;
            events_.SelectionChanged(table_.id, row.name);
            break;
        }
        case ControlKind::DirectoryList:
        case ControlKind::FileList:
        case ControlKind::ListBox: {
            const int now = static_cast<Fl_Hold_Browser*>(widget)->value() - 1;
            // The first click on another line is a change of selection, and the second finds the
            // line already noted. FLTK counts a run of clicks as 0, 1, 2, 3, so the odd values are
            // the second and fourth click.
            if (now != listSelections_[index]) {
                listSelections_[index] = now;
                events_.SelectionChanged(table_.id, row.name);
            } else if (now >= 0 && Fl::event() == FL_RELEASE && Fl::event_clicks() % 2 == 1) {
                // FLTK counts on through a run of quick clicks; Windows makes
                // the second of each pair a double-click.
                events_.DoubleClicked(table_.id, row.name);
            }
            break;
        }
        default: break;
    }
}

void FltkForm::MenuCallback(Fl_Widget*, void* target) {
    const auto* at = static_cast<const Target*>(target);
    FltkForm& form = *at->form;
    if (form.destroyed_) return;
    // A menu entry is reported under its table name through the same event as a button.
    form.events_.Clicked(form.table_.id, form.table_.menu[at->index].name);
}

// The close box, the window menu's Close, Alt+F4 through the manager. FLTK
// also calls here for Escape, which the form session has had already.
void FltkForm::CloseCallback(Fl_Widget*, void* form) {
    auto& self = *static_cast<FltkForm*>(form);
    if (self.destroyed_) return;
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    // The window is still open at this point; it goes away only if the receiver has the form
    // destroyed.
    self.events_.CloseBoxPressed(self.table_.id);
}

}  // namespace quellmark
