#include "ui/fltk/fltk_renderer.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ui/fltk/fltk_form.h"
#include "ui/fltk/fltk_x11.h"
#include "ui/forms.h"
#include "ui/text_codec.h"
#include "ui/text_lines.h"

namespace quellmark {
namespace {

FltkRenderer* gRenderer = nullptr;  // FLTK's dispatch hook takes no context

// FLTK 1.3 reads its options (Fl::option) from /etc/fltk/fltk.org/fltk.prefs
// and ~/.fltk/fltk.org/fltk.prefs the first time one is asked for, and
// writes both files back, making their folders, whether anything changed or
// not. Quellmark keeps no settings: it takes FLTK's defaults and no file is
// read or written. FLTK 1.3 has no call for that (1.4 has
// Fl_Preferences::file_access); the options and the flag that says they are
// read are private, and reached here through an explicit instantiation,
// which may name private members.
static_assert(FL_MAJOR_VERSION == 1 && FL_MINOR_VERSION == 3,
              "FLTK 1.4 keeps its preference files closed with Fl_Preferences::file_access");

void TakeDefaultToolkitOptions();

template <unsigned char (*Options)[Fl::OPTION_LAST], unsigned char* Read>
struct ToolkitOptions {
    friend void TakeDefaultToolkitOptions() {
        (*Options)[Fl::OPTION_ARROW_FOCUS] = 0;
        (*Options)[Fl::OPTION_VISIBLE_FOCUS] = 1;
        (*Options)[Fl::OPTION_DND_TEXT] = 1;
        (*Options)[Fl::OPTION_SHOW_TOOLTIPS] = 1;
        (*Options)[Fl::OPTION_FNFC_USES_GTK] = 1;
        *Read = 1;
    }
};
template struct ToolkitOptions<&Fl::options_, &Fl::options_read_>;

bool IsInput(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_RELEASE:
        case FL_DRAG:
        case FL_MOUSEWHEEL:
        case FL_KEYDOWN:
        case FL_KEYUP:
        case FL_SHORTCUT:
        case FL_CLOSE:
        case FL_PASTE:
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_LEAVE:
        case FL_DND_RELEASE: return true;
        default: return false;
    }
}

// In the current font, in whole pixels.
int TextWidth(std::string_view text) {
    return static_cast<int>(std::ceil(fl_width(text.data(), static_cast<int>(text.size()))));
}

bool StepsBackInAMenu() {
    const int key = Fl::event_key();
    return key == FL_BackSpace || (key == FL_Tab && Fl::event_shift());
}

// A message's lines as they stand: "@" and "&" plain.
class MessageText final : public Fl_Widget {
public:
    MessageText(int x, int y, int w, int h, std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h), lines_(std::move(lines)) {}

protected:
    void draw() override {
        fl_font(labelfont(), labelsize());
        fl_color(labelcolor());
        int baseline = y() + fl_height() - fl_descent();
        for (const std::string& line : lines_) {
            fl_draw(line.c_str(), static_cast<int>(line.size()), x(), baseline);
            baseline += fl_height();
        }
    }

private:
    std::vector<std::string> lines_;
};

// A message box's OK: Enter presses it wherever the focus is, as in Windows'
// box, which shows no return arrow on it as FLTK's Fl_Return_Button does.
class MessageOkButton final : public Fl_Button {
public:
    using Fl_Button::Fl_Button;

    int handle(int event) override {
        if (event == FL_SHORTCUT &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            // Shown pressed for a moment, as a click shows it.
            simulate_key_action();
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }
};

void HideWindow(Fl_Widget* widget, void*) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    if (window) window->hide();
}

}  // namespace

FltkRenderer::FltkRenderer(std::span<const IconImage> icons, int dpi, std::FILE* messageLog)
    : look_((TakeDefaultToolkitOptions(), fl_open_display(), dpi), icons),
      messageLog_(messageLog) {
    Fl::visual(FL_DOUBLE | FL_INDEX);
    Fl::scheme("none");
    Fl::background(240, 240, 240);
    Fl::background2(255, 255, 255);
    Fl::foreground(0, 0, 0);
    Fl::set_color(FL_SELECTION_COLOR, 0, 120, 215);
    Fl::scrollbar_size(ScrollbarWidth(look_.Dpi()));
    Fl::event_dispatch(Dispatch);
    IgnoreErrorsOfGoneWindows();
    gRenderer = this;
}

FltkRenderer::~FltkRenderer() {
    Fl::remove_timeout(KeysQueued, this);
    StopWatchingKeys();
    Fl::event_dispatch(nullptr);
    if (gRenderer == this) gRenderer = nullptr;
}

