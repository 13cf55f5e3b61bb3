// A renderer that draws nothing: it keeps what the session asks of each
// window, logs the calls that matter in order, and plays the user's events
// into the session as a real renderer reports them.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ops/directory_listing.h"
#include "ui/form_renderer.h"

namespace quellmark::testing {

inline std::string FormName(FormId form) {
    return "Form" + std::to_string(static_cast<int>(form) + 1);
}

class FakeRenderer;

class FakeForm final : public RenderedForm {
public:
    FakeForm(FakeRenderer& renderer, const FormTable& table, FormEvents& events)
        : renderer_(renderer), table_(table), events_(events) {}
    ~FakeForm() override;

    const FormTable& Table() const { return table_; }

    void Show() override;
    void BringToFront() override;
    void Destroy() override;
    void SetEnabled(bool enabled) override { this->enabled = enabled; }
    bool IsActive() const override;

    std::string Text(std::string_view control) const override {
        const auto found = texts.find(std::string(control));
        return found == texts.end() ? std::string(Row(control).caption) : found->second;
    }
    void SetText(std::string_view control, std::string_view text) override {
        texts[std::string(control)] = std::string(text);
        if (Row(control).kind == ControlKind::TextBox) {
            Report([&] { events_.TextChanged(table_.id, control, text); });
        }
    }
    void SetWideText(std::string_view control, std::u16string_view text) override {
        wideTexts[std::string(control)] = std::u16string(text);
    }
    void SetGameText(std::string_view control, std::string_view text) override {
        texts[std::string(control)] = std::string(text);
        gameTexts.insert(std::string(control));
    }
    void SetChecked(std::string_view option, bool checked) override {
        this->checked[std::string(option)] = checked;
    }
    void SetTabStop(std::string_view control, bool tabStop) override {
        tabStops[std::string(control)] = tabStop;
    }
    void Focus(std::string_view control) override { focus = std::string(control); }
    std::string FocusedControl() const override { return focus; }
    void SetItems(std::string_view list, std::span<const std::string> items) override {
        this->items[std::string(list)].assign(items.begin(), items.end());
        selected[std::string(list)] = -1;
    }
    void SetTree(std::string_view list, std::span<const DirectoryEntry> entries) override {
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
        SetItems(list, names);
    }
    int SelectedItem(std::string_view list) const override {
        const auto found = selected.find(std::string(list));
        return found == selected.end() ? -1 : found->second;
    }
    void SelectItem(std::string_view list, int index) override {
        selected[std::string(list)] = index;
    }
    void SetMenuChecked(std::string_view entry, bool checked) override {
        menuChecks[std::string(entry)] = checked;
    }
    void SetToolTip(std::string_view control, std::string_view text) override {
        toolTips[std::string(control)] = std::string(text);
    }

    // The user's part. Each reports as a renderer does; a click on a control
    // of a disabled window is still reported, as a posted one would be.
    void Click(std::string_view control) {
        Report([&] { events_.Clicked(table_.id, control); });
    }
    void DoubleClick(std::string_view control) {
        Report([&] { events_.DoubleClicked(table_.id, control); });
    }
    // Selects the entry of that text and reports the change.
    void Choose(std::string_view list, std::string_view item) {
        const std::vector<std::string>& entries = items.at(std::string(list));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == item) selected[std::string(list)] = static_cast<int>(i);
        }
        Report([&] { events_.SelectionChanged(table_.id, list); });
    }
    void Type(std::string_view control, std::string_view text) { SetText(control, text); }
    // The key, with the focus where it is; whether the session took it.
    bool Press(FormKey key) {
        bool taken = false;
        Report([&] { taken = events_.KeyPressed(table_.id, focus, key); });
        return taken;
    }
    void PressCloseBox() {
        Report([&] { events_.CloseBoxPressed(table_.id); });
    }

    std::string SelectedText(std::string_view list) const {
        const int index = SelectedItem(list);
        const std::vector<std::string>& entries = items.at(std::string(list));
        return index < 0 || static_cast<std::size_t>(index) >= entries.size()
                   ? std::string()
                   : entries[static_cast<std::size_t>(index)];
    }

    bool enabled = true;
    bool destroyed = false;
    std::string focus;
    std::map<std::string, std::string> texts;
    std::set<std::string> gameTexts;  // the controls given text from the game
    std::map<std::string, std::u16string> wideTexts;
    std::map<std::string, bool> checked;
    std::map<std::string, bool> tabStops;
    std::map<std::string, std::vector<std::string>> items;
    std::map<std::string, int> selected;
    std::map<std::string, bool> menuChecks;
    std::map<std::string, std::string> toolTips;

