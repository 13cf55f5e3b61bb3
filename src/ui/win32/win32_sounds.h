// The outcome sounds of the Windows build: two short WAV resources of the
// executable, played with PlaySound, which returns at once and is silent
// without a sound device.
#pragma once

#include <windows.h>

#include "ui/outcome_sounds.h"

namespace quellmark {

class Win32Sounds final : public OutcomeSounds {
public:
    // Resources of type WAVE in `instance`.
    Win32Sounds(HINSTANCE instance, int successResource, int errorResource)
        : instance_(instance), successResource_(successResource), errorResource_(errorResource) {}

    void Play(OutcomeSound sound) override;

private:
    HINSTANCE instance_;
    int successResource_;
    int errorResource_;
};

}  // namespace quellmark
