#include "ui/ui_controller.h"

#include "ui/forms.h"

namespace quellmark {
namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

UiController::UiController(Operations& operations, FormHost& host)
    : operations_(operations), host_(host) {}

void UiController::MainWindowCreated() {
    for (const ControlRow& row : MainForm().controls) {
        if (row.kind == ControlKind::OptionButton && row.selectedAtStart)
            selectedOption_ = row.name;
    }
    host_.ShowSelectedOption(selectedOption_);
    operations_.SelectGameVersion(selectedOption_ == "Option1", selectedOption_ == "Option2");
}

void UiController::Click(FormId form, std::string_view controlName) {
    const FormTable* table = FindFormTable(form);
    const ControlRow* control = table ? table->Control(controlName) : nullptr;
    if (control) Start(form, control, control->action);
}

void UiController::ChooseMenu(std::string_view entryName) {
    if (const MenuRow* entry = MainForm().MenuEntry(entryName)) {
        Start(FormId::Form1, nullptr, entry->action);
    }
}

void UiController::MainWindowClosing() {
    if (running_) return;
    host_.CloseForm(FormId::Form2);
    host_.CloseForm(FormId::Form3);
    host_.EndProgram();
}

void UiController::Start(FormId form, const ControlRow* control, ClickAction action) {
    if (running_) return;
    RunningFlag running(running_);
    switch (action) {
        case ClickAction::None: break;
        case ClickAction::SelectGameVersion:
            selectedOption_ = control->name;
            host_.ShowSelectedOption(selectedOption_);
            operations_.SelectGameVersion(selectedOption_ == "Option1",
                                          selectedOption_ == "Option2");
            break;
        case ClickAction::GetPlayerNames: operations_.GetPlayerNames(); break;
        case ClickAction::RenamePlayer: operations_.RenamePlayer(control->slot); break;
        case ClickAction::TakeSnapshot: operations_.TakeSnapshot(); break;
        case ClickAction::RestoreLevel: operations_.RestoreLevel(); break;
        case ClickAction::RestorePlayer: operations_.RestorePlayer(); break;
        case ClickAction::ApplyNoFadePatch: operations_.ApplyNoFadePatch(); break;
        case ClickAction::OpenHelp: host_.OpenForm(FormId::Form3); break;
        case ClickAction::OpenAbout: host_.OpenForm(FormId::Form2); break;
        case ClickAction::OpenLoadSnapshot: host_.OpenForm(FormId::Form4); break;
        case ClickAction::OpenSaveSnapshot: host_.OpenForm(FormId::Form5); break;
        case ClickAction::CloseWindow: host_.CloseForm(form); break;
        case ClickAction::EndProgram: host_.EndProgram(); break;
    }
}

}  // namespace quellmark