class FltkRenderer::Timer final : public RepeatingTimer {
public:
    Timer(std::chrono::milliseconds interval, std::function<void()> tick)
        : seconds_(std::chrono::duration<double>(interval).count()), tick_(std::move(tick)) {
        Fl::add_timeout(seconds_, Fire, this);
    }
    ~Timer() override { Fl::remove_timeout(Fire, this); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    // Rescheduled first, so that the tick may destroy the timer, which takes
    // the next one away again; and run from a copy, which outlives it.
    static void Fire(void* timer) {
        auto* self = static_cast<Timer*>(timer);
        Fl::repeat_timeout(self->seconds_, Fire, self);
        const std::function<void()> tick = self->tick_;
        tick();
    }

    double seconds_;
    std::function<void()> tick_;
};

std::unique_ptr<RepeatingTimer> FltkRenderer::StartTimer(std::chrono::milliseconds interval,
                                                         std::function<void()> tick) {
    return std::make_unique<Timer>(interval, std::move(tick));
}

void FltkRenderer::UseKeyGrabs(KeyGrabs& grabs) {
    StopWatchingKeys();
    grabs_ = &grabs;
    watchedDescriptor_ = grabs.FileDescriptor();
    if (watchedDescriptor_ >= 0) Fl::add_fd(watchedDescriptor_, FL_READ, KeysArrived, this);
}

void FltkRenderer::StopWatchingKeys() {
    if (watchedDescriptor_ >= 0) Fl::remove_fd(watchedDescriptor_);
    watchedDescriptor_ = -1;
}

// FLTK's key codes of the function keys are the X keysyms.
std::vector<InGameKey> FltkRenderer::TakeInGameKeys(std::span<const InGameKey> keys) {
    if (!grabs_) return {};
    std::vector<KeyGrabs::Key> grabbed;
    for (const InGameKey key : keys) {
        grabbed.push_back({static_cast<std::uint32_t>(FL_F + key.functionKey),
                           XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT});
    }
    takenKeys_.assign(keys.begin(), keys.end());
    std::vector<InGameKey> held;
    for (const std::size_t index : grabs_->Grab(grabbed)) held.push_back(keys[index]);
    AskForKeysSoon();
    return held;
}

// At the next turn of the loop, and not from here: the session is still
// taking the keys, or ending an operation.
void FltkRenderer::AskForKeysSoon() {
    Fl::remove_timeout(KeysQueued, this);
    Fl::add_timeout(0.0, KeysQueued, this);
}

void FltkRenderer::KeysQueued(void* renderer) { KeysArrived(-1, renderer); }

void FltkRenderer::ReleaseInGameKeys() {
    if (grabs_) grabs_->Ungrab();
    takenKeys_.clear();
}

void FltkRenderer::KeysArrived(int, void* renderer) {
    auto& self = *static_cast<FltkRenderer*>(renderer);
    if (!self.grabs_) return;
    const std::vector<std::size_t> presses = self.grabs_->TakePresses();
    // A display gone leaves the descriptor readable for ever.
    if (!self.grabs_->Connected()) self.StopWatchingKeys();
    for (const std::size_t index : presses) {
        if (self.events_ && index < self.takenKeys_.size()) {
            self.events_->InGameKeyPressed(self.takenKeys_[index]);
        }
    }
}

void FltkRenderer::WriteLine(std::string_view title, std::string_view text) {
    if (!messageLog_) return;
    const std::string line = MessageLine(title, text) + "\n";
    std::fputs(line.c_str(), messageLog_);
    std::fflush(messageLog_);
}

std::string FltkRenderer::FromGameText(std::string_view gameText) const {
    return Utf8FromWindows1252(gameText);
}

bool FltkRenderer::IsInGameKeyEvent(int event) const {
    if (event != FL_KEYDOWN && event != FL_KEYUP && event != FL_SHORTCUT) return false;
    const int key = Fl::event_key();
    const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    return key > FL_F && key <= FL_F_Last && modifiers == (FL_CTRL | FL_SHIFT) &&
           menuKeys_.count(key - FL_F) != 0;
}

std::unique_ptr<RenderedForm> FltkRenderer::CreateForm(const FormTable& table,
                                                       RenderedForm* owner,
                                                       FormEvents& events) {
    events_ = &events;
    for (const MenuRow& entry : table.menu) {
        if (entry.key) menuKeys_.insert(entry.key.functionKey);
    }
    auto* ownerForm = static_cast<FltkForm*>(owner);
    FltkForm* mainForm = nullptr;
    for (FltkForm* made : FltkForm::All()) {
        if (made->Table().id == FormId::Form1 && made->TakesInput()) mainForm = made;
    }
    auto form = std::make_unique<FltkForm>(table, look_, ownerForm, mainForm, events);
    if (!form->Window()) return nullptr;
    return form;
}

void FltkRenderer::ShowMessage(RenderedForm& owner, std::string_view prompt,
                               std::string_view title) {
    WriteLine(title, prompt);

    // Laid out as Windows lays out its message box: the text broken into
    // lines within a third of the screen, the OK button centred below it,
    // and wide enough for its title beside the manager's buttons, all
    // within the screen.
    const FontStyle& font = kFormFont;
    const Fl_Font face = look_.Font(font);
    const Fl_Fontsize size = look_.FontSize(font);
    const int margin = look_.Pixels(180);
    const int buttonWidth = look_.Pixels(1125);
    const int buttonHeight = look_.Pixels(345);
    const int most = std::max(Fl::w() - look_.Pixels(600), buttonWidth + 2 * margin);
    const int lineWidth = std::min(std::max(Fl::w() / 3, look_.Pixels(4500)), most - 2 * margin);
    fl_font(face, size);
    std::vector<std::string> lines = BreakIntoLines(prompt, lineWidth, TextWidth);
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, TextWidth(line));
    const int textHeight = static_cast<int>(lines.size()) * fl_height();
    const std::string caption(title);
    // A manager's title bar holds the window's icon and its close button
    // beside the title, in a bold face of about this size.
    fl_font(look_.Font({font.face, font.pointSize, true}), size);
    const int titleWidth = TextWidth(caption) + look_.Pixels(1500);
    const int width = std::min(
        std::max({textWidth + 2 * margin, buttonWidth + 2 * margin, titleWidth}), most);
    const int height = margin + textHeight + margin + buttonHeight + margin * 2 / 3;