private:
    const ControlRow& Row(std::string_view control) const {
        static const ControlRow none{};
        const ControlRow* row = table_.Control(control);
        return row ? *row : none;
    }
    // An event, during which this window must stay in memory: a real
    // renderer is still inside its own code when the handler returns.
    void Report(const std::function<void()>& event);

    FakeRenderer& renderer_;
    const FormTable& table_;
    FormEvents& events_;
    int reporting_ = 0;
};

class FakeRenderer;

// A timer that ticks only when the test says so.
class FakeTimer final : public RepeatingTimer {
public:
    FakeTimer(FakeRenderer& renderer, std::chrono::milliseconds interval,
              std::function<void()> tick);
    ~FakeTimer() override;

    std::chrono::milliseconds interval;
    std::function<void()> tick;

private:
    FakeRenderer& renderer_;
};

class FakeRenderer final : public FormRenderer {
public:
    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override {
        events_ = &events;
        log.push_back("create " + std::string(table.name) +
                      (owner ? " owned by " + std::string(static_cast<FakeForm*>(owner)->Table().name)
                             : std::string()));
        auto form = std::make_unique<FakeForm>(*this, table, events);
        forms[table.id] = form.get();
        return form;
    }
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override {
        const std::string ownerName(static_cast<FakeForm&>(owner).Table().name);
        messages.push_back({std::string(prompt), std::string(title), ownerName});
        log.push_back("message over " + ownerName);
        if (whileMessage) whileMessage();
    }
    void Quit() override { log.push_back("quit"); }
    void DropQueuedInput() override {
        log.push_back("drop input");
        ++drops;
        queued.clear();
        if (whileDropping) whileDropping();
    }

    // Input that reaches the windows behind the event reported next, or
    // while an event is being handled: reported in order once no event is
    // being handled any more, as a renderer's loop takes it, unless the
    // session has dropped it by then.
    void Queue(std::function<void()> input) { queued.push_back(std::move(input)); }

    std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override {
        log.push_back("timer " + std::to_string(interval.count()) + " ms");
        return std::make_unique<FakeTimer>(*this, interval, std::move(tick));
    }
    std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) override {
        std::vector<InGameKey> held;
        for (const InGameKey key : keys) {
            if (heldByOthers.count(key.functionKey)) {
                held.push_back(key);
            } else {
                taken.insert(key.functionKey);
            }
        }
        log.push_back("take keys");
        return held;
    }
    void ReleaseInGameKeys() override {
        taken.clear();
        log.push_back("release keys");
    }
    void WriteLine(std::string_view title, std::string_view text) override {
        lines.push_back(std::string(title) + ": " + std::string(text));
    }
    // Game text shown marked, so that a test sees where it went through.
    std::string FromGameText(std::string_view gameText) const override {
        return "<" + std::string(gameText) + ">";
    }

    // The user presses an in-game key, in whatever program; it reaches the
    // session only while it is taken, as a real renderer's does.
    void PressKey(int functionKey) {
        if (!taken.count(functionKey) || !events_) return;
        events_->InGameKeyPressed(InGameKey{functionKey});
        events_->Settled();
    }
    // Ticks every live timer once, as the event loop would.
    void Tick() {
        const std::vector<FakeTimer*> live = timers;
        for (FakeTimer* timer : live) {
            if (std::find(timers.begin(), timers.end(), timer) == timers.end()) continue;
            const std::function<void()> tick = timer->tick;
            tick();
            if (events_) events_->Settled();
        }
    }

    // The open window of `form`; throws when there is none.
    FakeForm& Form(FormId form) const {
        const auto found = forms.find(form);
        if (found == forms.end()) throw std::out_of_range(FormName(form) + " is not open");
        return *found->second;
    }
    bool IsOpen(FormId form) const { return forms.count(form) != 0; }

    struct Message {
        std::string prompt;
        std::string title;
        std::string owner;
    };
    std::vector<std::string> log;
    std::vector<Message> messages;
    // Runs while a message box is open, as the user acting meanwhile.
    std::function<void()> whileMessage;
    // Runs as queued input is dropped, for a look at the windows then.
    std::function<void()> whileDropping;
    // The window that has the activation, as the system would say.
    FormId active = FormId::Form1;
    std::map<FormId, FakeForm*> forms;  // created and not yet freed
    std::vector<std::string> faults;    // what a real renderer would crash on
    std::vector<FakeTimer*> timers;     // live ones
    std::set<int> heldByOthers;         // function keys another program holds
    std::set<int> taken;                // function keys taken
    int drops = 0;                      // of queued input, in-game keys included
    std::vector<std::string> lines;
    std::vector<std::function<void()>> queued;
    int reporting = 0;  // events being reported, nested

    // The loop's part, once the event reported last has returned.
    void TakeQueued() {
        while (reporting == 0 && !queued.empty()) {
            const std::function<void()> next = std::move(queued.front());
            queued.erase(queued.begin());
            next();
        }
    }

