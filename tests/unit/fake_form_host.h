// The windows as the controller sees them: what it asks of them recorded in
// order, the forms it has opened, and a snapshot dialog's lists and name box
// as a test sets them up.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui_controller.h"

namespace quellmark::testing {

class FakeFormHost final : public FormHost {
public:
    void OpenForm(FormId form) override {
        calls.push_back("open " + Name(form));
        openForms.insert(form);
    }
    void CloseForm(FormId form) override {
        calls.push_back("close " + Name(form));
        openForms.erase(form);
    }
    bool IsFormOpen(FormId form) const override { return openForms.count(form) != 0; }
    void ShowSelectedOption(std::string_view optionName) override {
        calls.push_back("select " + std::string(optionName));
    }
    void EndProgram() override { calls.push_back("end"); }

    std::string ListedDirectory(FormId) const override { return directory; }
    std::string SelectedFileName(FormId) const override { return selectedFile; }

    std::string ControlText(FormId form, std::string_view controlName) const override {
        const auto found = texts.find({form, std::string(controlName)});
        return found == texts.end() ? std::string() : found->second;
    }
    // Reported back as the backend does.
    void SetControlText(FormId form, std::string_view controlName, std::string_view text) override {
        Type(form, controlName, text);
    }

    void ShowMessage(std::string_view prompt, std::string_view title) override {
        messages.emplace_back(prompt, title);
        if (operationDepth > 0) ++messagesInOperation;
    }
    void BeginOperation() override { ++operationsBegun; ++operationDepth; }
    void EndOperation() override { --operationDepth; }

    bool InGameKeysOn() const override { return keysOn; }
    void SetInGameKeys(bool on) override {
        calls.push_back(on ? "keys on" : "keys off");
        keysOn = on;
    }

    // The user typing into a text box; `controller` hears of it.
    void Type(FormId form, std::string_view controlName, std::string_view text) {
        texts[{form, std::string(controlName)}] = std::string(text);
        if (controller) controller->TextChanged(form, controlName, text);
    }

    static std::string Name(FormId form) {
        return "Form" + std::to_string(static_cast<int>(form) + 1);
    }

    UiController* controller = nullptr;
    bool keysOn = true;
    std::vector<std::string> calls;
    std::set<FormId> openForms;
    std::string directory;     // the directory list's current directory
    std::string selectedFile;  // the file list's selection
    std::map<std::pair<FormId, std::string>, std::string> texts;
    std::vector<std::pair<std::string, std::string>> messages;  // prompt, title
    int operationsBegun = 0;
    int operationDepth = 0;  // operations begun and not ended
    int messagesInOperation = 0;
};

}  // namespace quellmark::testing
