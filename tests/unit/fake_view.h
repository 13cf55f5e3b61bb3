// A main window that records what the operations show in it.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "ops/main_window_view.h"

namespace quellmark::testing {

// Keeps in public fields what the operations would show, so that a test can compare it afterwards.
// Label writes, messages, dialog closes and news also add a line to `events`, which gives their
// order across the kinds; name box writes go to `nameBoxWrites` alone. The boxes and labels start
// with placeholder text, so a test can tell an untouched one from one that was set.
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
        // Slots count from 1 and the array from 0: slot 1 fills nameBoxes[0] with "Player 1".
        for (int slot = 1; slot <= 8; ++slot) {
            std::string initial = "Player " + std::to_string(slot);
            // Copying char by char widens correctly only because this text is plain ASCII.
            nameBoxes[slot - 1] = std::u16string(initial.begin(), initial.end());
        }
    }

    void SetNameBox(int slot, std::u16string_view text) override {
        // at() throws for a slot outside 1 to 8: slot 0 gives -1, which the cast turns into a huge
        // index. The slot is recorded only after the write succeeded.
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
    void ShowGuardNews(GuardNews kind, std::string_view text) override {
        news.push_back({kind, std::string(text)});
        events.push_back("news");
    }
    // Game text shown marked, so that a test sees where it went through.
    // Appended: for "<" + string GCC 12 warns of an overlap that cannot be.
    std::string MessageText(std::string_view gameText) const override {
        std::string marked(1, '<');
        marked += gameText;
        marked += '>';
        return marked;
    }

    std::array<std::u16string, 8> nameBoxes;
    std::vector<int> nameBoxWrites;
    std::string label14 = "None";
    std::string label15 = "None";
    std::vector<StatusLabel> labelWrites;
    std::vector<Message> messages;
    struct News {
        GuardNews kind;
        std::string text;
        bool operator==(const News&) const = default;
        // GoogleTest prints a News through this operator when a comparison fails.
        friend std::ostream& operator<<(std::ostream& out, const News& news) {
            // The kind's value is the index, so these names must stand in the order of GuardNews,
            // and a new kind needs its name here.
            static const char* const kKinds[] = {"On", "Off", "PutBack", "Stopped"};
            return out << kKinds[static_cast<int>(news.kind)] << " \"" << news.text << '"';
        }
    };
    std::vector<News> news;
    int dialogCloses = 0;
    // Messages, news, dialog closes and label writes, in order.
    std::vector<std::string> events;

private:
    // Returns a reference because SetStatusLabel assigns through it.
    std::string& Label(StatusLabel label) {
        return label == StatusLabel::Label14 ? label14 : label15;
    }
};

}  // namespace quellmark::testing