private:
    FormEvents* events_ = nullptr;
};

inline FakeTimer::FakeTimer(FakeRenderer& renderer, std::chrono::milliseconds interval,
                            std::function<void()> tick)
    : interval(interval), tick(std::move(tick)), renderer_(renderer) {
    renderer_.timers.push_back(this);
}

inline FakeTimer::~FakeTimer() {
    renderer_.timers.erase(std::find(renderer_.timers.begin(), renderer_.timers.end(), this));
    renderer_.log.push_back("timer stopped");
}

inline FakeForm::~FakeForm() {
    if (reporting_ != 0) {
        renderer_.faults.push_back(std::string(table_.name) + " freed inside its own event");
    }
    renderer_.log.push_back("free " + std::string(table_.name));
    const auto found = renderer_.forms.find(table_.id);
    if (found != renderer_.forms.end() && found->second == this) renderer_.forms.erase(found);
}

// A window shown takes the activation; one destroyed gives it to the main
// window, as the system does.
inline void FakeForm::Show() {
    renderer_.active = table_.id;
    renderer_.log.push_back("show " + std::string(table_.name));
}
inline void FakeForm::BringToFront() {
    renderer_.log.push_back("front " + std::string(table_.name));
}
inline void FakeForm::Destroy() {
    destroyed = true;
    if (renderer_.active == table_.id) renderer_.active = FormId::Form1;
    renderer_.log.push_back("destroy " + std::string(table_.name));
}
inline bool FakeForm::IsActive() const { return !destroyed && renderer_.active == table_.id; }

// Settles once the event has returned, as a renderer's loop does before it
// takes the next one, queued input first; this window may go then, so nothing
// of it is touched.
inline void FakeForm::Report(const std::function<void()>& event) {
    FormEvents& events = events_;
    FakeRenderer& renderer = renderer_;
    ++reporting_;
    ++renderer.reporting;
    event();
    --reporting_;
    --renderer.reporting;
    events.Settled();
    renderer.TakeQueued();
}

// Drives and directories in memory: a directory not in `directories` cannot
// be read.
class FakeListing final : public DirectoryListing {
public:
    PathRules Paths() const override { return paths; }
    std::vector<std::string> Drives() override { return drives; }
    std::string DriveCaption(std::string_view drive) const override {
        const auto found = captions.find(std::string(drive));
        return found == captions.end() ? std::string(drive) : found->second;
    }
    std::string DriveDirectory(std::string_view drive) override {
        const auto found = driveDirectories.find(std::string(drive));
        return found == driveDirectories.end() ? std::string(drive) + "\\" : found->second;
    }
    DirectoryContents List(std::string_view directory) override {
        const auto found = directories.find(std::string(directory));
        if (found == directories.end()) {
            DirectoryContents missing;
            missing.problem = "The system cannot find the path specified";
            return missing;
        }
        return found->second;
    }

    PathRules paths = kWindowsPaths;
    std::vector<std::string> drives;
    std::map<std::string, std::string> captions;  // how the drive list shows a drive
    std::map<std::string, std::string> driveDirectories;
    std::map<std::string, DirectoryContents> directories;
};

}  // namespace quellmark::testing
