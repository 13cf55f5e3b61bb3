#include "ui/win32/win32_sounds.h"

#include <mmsystem.h>

namespace quellmark {

// SND_NODEFAULT: a sound that cannot be played is no reason for the
// system's default beep in its place.
void Win32Sounds::Play(OutcomeSound sound) {
    const int resource = sound == OutcomeSound::Success ? successResource_ : errorResource_;
    PlaySoundW(MAKEINTRESOURCEW(resource), instance_, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace quellmark
