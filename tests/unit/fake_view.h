// A main window that records what the operations show in it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ops/main_window_view.h"

namespace quellmark::testing {

class FakeView final : public MainWindowView {
public:
    struct Message {
        std::string prompt;
        std::string title;
        bool operator==(const Message& other) const {
            return prompt == other.prompt && title == other.title;
        }
    };

    FakeView() {
        for (int slot = 1; slot <= 8; ++slot) {
            std::string initial = "Player " + std::to_string(slot);
            nameBoxes[slot - 1] = std::u16string(initial.begin(), initial.end());
        }
    }

    void SetNameBox(int slot, std::u16string_view text) override {
        nameBoxes.at(static_cast<std::size_t>(slot - 1)) = std::u16string(text);
        nameBoxWrites.push_back(slot);
    }
    void SetStatusLabel(StatusLabel label, std::string_view ansiText) override {
        Label(label) = std::string(CaptionText(ansiText));
        labelWrites.push_back(label);
        events.push_back(label == StatusLabel::Label14 ? "Label14" : "Label15");
    }
    void ShowMessage(std::string_view prompt, std::string_view title) override {
        messages.push_back({std::string(prompt), std::string(title)});
        events.push_back("message");
    }
    void CloseDialog() override {
        ++dialogCloses;
        events.push_back("close dialog");
    }

    std::array<std::u16string, 8> nameBoxes;
    std::vector<int> nameBoxWrites;
    std::string label14 = "None";
    std::string label15 = "None";
    std::vector<StatusLabel> labelWrites;
    std::vector<Message> messages;
    int dialogCloses = 0;
    std::vector<std::string> events;  // messages, dialog closes and label writes, in order

private:
    std::string& Label(StatusLabel label) {
        return label == StatusLabel::Label14 ? label14 : label15;
    }
};

}  // namespace quellmark::testing
