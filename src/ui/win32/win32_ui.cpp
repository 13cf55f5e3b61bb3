/*
 * Keeps one slot for each form, creates a form's window when it is asked for and none is open, and
 * wires its events to the controller given to Run. Run opens the main window, then pumps messages:
 * the open form a message belongs to sees it first, and it is dispatched only if that form does
 * not take it. Closing a form empties its slot but parks the object in `closed_`, which the loop
 * clears between messages. Reading from a form that is not open gives an empty string.
 */
#include "ui/win32/win32_ui.h"

#include "ops/messages.h"
#include "ui/forms.h"
#include "ui/win32/win32_text.h"

namespace quellmark {
namespace {

std::string_view StatusLabelName(StatusLabel label) {
    return label == StatusLabel::Label14 ? "Label14" : "Label15";
}

std::size_t StatusIndex(StatusLabel label) { return label == StatusLabel::Label14 ? 0 : 1; }

std::string CurrentDirectory() {
    // The first call returns the size with the terminating null, the second the length without it.
    // For C:\Games they are 9 and 8, so the resize drops the null.
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string directory(size, '\0');
    directory.resize(GetCurrentDirectoryA(size, directory.data()));
    return directory;
}

}  // namespace

Win32Ui::Win32Ui(HINSTANCE instance, int iconResource, DirectoryListing& listing)
    : resources_(instance, iconResource), listing_(listing), startDirectory_(CurrentDirectory()) {
    // The starting texts come from the form table, so StatusLabelText has an answer before Run has
    // made a window.
    for (StatusLabel label : {StatusLabel::Label14, StatusLabel::Label15}) {
        statusTexts_[StatusIndex(label)] =
            std::string(MainForm().Control(StatusLabelName(label))->caption);
    }
}

Win32Ui::~Win32Ui() {
    // The main window goes last, as its owned windows must go before it.
    for (auto& form : forms_) {
        if (form && form->Table().id != FormId::Form1) form.reset();
    }
    Slot(FormId::Form1).reset();
}

int Win32Ui::Run(UiController& controller) {
    controller_ = &controller;
    if (!OpenFormOf(FormId::Form1)) return 1;
    controller.MainWindowCreated();
    Slot(FormId::Form1)->Show();

    MSG message{};
    BOOL got;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error. Both end the loop, and an error makes
    // the exit code 1. After EndProgram's PostQuitMessage(0) the code is 0.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        if (!PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // The first point where no handler called from this loop is still on the stack. Clearing
        // in CloseForm instead would destroy a form while its own close event is running.
        closed_.clear();
    }
    controller_ = nullptr;
    return got == -1 ? 1 : static_cast<int>(message.wParam);
}

bool Win32Ui::PreTranslate(MSG& message) {
    if (!message.hwnd) return false;
    // The message may be for a control, so its top-level window is what is compared with the
    // forms.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (auto& form : forms_) {
        if (form && form->IsOpen() && form->Window() == root) return form->PreTranslate(message);
    }
    return false;
}

std::unique_ptr<Win32Form>& Win32Ui::Slot(FormId form) {
    return forms_[static_cast<std::size_t>(form)];
}

const Win32Form* Win32Ui::OpenSlot(FormId form) const {
    const auto& slot = forms_[static_cast<std::size_t>(form)];
    return slot && slot->IsOpen() ? slot.get() : nullptr;
}

HWND Win32Ui::Main() {
    const auto& main = Slot(FormId::Form1);
    return main ? main->Window() : nullptr;
}

// The form's window, created hidden when it is not open.
Win32Form* Win32Ui::OpenFormOf(FormId form) {
    auto& slot = Slot(form);
    if (slot && slot->IsOpen()) return slot.get();
    const FormTable* table = FindFormTable(form);
    if (!table) return nullptr;
    // A form object can outlast its window. It is parked, not overwritten, since one of its
    // handlers may have led here.
    if (slot) closed_.push_back(std::move(slot));

    // The handlers read `controller_` when they run, so an event for the controller is dropped
    // before Run has set it and after Run has cleared it.
    Win32Form::Events events;
    events.click = [this, form](std::string_view name) {
        if (controller_) controller_->Click(form, name);
    };
    events.doubleClick = [this, form](std::string_view name) {
        if (controller_) controller_->DoubleClick(form, name);
    };
    events.textChanged = [this, form](std::string_view name, std::string_view text) {
        if (controller_) controller_->TextChanged(form, name, text);
    };
    events.menu = [this](std::string_view name) {
        if (controller_) controller_->ChooseMenu(name);
    };
    events.listProblem = [this](const std::string& problem) { ShowMessage(problem, kErrorTitle); };
    events.close = [this, form] {
        // The main window does not close by itself: the controller decides, and the window stays
        // until CloseForm or EndProgram is called.
        if (form == FormId::Form1) {
            if (controller_) controller_->MainWindowClosing();
        } else {
            CloseForm(form);
        }
    };
    HWND owner = table->showInTaskbar ? nullptr : Main();
    slot = std::make_unique<Win32Form>(*table, resources_, owner, std::move(events));
    if (!slot->IsOpen()) {
        slot.reset();
        return nullptr;
    }
    if (table->disablesMainWindow && Main()) EnableWindow(Main(), FALSE);
    slot->StartFileLists(listing_, startDirectory_);
    return slot.get();
}

