#include "ui/ui_controller.h"

#include <optional>

#include "ops/messages.h"
#include "ui/forms.h"

namespace quellmark {
namespace {

constexpr std::string_view kNoNameMessage = "Please enter a filename.";

// What reaches into the game or the snapshot files, as against what only
// opens, closes or fills the windows. The Save dialog's "OK" counts whether
// it saves or asks for a name.
bool StartsOperation(ClickAction action) {
    switch (action) {
        case ClickAction::GetPlayerNames:
        case ClickAction::RenamePlayer:
        case ClickAction::TakeSnapshot:
        case ClickAction::RestoreLevel:
        case ClickAction::RestorePlayer:
        case ClickAction::ApplyNoFadePatch:
        case ClickAction::LoadSelectedFile:
        case ClickAction::SaveSelectedFile:
        case ClickAction::SaveEnteredFile: return true;
        case ClickAction::None:
        case ClickAction::SelectGameVersion:
        case ClickAction::OpenHelp:
        case ClickAction::OpenAbout:
        case ClickAction::OpenLoadSnapshot:
        case ClickAction::OpenSaveSnapshot:
        case ClickAction::ShowSelectedFile:
        case ClickAction::CloseWindow:
        case ClickAction::EndProgram:
        // The guard is turned on or off without a transfer; its looks are
        // no input of the user's.
        case ClickAction::ToggleGuard:
        case ClickAction::ToggleInGameKeys: break;
    }
    return false;
}

}  // namespace

UiController::UiController(Operations& operations, FormHost& host)
    : operations_(operations), host_(host) {}

void UiController::MainWindowCreated() {
    for (const ControlRow& row : MainForm().controls) {
        if (row.kind == ControlKind::OptionButton && row.selectedAtStart) SelectOption(row);
    }
}

// The version options are one group: the one clicked is the one selected, and
// its version the one in force.
void UiController::SelectOption(const ControlRow& option) {
    selectedOption_ = option.name;
    host_.ShowSelectedOption(selectedOption_);
    operations_.SelectGameVersion(option.version);
}

void UiController::Click(FormId form, std::string_view controlName) {
    const FormTable* table = FindFormTable(form);
    const ControlRow* control = table ? table->Control(controlName) : nullptr;
    if (control) Start(form, control, control->action);
}

void UiController::DoubleClick(FormId form, std::string_view controlName) {
    const FormTable* table = FindFormTable(form);
    const ControlRow* control = table ? table->Control(controlName) : nullptr;
    if (control) Start(form, control, control->doubleClickAction);
}

// Not held back while an operation runs: a text set by one is reported at once.
void UiController::TextChanged(FormId form, std::string_view controlName, std::string_view text) {
    if (form == FormId::Form5 && controlName == kFileNameBox) enteredFileName_ = std::string(text);
}

void UiController::ChooseMenu(std::string_view entryName) {
    if (const MenuRow* entry = MainForm().MenuEntry(entryName)) {
        Start(FormId::Form1, nullptr, entry->action);
    }
}

void UiController::PressInGameKey(std::string_view entryName) {
    const MenuRow* entry = MainForm().MenuEntry(entryName);
    if (!entry) return;
    switch (entry->action) {
        case ClickAction::TakeSnapshot: {
            const OperationSpan operation(host_);
            operations_.TakeSnapshotAndSay();
            break;
        }
        case ClickAction::RestorePlayer: {
            const OperationSpan operation(host_);
            operations_.RestorePlayerAndSay();
            break;
        }
        default: Start(FormId::Form1, nullptr, entry->action); break;
    }
}

void UiController::Start(FormId form, const ControlRow* control, ClickAction action) {
    std::optional<OperationSpan> operation;
    if (StartsOperation(action)) operation.emplace(host_);
    switch (action) {
        case ClickAction::None: break;
        case ClickAction::SelectGameVersion: SelectOption(*control); break;
        case ClickAction::GetPlayerNames: operations_.GetPlayerNames(); break;
        case ClickAction::RenamePlayer: operations_.RenamePlayer(control->slot); break;
        case ClickAction::TakeSnapshot: operations_.TakeSnapshot(); break;
        case ClickAction::RestoreLevel: operations_.RestoreLevel(); break;
        case ClickAction::RestorePlayer: operations_.RestorePlayer(); break;
        case ClickAction::ApplyNoFadePatch: operations_.ApplyNoFadePatch(); break;
        case ClickAction::OpenHelp: host_.OpenForm(FormId::Form3); break;
        case ClickAction::OpenAbout: host_.OpenForm(FormId::Form2); break;
        case ClickAction::OpenLoadSnapshot: OpenSnapshotDialog(FormId::Form4); break;
        case ClickAction::OpenSaveSnapshot: OpenSnapshotDialog(FormId::Form5); break;
        case ClickAction::ShowSelectedFile: {
            const std::string selected = host_.SelectedFileName(form);
            if (!selected.empty()) host_.SetControlText(form, kFileNameBox, selected);
            break;
        }
        // The operation reports "No File Selected." itself.
        case ClickAction::LoadSelectedFile:
            operations_.LoadSnapshotFile(host_.ListedDirectory(form), host_.SelectedFileName(form));
            break;
        case ClickAction::SaveSelectedFile: {
            const std::string selected = host_.SelectedFileName(form);
            if (!selected.empty())
                operations_.SaveSnapshotFile(host_.ListedDirectory(form), selected);
            break;
        }
        case ClickAction::SaveEnteredFile: SaveEnteredFile(form); break;
        case ClickAction::CloseWindow: host_.CloseForm(form); break;
        case ClickAction::EndProgram: host_.EndProgram(); break;
        case ClickAction::ToggleGuard:
            if (operations_.GuardOn()) {
                operations_.TurnGuardOff();
            } else {
                operations_.TurnGuardOn();
            }
            break;
        case ClickAction::ToggleInGameKeys: host_.SetInGameKeys(!host_.InGameKeysOn()); break;
    }
}

// One snapshot dialog at a time: asked for while the other is open, the open
// one comes to the front instead.
void UiController::OpenSnapshotDialog(FormId dialog) {
    const FormId other = dialog == FormId::Form4 ? FormId::Form5 : FormId::Form4;
    if (host_.IsFormOpen(other)) {
        host_.OpenForm(other);
        return;
    }
    if (dialog == FormId::Form5 && !host_.IsFormOpen(dialog)) enteredFileName_.clear();
    host_.OpenForm(dialog);
}

// The name is taken as entered: no extension added, nothing trimmed.
void UiController::SaveEnteredFile(FormId form) {
    const std::string text = host_.ControlText(form, kFileNameBox);
    if (text.empty() || text == kSnapshotExtension) {
        host_.ShowMessage(kNoNameMessage, kErrorTitle);
        return;
    }
    operations_.SaveSnapshotFile(host_.ListedDirectory(form), enteredFileName_);
}

}  // namespace quellmark
