// The two sounds by which the player hears, inside the game, how something
// that Quellmark did went: an operation started with an in-game key, or the
// guard of the level.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace quellmark {

enum class OutcomeSound { Success, Error };

class OutcomeSounds {
public:
    virtual ~OutcomeSounds() = default;

    // Starts the sound and returns at once. No sound device, or a muted
    // one, is no error: the line that records the outcome says it all.
    virtual void Play(OutcomeSound sound) = 0;
};

class NoSounds final : public OutcomeSounds {
public:
    void Play(OutcomeSound) override {}
};

// The names of the desktop's event sounds that stand for the two outcomes.
constexpr const char* SoundName(OutcomeSound sound) {
    return sound == OutcomeSound::Success ? "complete" : "dialog-error";
}

// A player for the tests of the whole program: each sound's name appended to
// a file as a line, and nothing heard.
class LoggedSounds final : public OutcomeSounds {
public:
    explicit LoggedSounds(const std::string& path) : log_(std::fopen(path.c_str(), "a")) {}

    void Play(OutcomeSound sound) override {
        if (!log_) return;
        std::fputs(SoundName(sound), log_.get());
        std::fputc('\n', log_.get());
        std::fflush(log_.get());
    }

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> log_;
};

}  // namespace quellmark
