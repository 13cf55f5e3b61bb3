// The FLTK renderer, keeping a hand on the windows it made, so that a test
// can ask one which control has the focus or where its window stands.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/fltk/fltk_form.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/form_renderer.h"

namespace quellmark {

// Passes each renderer call straight to a wrapped FLTK renderer, and on form creation also notes
// the new window's address in a public table indexed by form id, which a test reads afterwards.
class KeptFormsRenderer final : public FormRenderer {
public:
    explicit KeptFormsRenderer(FltkRenderer& renderer) : renderer_(renderer) {}

    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override {
        auto form = renderer_.CreateForm(table, owner, events);
        // The downcast is unchecked, so it relies on the wrapped renderer making nothing but
        // FltkForm objects. The id is the index: Form5 has value 4, the last slot. Creating a form
        // with the same id again overwrites its slot.
        forms[static_cast<std::size_t>(table.id)] = static_cast<FltkForm*>(form.get());
        return form;
    }
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override {
        renderer_.ShowMessage(owner, prompt, title);
    }
    void Quit() override { renderer_.Quit(); }
    void DropQueuedInput() override { renderer_.DropQueuedInput(); }
    std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override {
        return renderer_.StartTimer(interval, std::move(tick));
    }
    std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) override {
        return renderer_.TakeInGameKeys(keys);
    }
    void ReleaseInGameKeys() override { renderer_.ReleaseInGameKeys(); }
    void WriteLine(std::string_view title, std::string_view text) override {
        renderer_.WriteLine(title, text);
    }
    std::string FromGameText(std::string_view gameText) const override {
        return renderer_.FromGameText(gameText);
    }

    // Borrowed pointers: the caller of CreateForm owns the forms. A slot is null until its form is
    // first created and is not cleared when that form is destroyed, so read it only while the form
    // lives.
    FltkForm* forms[5] = {};

private:
    // Not owned; must outlive this object.
    FltkRenderer& renderer_;
};

}  // namespace quellmark
