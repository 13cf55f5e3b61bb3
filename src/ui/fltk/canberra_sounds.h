// The outcome sounds on a Linux desktop: the sound theme's "complete" and
// "dialog-error" events, played through libcanberra by the desktop's sound
// server, whose volume and mute settings govern them. Without a sound
// server, or with no sound device, nothing is heard and nothing fails.
#pragma once

#include "ui/outcome_sounds.h"

struct ca_context;

namespace quellmark {

class CanberraSounds final : public OutcomeSounds {
public:
    CanberraSounds();
    ~CanberraSounds() override;

    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void Play(OutcomeSound sound) override;

private:
    ca_context* context_ = nullptr;
};

}  // namespace quellmark
