#include "ui/form_session.h"

#include <utility>

#include "ops/messages.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

constexpr FormId kAllForms[] = {FormId::Form1, FormId::Form2, FormId::Form3, FormId::Form4,
                                FormId::Form5};

std::string_view StatusLabelName(StatusLabel label) {
    return label == StatusLabel::Label14 ? "Label14" : "Label15";
}

}  // namespace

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
    : renderer_(renderer), listing_(listing), startDirectory_(std::move(startDirectory)) {}

FormSession::~FormSession() {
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
    main.window->Show();
    main.shown = true;
    main.window->Focus(main.table->initialFocus);
    return true;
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

void FormSession::SetNameBox(int slot, std::u16string_view text) {
    Open* main = OpenSlot(FormId::Form1);
    if (!main) return;
    for (const ControlRow& row : main->table->controls) {
        if (row.kind == ControlKind::TextBox && row.slot == slot) {
            main->window->SetWideText(row.name, text);
        }
    }
}

void FormSession::SetStatusLabel(StatusLabel label, std::string_view ansiText) {
    if (Open* main = OpenSlot(FormId::Form1)) {
        main->window->SetGameText(StatusLabelName(label), CaptionText(ansiText));
    }
}

void FormSession::ShowMessage(std::string_view prompt, std::string_view title) {
    Holding holding(*this);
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
    CloseForm(FormId::Form4);
    CloseForm(FormId::Form5);
}

void FormSession::ShowGuardNews(GuardNews, std::string_view) {}

std::string FormSession::MessageText(std::string_view gameText) const {
    return std::string(gameText);
}

void FormSession::ReportListProblem(const std::string& problem) {
    ShowMessage(problem, kErrorTitle);
}

void FormSession::Clicked(FormId form, std::string_view control) {
    Handling handling(*this);
    if (!TakesInput(form)) return;
    Holding holding(*this);
    const FormTable& table = *Slot(form).table;
    if (table.Control(control)) {
        controller_->Click(form, control);
    } else if (table.MenuEntry(control)) {
        controller_->ChooseMenu(control);
    }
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
