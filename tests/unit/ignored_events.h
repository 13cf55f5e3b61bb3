// The events of windows that a test only draws or asks directly: every one
// is ignored; a test overrides the one it listens to.
#pragma once

#include <string_view>

#include "ui/form_renderer.h"

namespace quellmark::testing {

class IgnoredEvents : public FormEvents {
public:
    void Clicked(FormId, std::string_view) override {}
    void DoubleClicked(FormId, std::string_view) override {}
    void SelectionChanged(FormId, std::string_view) override {}
    void TextChanged(FormId, std::string_view, std::string_view) override {}
    bool KeyPressed(FormId, std::string_view, FormKey) override { return false; }
    void CloseBoxPressed(FormId) override {}
    void InGameKeyPressed(InGameKey) override {}
    void Settled() override {}
};

}  // namespace quellmark::testing
