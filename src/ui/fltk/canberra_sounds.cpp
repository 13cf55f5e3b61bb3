#include "ui/fltk/canberra_sounds.h"

#include <canberra.h>

namespace quellmark {

CanberraSounds::CanberraSounds() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quellmark",
                            CA_PROP_APPLICATION_ICON_NAME, "quellmark", nullptr);
}

CanberraSounds::~CanberraSounds() {
    if (context_) ca_context_destroy(context_);
}

// Returns at once; what the server makes of the request is its own affair.
void CanberraSounds::Play(OutcomeSound sound) {
    if (!context_) return;
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, SoundName(sound), CA_PROP_EVENT_DESCRIPTION,
                    sound == OutcomeSound::Success ? "Done" : "Error", nullptr);
}

}  // namespace quellmark
