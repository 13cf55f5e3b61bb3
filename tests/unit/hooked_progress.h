// The progress of a long operation that runs `onSector` at every sector: the
// user clicking, or the player pressing keys, meanwhile.
#pragma once

#include <cstddef>
#include <functional>

#include "ops/operation_progress.h"

namespace quellmark::testing {

class HookedProgress final : public OperationProgress {
public:
    void Begin() override {}
    void Advance(std::size_t, std::size_t) override {
        if (onSector) onSector();
    }
    void End() override {}

    std::function<void()> onSector;
};

}  // namespace quellmark::testing