void Win32Ui::OpenForm(FormId form) {
    const auto& slot = Slot(form);
    if (slot && slot->IsOpen()) {
        slot->BringToFront();
        return;
    }
    if (Win32Form* opened = OpenFormOf(form)) opened->Show();
}

void Win32Ui::CloseForm(FormId form) {
    auto& slot = Slot(form);
    // Moving the form out below leaves the slot empty, so closing a form twice, or one that was
    // never opened, does nothing. CloseDialog and EndProgram rely on this.
    if (!slot) return;
    // The main window is enabled before its dialog goes, so that it, and not
    // some other program, becomes the active window.
    if (slot->Table().disablesMainWindow && Main()) EnableWindow(Main(), TRUE);
    slot->Destroy();
    closed_.push_back(std::move(slot));
}

bool Win32Ui::IsFormOpen(FormId form) const { return OpenSlot(form) != nullptr; }

void Win32Ui::ShowSelectedOption(std::string_view optionName) {
    if (const auto& main = Slot(FormId::Form1)) main->ShowSelectedOption(optionName);
}

void Win32Ui::EndProgram() {
    for (FormId form :
         {FormId::Form4, FormId::Form5, FormId::Form2, FormId::Form3, FormId::Form1}) {
        CloseForm(form);
    }
    // This only queues the quit. Run returns once it has finished the current message and fetches
    // WM_QUIT.
    PostQuitMessage(0);
}

void Win32Ui::SetNameBox(int slot, std::u16string_view text) {
    const auto& main = Slot(FormId::Form1);
    if (!main) return;
    for (const ControlRow& row : main->Table().controls) {
        if (row.kind != ControlKind::TextBox || row.slot != slot) continue;
        // On Windows wchar_t has 16 bits, so copying unit by unit keeps the UTF-16 intact,
        // surrogate pairs included.
        const std::wstring wide(text.begin(), text.end());
        SetWindowTextW(main->Control(row.name), wide.c_str());
    }
}

void Win32Ui::SetStatusLabel(StatusLabel label, std::string_view ansiText) {
    // The copy is updated even when there is no main window, and StatusLabelText answers from it
    // without asking the window.
    std::string& held = statusTexts_[StatusIndex(label)];
    held = std::string(CaptionText(ansiText));
    if (const auto& main = Slot(FormId::Form1)) {
        SetWindowTextA(main->Control(StatusLabelName(label)), held.c_str());
    }
}

std::string Win32Ui::StatusLabelText(StatusLabel label) const {
    return statusTexts_[StatusIndex(label)];
}

// Over the active window when it is one of the program's; otherwise over an
// open snapshot dialog, which holds the main window disabled, or the main
// window.
void Win32Ui::ShowMessage(std::string_view prompt, std::string_view title) {
    HWND owner = GetActiveWindow();
    bool ours = false;
    for (const auto& form : forms_)
        ours = ours || (form && form->IsOpen() && form->Window() == owner);
    if (!ours) {
        owner = Main();
        for (const auto& form : forms_) {
            if (form && form->IsOpen() && form->Table().disablesMainWindow) owner = form->Window();
        }
    }
    const std::string promptText(prompt);
    const std::string titleText(title);
    // The box runs its own message loop until it is dismissed, so Run does not clear `closed_` in
    // the meantime.
    MessageBoxA(owner, promptText.c_str(), titleText.c_str(), MB_OK);
}

void Win32Ui::CloseDialog() {
    CloseForm(FormId::Form4);
    CloseForm(FormId::Form5);
}

std::string Win32Ui::ListedDirectory(FormId form) const {
    const Win32Form* open = OpenSlot(form);
    return open && open->FileLists() ? open->FileLists()->Directory() : std::string();
}

std::string Win32Ui::SelectedFileName(FormId form) const {
    const Win32Form* open = OpenSlot(form);
    return open && open->FileLists() ? open->FileLists()->SelectedFileName() : std::string();
}

std::string Win32Ui::ControlText(FormId form, std::string_view controlName) const {
    const Win32Form* open = OpenSlot(form);
    HWND control = open ? open->Control(controlName) : nullptr;
    return control ? Narrow(WindowText(control)) : std::string();
}

void Win32Ui::SetControlText(FormId form, std::string_view controlName, std::string_view text) {
    const Win32Form* open = OpenSlot(form);
    if (HWND control = open ? open->Control(controlName) : nullptr) {
        SetWindowTextW(control, Widen(text).c_str());
    }
}

}  // namespace quellmark
