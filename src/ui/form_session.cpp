#include "ui/form_session.h"

#include <utility>

#include "ops/level_guard.h"
#include "ops/messages.h"
#include "ui/forms.h"
#include "ui/text_codec.h"

namespace quellmark {
namespace {

constexpr FormId kAllForms[] = {FormId::Form1, FormId::Form2, FormId::Form3, FormId::Form4,
                                FormId::Form5};

std::string_view StatusLabelName(StatusLabel label) {
    return label == StatusLabel::Label14 ? "Label14" : "Label15";
}

// The status line, whose tool tip shows the latest outcome heard.
constexpr std::string_view kStatusLine[] = {"Label12", "Label14", "Label13", "Label15"};

// A menu entry's caption as a sentence names it: without its access key.
std::string PlainCaption(std::string_view caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        plain.push_back(caption[i]);
    }
    return plain;
}

// Appended rather than "\"" + text: for that form GCC 12 warns of an
// overlap that cannot happen (a -Wrestrict false positive).
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// "A", "A and B", "A, B and C".
std::string Enumeration(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// Which keys another program holds, and that their menu entries still work.
std::string HeldKeysMessage(const FormTable& main, std::span<const InGameKey> held) {
    std::vector<std::string> keys;
    std::vector<std::string> entries;
    for (const InGameKey key : held) {
        keys.push_back(KeyText(key));
        if (const MenuRow* entry = main.MenuEntry(key)) {
            entries.push_back(Quoted(PlainCaption(entry->caption)));
        }
    }
    const MenuRow* first = main.MenuEntry(held.front());
    const MenuRow* menu = first ? main.MenuEntry(first->menu) : nullptr;
    const std::string where = menu ? "the " + PlainCaption(menu->caption) + " menu" : "the menu";
    const bool one = held.size() == 1;
    return Enumeration(keys) + (one ? " is" : " are") + " taken by another program, so " +
           (one ? "it does" : "they do") + " not work in the game; " + Enumeration(entries) +
           " in " + where + " still " + (one ? "works." : "work.");
}

}  // namespace

// A message box open: a key pressed meanwhile is heard to be refused.
class FormSession::MessageOpen {
public:
    explicit MessageOpen(FormSession& session) : session_(session) { ++session_.messagesOpen_; }
    ~MessageOpen() { --session_.messagesOpen_; }
    MessageOpen(const MessageOpen&) = delete;
    MessageOpen& operator=(const MessageOpen&) = delete;

private:
    FormSession& session_;
};

// An operation started from inside the game: its messages are heard.
class FormSession::Hearing {
public:
    explicit Hearing(FormSession& session) : session_(session) { ++session_.hearing_; }
    ~Hearing() { --session_.hearing_; }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;

private:
    FormSession& session_;
};

// One event being handled.
class FormSession::Handling {
public:
    explicit Handling(FormSession& session) : session_(session) { ++session_.handling_; }
    ~Handling() { --session_.handling_; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    FormSession& session_;
};

// An operation or a message box holds the windows: input that reaches them
// meanwhile is dropped, so that it runs to its end before the next input.
class FormSession::Holding {
public:
    explicit Holding(FormSession& session)
        : session_(session), previous_(std::exchange(session.holding_, true)) {}
    ~Holding() { session_.holding_ = previous_; }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    FormSession& session_;
    bool previous_;
};

FormSession::FormSession(FormRenderer& renderer, DirectoryListing& listing,
                         std::string startDirectory)
    : FormSession(renderer, listing, std::move(startDirectory), noSounds_) {}

FormSession::FormSession(FormRenderer& renderer, DirectoryListing& listing,
                         std::string startDirectory, OutcomeSounds& sounds)
    : renderer_(renderer),
      listing_(listing),
      startDirectory_(std::move(startDirectory)),
      sounds_(sounds) {}

FormSession::~FormSession() {
    guardTimer_.reset();
    if (keysOn_) renderer_.ReleaseInGameKeys();
    // Owned windows go before the main window, which owns them.
    closed_.clear();
    for (FormId form : {FormId::Form4, FormId::Form5, FormId::Form2, FormId::Form3}) {
        Slot(form) = Open{};
    }
    Slot(FormId::Form1) = Open{};
}

bool FormSession::Start(UiController& controller) {
    controller_ = &controller;
    Handling handling(*this);
    if (!Create(FormId::Form1)) return false;
    controller.MainWindowCreated();
    Open& main = Slot(FormId::Form1);
    // Taken before the window shows, so that they work once it is there;
    // said after, so that the box has the window to stand over.
    std::vector<InGameKey> held;
    for (const MenuRow& entry : main.table->menu) {
        if (entry.action == ClickAction::ToggleInGameKeys && entry.checkedAtStart) {
            held = TakeInGameKeys();
        }
    }
    ShowMenuChecks();
    main.window->Show();
    main.shown = true;
    main.window->Focus(main.table->initialFocus);
    if (!held.empty()) ShowMessage(HeldKeysMessage(*main.table, held), kErrorTitle);
    return true;
}

// Each time they are taken, the player hears which ones another program
// holds: at start, that is, and when the player turns them on again.
void FormSession::SetInGameKeys(bool on) {
    Open* main = OpenSlot(FormId::Form1);
    if (!main) return;
    if (!on) {
        if (keysOn_) renderer_.ReleaseInGameKeys();
        keysOn_ = false;
        ShowMenuChecks();
        return;
    }
    const std::vector<InGameKey> held = TakeInGameKeys();
    ShowMenuChecks();
    if (!held.empty()) ShowMessage(HeldKeysMessage(*main->table, held), kErrorTitle);
}

std::vector<InGameKey> FormSession::TakeInGameKeys() {
    std::vector<InGameKey> keys;
    for (const MenuRow& entry : Slot(FormId::Form1).table->menu) {
        if (entry.key) keys.push_back(entry.key);
    }
    if (keysOn_) renderer_.ReleaseInGameKeys();
    keysOn_ = true;
    return renderer_.TakeInGameKeys(keys);
}

void FormSession::ShowMenuChecks() {
    Open* main = OpenSlot(FormId::Form1);
    if (!main || !controller_) return;
    for (const MenuRow& entry : main->table->menu) {
        if (!entry.checkable) continue;
        if (entry.action == ClickAction::ToggleGuard) {
            main->window->SetMenuChecked(entry.name, controller_->GuardOn());
        } else if (entry.action == ClickAction::ToggleInGameKeys) {
            main->window->SetMenuChecked(entry.name, keysOn_);
        }
    }
}

FormSession::Open* FormSession::OpenSlot(FormId form) {
    Open& slot = Slot(form);
    return slot.window ? &slot : nullptr;
}

const FormSession::Open* FormSession::OpenSlot(FormId form) const {
    const Open& slot = Slot(form);
    return slot.window ? &slot : nullptr;
}

bool FormSession::TakesInput(FormId form) const {
    const Open* open = OpenSlot(form);
    return controller_ && !holding_ && !ending_ && open && open->enabled;
}

const ControlRow* FormSession::InputTo(FormId form, std::string_view control) const {
    return TakesInput(form) ? Slot(form).table->Control(control) : nullptr;
}

// The form's window, created hidden with its lists filled.
FormSession::Open* FormSession::Create(FormId form) {
    const FormTable* table = FindFormTable(form);
    Open created;
    created.table = table;
    Open* main = OpenSlot(FormId::Form1);
    RenderedForm* owner = !table->showInTaskbar && main ? main->window.get() : nullptr;
    created.window = renderer_.CreateForm(*table, owner, *this);
    if (!created.window) return nullptr;
    if (SnapshotFileLists::Serve(*table)) {
        created.lists = std::make_unique<SnapshotFileLists>(
            *table, *created.window, listing_,
            [this](const std::string& problem) { ReportListProblem(problem); });
        created.startProblem = created.lists->Start(startDirectory_);
    }
    if (table->disablesMainWindow && main) {
        main->enabled = false;
        main->window->SetEnabled(false);
    }
    Open& slot = Slot(form);
    slot = std::move(created);
    return &slot;
}

void FormSession::OpenForm(FormId form) {
    Handling handling(*this);
    if (Open* open = OpenSlot(form)) {
        open->window->BringToFront();
        return;
    }
    Open* opened = Create(form);
    if (!opened) return;
    opened->window->Show();
    opened->shown = true;
    opened->window->Focus(opened->table->initialFocus);
    if (!opened->startProblem.empty()) {
        ReportListProblem(std::exchange(opened->startProblem, std::string()));
    }
}

void FormSession::CloseForm(FormId form) {
    Handling handling(*this);
    Open* open = OpenSlot(form);
    if (!open) return;
    // The main window is enabled before its dialog goes, so that it, and not
    // some other program, becomes the active window.
    if (open->table->disablesMainWindow) {
        if (Open* main = OpenSlot(FormId::Form1); main && form != FormId::Form1) {
            main->enabled = true;
            main->window->SetEnabled(true);
        }
    }
    open->window->Destroy();
    closed_.push_back(std::move(*open));
    Slot(form) = Open{};
}

bool FormSession::IsFormOpen(FormId form) const { return OpenSlot(form) != nullptr; }

// Only the selected option is a tab stop, as in any group of option buttons,
// so that Tab never selects an option by focusing it.
void FormSession::ShowSelectedOption(std::string_view optionName) {
    Open* main = OpenSlot(FormId::Form1);
    if (!main) return;
    for (const ControlRow& row : main->table->controls) {
        if (row.kind != ControlKind::OptionButton) continue;
        const bool selected = row.name == optionName;
        main->window->SetChecked(row.name, selected);
        main->window->SetTabStop(row.name, selected);
    }
}

void FormSession::EndProgram() {
    Handling handling(*this);
    ending_ = true;
    for (FormId form :
         {FormId::Form4, FormId::Form5, FormId::Form2, FormId::Form3, FormId::Form1}) {
        CloseForm(form);
    }
    renderer_.Quit();
}

void FormSession::BringWindowsToFront() {
    Open* main = OpenSlot(FormId::Form1);
    if (!main || ending_) return;
    main->window->BringToFront();
    for (FormId dialog : {FormId::Form4, FormId::Form5}) {
        if (Open* open = OpenSlot(dialog)) open->window->BringToFront();
    }
}

std::string FormSession::ListedDirectory(FormId form) const {
    const Open* open = OpenSlot(form);
    return open && open->lists ? open->lists->Directory() : std::string();
}

std::string FormSession::SelectedFileName(FormId form) const {
    const Open* open = OpenSlot(form);
    return open && open->lists ? open->lists->SelectedFileName() : std::string();
}

std::string FormSession::ControlText(FormId form, std::string_view controlName) const {
    const Open* open = OpenSlot(form);
    return open ? open->window->Text(controlName) : std::string();
}

void FormSession::SetControlText(FormId form, std::string_view controlName,
                                 std::string_view text) {
    if (Open* open = OpenSlot(form)) open->window->SetText(controlName, text);
}

void FormSession::BeginOperation() {
    if (operations_++ == 0) {
        outcomeHeld_ = true;
        operationButton_ = clicked_;
    }
}

void FormSession::EndOperation() {
    if (--operations_ == 0) {
        HideProgress();
        operationButton_.reset();
        ShowOutcome();
    }
}

void FormSession::ShowProgress(int percent) {
    if (!operationButton_) return;
    Open* open = OpenSlot(operationButton_->form);
    if (!open) return;
    const std::string& button = operationButton_->button;
    if (!buttonCaption_) buttonCaption_ = open->window->Text(button);
    open->window->SetText(button, std::to_string(percent) + "%");
}

void FormSession::HideProgress() {
    if (!buttonCaption_) return;
    if (Open* open = operationButton_ ? OpenSlot(operationButton_->form) : nullptr) {
        open->window->SetText(operationButton_->button, *buttonCaption_);
    }
    buttonCaption_.reset();
}

void FormSession::ShowOutcome() {
    if (!std::exchange(outcomeHeld_, false)) return;
    renderer_.DropQueuedInput();
    for (std::size_t i = 0; i < heldNames_.size(); ++i) {
        if (heldNames_[i]) ShowNameBox(static_cast<int>(i) + 1, *std::exchange(heldNames_[i], {}));
    }
    for (StatusLabel label : {StatusLabel::Label14, StatusLabel::Label15}) {
        std::optional<std::string>& held = heldLabels_[static_cast<std::size_t>(label)];
        if (held) ShowStatusLabel(label, *std::exchange(held, {}));
    }
}

void FormSession::SetNameBox(int slot, std::u16string_view text) {
    if (outcomeHeld_ && slot >= 1 && slot <= static_cast<int>(heldNames_.size())) {
        heldNames_[static_cast<std::size_t>(slot - 1)] = std::u16string(text);
    } else {
        ShowNameBox(slot, text);
    }
}

void FormSession::SetStatusLabel(StatusLabel label, std::string_view ansiText) {
    if (outcomeHeld_) {
        heldLabels_[static_cast<std::size_t>(label)] = std::string(ansiText);
    } else {
        ShowStatusLabel(label, ansiText);
    }
}

void FormSession::ShowNameBox(int slot, std::u16string_view text) {
    Open* main = OpenSlot(FormId::Form1);
    if (!main) return;
    for (const ControlRow& row : main->table->controls) {
        if (row.kind == ControlKind::TextBox && row.slot == slot) {
            main->window->SetWideText(row.name, text);
        }
    }
}

void FormSession::ShowStatusLabel(StatusLabel label, std::string_view ansiText) {
    if (Open* main = OpenSlot(FormId::Form1)) {
        main->window->SetGameText(StatusLabelName(label), CaptionText(ansiText));
    }
}

void FormSession::ShowMessage(std::string_view prompt, std::string_view title) {
    ShowOutcome();
    if (hearing_ > 0) {
        Hear(title == kErrorTitle ? OutcomeSound::Error : OutcomeSound::Success, title, prompt);
        return;
    }
    Holding holding(*this);
    const MessageOpen open(*this);
    RenderedForm* owner = nullptr;
    for (FormId form : kAllForms) {
        const Open* open = OpenSlot(form);
        if (open && open->shown && open->window->IsActive()) owner = open->window.get();
    }
    if (!owner) {
        for (FormId form : kAllForms) {
            const Open* open = OpenSlot(form);
            if (!open) continue;
            if (form == FormId::Form1 || open->table->disablesMainWindow) {
                owner = open->window.get();
            }
        }
    }
    if (owner) renderer_.ShowMessage(*owner, prompt, title);
}

void FormSession::CloseDialog() {
    ShowOutcome();
    CloseForm(FormId::Form4);
    CloseForm(FormId::Form5);
}

// The guard's timer runs while it is on. Turned on or off from inside the
// game, it is heard, as any outcome there; what it does by itself is heard
// wherever the player is.
void FormSession::ShowGuardNews(GuardNews news, std::string_view text) {
    switch (news) {
        case GuardNews::On:
            guardTimer_ = renderer_.StartTimer(LevelGuard::kLookInterval, [this] { GuardTick(); });
            if (hearing_ > 0) Hear(OutcomeSound::Success, kGuardTitle, text);
            break;
        case GuardNews::Off:
            guardTimer_.reset();
            if (hearing_ > 0) Hear(OutcomeSound::Success, kGuardTitle, text);
            break;
        case GuardNews::PutBack: Hear(OutcomeSound::Success, kGuardTitle, text); break;
        case GuardNews::Stopped:
            guardTimer_.reset();
            Hear(OutcomeSound::Error, kGuardTitle, text);
            break;
    }
    ShowMenuChecks();
}

std::string FormSession::MessageText(std::string_view gameText) const {
    return renderer_.FromGameText(gameText);
}

// What an operation started by a key would show in a box: heard, once the
// input that came meanwhile has gone, as before a box.
void FormSession::Hear(OutcomeSound sound, std::string_view title, std::string_view text) {
    ShowOutcome();
    lastHeard_ = MessageLine(title, text);
    if (Open* main = OpenSlot(FormId::Form1)) {
        for (std::string_view label : kStatusLine) main->window->SetToolTip(label, lastHeard_);
    }
    sounds_.Play(sound);
    renderer_.WriteLine(title, text);
}

// A look holds the windows while it runs, so that the user's input waits
// for it, and waits itself while an operation or a message box holds them.
void FormSession::GuardTick() {
    Handling handling(*this);
    if (!controller_ || ending_ || holding_) return;
    Holding holding(*this);
    controller_->GuardLook();
}

void FormSession::ReportListProblem(const std::string& problem) {
    ShowMessage(problem, kErrorTitle);
}

void FormSession::Clicked(FormId form, std::string_view control) {
    Handling handling(*this);
    if (!TakesInput(form)) return;
    Holding holding(*this);
    const FormTable& table = *Slot(form).table;
    if (const ControlRow* row = table.Control(control)) {
        if (row->kind == ControlKind::Button) clicked_ = Pressed{form, std::string(control)};
        controller_->Click(form, control);
        clicked_.reset();
    } else if (const MenuRow* entry = table.MenuEntry(control)) {
        clicked_ = ButtonDoing(entry->action);
        controller_->ChooseMenu(control);
        clicked_.reset();
        // A toolkit may have toggled the check mark itself.
        ShowMenuChecks();
    }
}

// A menu entry or in-game key that does what a button of the main window
// does shows the progress of its operation where the button's would show:
// the player who comes back to the window finds it there.
std::optional<FormSession::Pressed> FormSession::ButtonDoing(ClickAction action) const {
    const FormTable& main = *forms_[static_cast<std::size_t>(FormId::Form1)].table;
    for (const ControlRow& row : main.controls) {
        if (row.kind == ControlKind::Button && row.action == action) {
            return Pressed{FormId::Form1, std::string(row.name)};
        }
    }
    return std::nullopt;
}

// As its menu entry chosen, but heard: no message box may open behind the
// game. While an operation or a message box holds the windows the key is
// dropped like any input; a box that waits is heard of, since it holds
// every later key until the player comes back to close it.
void FormSession::InGameKeyPressed(InGameKey key) {
    Handling handling(*this);
    Open* main = OpenSlot(FormId::Form1);
    const MenuRow* entry = main ? main->table->MenuEntry(key) : nullptr;
    if (!controller_ || ending_ || !keysOn_ || !entry) return;
    if (holding_) {
        if (messagesOpen_ > 0) {
            Hear(OutcomeSound::Error, kErrorTitle,
                 Quoted(PlainCaption(entry->caption)) +
                     " was not started: a message box of Quellmark's waits to be closed.");
        }
        return;
    }
    Holding holding(*this);
    const Hearing hearing(*this);
    clicked_ = ButtonDoing(entry->action);
    controller_->PressInGameKey(entry->name);
    clicked_.reset();
    ShowMenuChecks();
}

void FormSession::DoubleClicked(FormId form, std::string_view control) {
    Handling handling(*this);
    const ControlRow* row = InputTo(form, control);
    if (!row) return;
    Holding holding(*this);
    Open& open = Slot(form);
    if (row->kind == ControlKind::DirectoryList && open.lists) {
        open.lists->OpenSelectedDirectory();
    } else {
        controller_->DoubleClick(form, control);
    }
}

// A file list's new selection counts as a click on it; a drive list's as the
// choice of that drive. A directory list opens an entry only when it is
// double-clicked or entered.
void FormSession::SelectionChanged(FormId form, std::string_view control) {
    Handling handling(*this);
    const ControlRow* row = InputTo(form, control);
    if (!row) return;
    Holding holding(*this);
    Open& open = Slot(form);
    if (row->kind == ControlKind::FileList) {
        controller_->Click(form, control);
    } else if (row->kind == ControlKind::DriveList && open.lists) {
        open.lists->DriveChosen();
    }
}

// Reported whatever holds the windows, so that what the controller knows of a
// text box always equals what it shows.
void FormSession::TextChanged(FormId form, std::string_view control, std::string_view text) {
    Handling handling(*this);
    if (controller_ && OpenSlot(form)) controller_->TextChanged(form, control, text);
}

// Enter presses the focused button, or opens the directory list's entry, and
// nothing else: no button is a default one. Escape does nothing: no button is
// a cancel one. The arrow keys move the option group's selection.
bool FormSession::KeyPressed(FormId form, std::string_view focused, FormKey key) {
    Handling handling(*this);
    // Held back, keys are taken and dropped like any input.
    if (!TakesInput(form)) return true;
    Open& open = Slot(form);
    const ControlRow* row = open.table->Control(focused);
    switch (key) {
        case FormKey::Escape: return true;
        case FormKey::Enter:
            if (row && row->kind == ControlKind::Button) {
                Clicked(form, focused);
            } else if (row && row->kind == ControlKind::DirectoryList && open.lists) {
                Holding holding(*this);
                open.lists->OpenSelectedDirectory();
            }
            return true;
        case FormKey::Up:
        case FormKey::Left:
        case FormKey::Down:
        case FormKey::Right:
            if (!row || row->kind != ControlKind::OptionButton) return false;
            MoveInOptionGroup(form, focused, key == FormKey::Down || key == FormKey::Right);
            return true;
    }
    return false;
}

// The options lie apart in the tab order, so no toolkit sees them as one
// group: the next option in the table's order is clicked and focused.
void FormSession::MoveInOptionGroup(FormId form, std::string_view focused, bool forward) {
    const FormTable& table = *Slot(form).table;
    std::vector<std::string_view> options;
    std::size_t at = 0;
    for (const ControlRow& row : table.controls) {
        if (row.kind != ControlKind::OptionButton) continue;
        if (row.name == focused) at = options.size();
        options.push_back(row.name);
    }
    const std::string_view next =
        options[(at + (forward ? 1 : options.size() - 1)) % options.size()];
    Clicked(form, next);
    if (Open* open = OpenSlot(form)) open->window->Focus(next);
}

// The main window's close box closes About, then Help, and ends the program;
// any other window's closes that window.
void FormSession::CloseBoxPressed(FormId form) {
    Handling handling(*this);
    if (!controller_ || holding_ || ending_ || !OpenSlot(form)) return;
    if (form == FormId::Form1) {
        CloseForm(FormId::Form2);
        CloseForm(FormId::Form3);
        EndProgram();
    } else {
        CloseForm(form);
    }
}

void FormSession::Settled() {
    if (handling_ == 0) closed_.clear();
}

}  // namespace quellmark
