// What the operations need around them in a benchmark: a main window that
// shows nothing and keeps what it was told, and snapshot files that are never
// there.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ops/main_window_view.h"
#include "ops/snapshot_files.h"

namespace quellmark::bench {

// Messages and guard news share one "last text" but have separate counters, so a caller can tell
// which of the two arrived.
class SilentView final : public MainWindowView {
public:
    void SetNameBox(int, std::u16string_view) override {}
    void SetStatusLabel(StatusLabel label, std::string_view ansiText) override {
        labels_[Index(label)] = std::string(CaptionText(ansiText));
    }
    void ShowMessage(std::string_view prompt, std::string_view) override {
        // Copied into a string of its own, because a string_view doesn't keep its characters alive
        // after the call.
        lastPrompt_ = std::string(prompt);
        ++messageCount_;
    }
    void CloseDialog() override {}
    void ShowGuardNews(GuardNews, std::string_view text) override {
        // Overwrites the text of an earlier message, so LastPrompt must be read before the next
        // news or message comes.
        lastPrompt_ = std::string(text);
        ++newsCount_;
    }
    // Hands the text back unchanged, so prompts can be compared byte for byte.
    std::string MessageText(std::string_view gameText) const override {
        return std::string(gameText);
    }

    std::size_t MessageCount() const { return messageCount_; }
    std::size_t NewsCount() const { return newsCount_; }
    const std::string& LastPrompt() const { return lastPrompt_; }

private:
    static std::size_t Index(StatusLabel label) { return label == StatusLabel::Label14 ? 0 : 1; }

    std::array<std::string, 2> labels_ = {"None", "None"};
    std::string lastPrompt_;
    std::size_t messageCount_ = 0;
    std::size_t newsCount_ = 0;
};

// Both calls fail at once with a fixed text and ignore their arguments, so an operation that asks
// for a file gets a refusal without touching the disk, which would disturb the timing.
class NoSnapshotFiles final : public SnapshotFiles {
public:
    FileReadResult ReadWholeFile(std::string_view, std::size_t) override {
        return {false, {}, "a benchmark has no files"};
    }
    FileWriteResult WriteWholeFile(std::string_view, std::span<const std::uint8_t>) override {
        return {false, "a benchmark has no files"};
    }
};

}  // namespace quellmark::bench