    Fl_Window* ownerWindow = static_cast<FltkForm&>(owner).Window();
    int left = (Fl::w() - width) / 2;
    int top = (Fl::h() - height) / 2;
    if (ownerWindow && ownerWindow->shown()) {
        left = ownerWindow->x() + (ownerWindow->w() - width) / 2;
        top = ownerWindow->y() + (ownerWindow->h() - height) / 2;
    }
    left = std::clamp(left, 0, std::max(0, Fl::w() - width));
    top = std::clamp(top, 0, std::max(0, Fl::h() - height));
    Fl_Group* const previous = Fl_Group::current();
    Fl_Double_Window box(left, top, width, height);
    box.copy_label(caption.c_str());
    box.xclass("quellmark");
    box.callback(HideWindow);
    auto* message =
        new MessageText(margin, margin, width - 2 * margin, textHeight, std::move(lines));
    message->labelfont(face);
    message->labelsize(size);
    message->labelcolor(FL_BLACK);
    auto* ok = new MessageOkButton((width - buttonWidth) / 2,
                                   height - margin * 2 / 3 - buttonHeight, buttonWidth,
                                   buttonHeight, "OK");
    ok->labelfont(face);
    ok->labelsize(size);
    ok->callback(HideWindow);
    box.end();
    Fl_Group::current(previous);
    box.size_range(width, height, width, height);
    if (!look_.WindowIcons().empty()) {
        box.icons(const_cast<const Fl_RGB_Image**>(look_.WindowIcons().data()),
                  static_cast<int>(look_.WindowIcons().size()));
    }
    box.set_modal();
    // FLTK makes a modal window transient for its first window, and shows it
    // only once that one is visible.
    if (ownerWindow && ownerWindow->visible()) Fl::first_window(ownerWindow);
    box.show();
    SetCaptionButtons(&box, false, false, false);
    SkipTaskList(&box);
    ActivateWindow(&box);
    ok->take_focus();
    // Bounded, so that a box hidden from a loop nested in this one (a timer's)
    // ends this one too, though no event follows.
    while (box.shown()) Fl::wait(0.25);
    if (ownerWindow && ownerWindow->shown()) ActivateWindow(ownerWindow);
}

void FltkRenderer::Quit() { quit_ = true; }

// Whatever the server has queued for the windows by now is handled as while
// busy, so that its input goes; what an operation changed draws only later.
void FltkRenderer::DropQueuedInput() {
    const bool busy = std::exchange(busy_, true);
    HandleQueuedEvents();
    busy_ = busy;
    if (grabs_) {
        grabs_->DropPresses();
        AskForKeysSoon();
    }
}

int FltkRenderer::Run() {
    while (!quit_) {
        Fl::wait();
        if (events_) events_->Settled();
    }
    return 0;
}

void FltkRenderer::SetBusy(bool busy) {
    busy_ = busy;
    for (FltkForm* form : FltkForm::All()) {
        Fl_Window* window = form->Window();
        if (window && window->shown()) window->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    }
}

int FltkRenderer::Dispatch(int event, Fl_Window* window) {
    return gRenderer ? gRenderer->Route(event, window) : Fl::handle_(event, window);
}

// A message box shown meanwhile takes its input as usual.
int FltkRenderer::Route(int event, Fl_Window* window) {
    // FLTK 1.3's menus step back through a menu at index -1 on BackSpace
    // and Shift+Tab once the pointer has left them, and crash; the keys do
    // nothing in an open menu on Windows either.
    if (event == FL_KEYDOWN && Fl::grab() && StepsBackInAMenu()) return 1;
    if (IsInGameKeyEvent(event)) return 1;
    FltkForm* form = FltkForm::Of(window);
    // A click on a window that another one holds brings that one forward,
    // as Windows does: the open message box, else the dialog that disables
    // the clicked window.
    if (event == FL_PUSH && !busy_ && window) {
        Fl_Window* holder = Fl::modal();
        if (holder == window->top_window()) holder = nullptr;
        if (!holder && form) holder = form->Holder();
        if (holder) ActivateWindow(holder);
    }
    if (form) {
        if (IsInput(event) && (busy_ || !form->TakesInput())) return 1;
        if (event == FL_KEYDOWN && !Fl::grab() && form->HandleKey()) return 1;
    }
    return Fl::handle_(event, window);
}

}  // namespace quellmark
