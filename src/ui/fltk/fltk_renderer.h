// The form tables realised as FLTK windows on X: the renderer that the form
// session draws through, its message boxes, and the event loop. Keys the
// session decides on reach it before any widget; a disabled window, and every
// window while an operation holds them, takes no input at all.
#pragma once

#include <FL/Fl_Window.H>

#include <cstdio>
#include <set>
#include <span>
#include <vector>

#include "ui/fltk/fltk_look.h"
#include "ui/fltk/x_key_grabs.h"
#include "ui/form_renderer.h"

namespace quellmark {

class FltkRenderer final : public FormRenderer {
public:
    // Opens the display (FLTK's $DISPLAY); `dpi` 0 takes the screen's. Each
    // message box is also written to `messageLog` as one line, TITLE: text.
    explicit FltkRenderer(std::span<const IconImage> icons, int dpi = 0,
                          std::FILE* messageLog = stderr);
    ~FltkRenderer() override;

    FltkRenderer(const FltkRenderer&) = delete;
    FltkRenderer& operator=(const FltkRenderer&) = delete;

    std::unique_ptr<RenderedForm> CreateForm(const FormTable& table, RenderedForm* owner,
                                             FormEvents& events) override;
    void ShowMessage(RenderedForm& owner, std::string_view prompt,
                     std::string_view title) override;
    void Quit() override;
    void DropQueuedInput() override;
    std::unique_ptr<RepeatingTimer> StartTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override;
    // Through the grabs handed to UseKeyGrabs; without them no key is
    // taken, and none is said to be another program's.
    std::vector<InGameKey> TakeInGameKeys(std::span<const InGameKey> keys) override;
    void ReleaseInGameKeys() override;
    // To the message log, as the message boxes.
    void WriteLine(std::string_view title, std::string_view text) override;
    // The game's Wine process writes Windows-1252.
    std::string FromGameText(std::string_view gameText) const override;

    // The in-game keys are taken over `grabs`, whose connection's events the
    // event loop then watches for.
    void UseKeyGrabs(KeyGrabs& grabs);

    // Takes and handles events until Quit; returns the exit code.
    int Run();

    const FltkLook& Look() const { return look_; }

    // While an operation runs: the windows show the wait cursor and repaint,
    // and every input that reaches them is dropped.
    void SetBusy(bool busy);

private:
    class Timer;
    static int Dispatch(int event, Fl_Window* window);
    int Route(int event, Fl_Window* window);
    static void KeysArrived(int descriptor, void* renderer);
    static void KeysQueued(void* renderer);
    void AskForKeysSoon();
    void StopWatchingKeys();
    // Whether the event is one of the in-game keys: they act only through
    // the grabs, never as the shortcuts of the menu that shows them.
    bool IsInGameKeyEvent(int event) const;

    FltkLook look_;
    std::FILE* messageLog_;
    FormEvents* events_ = nullptr;  // every window reports to the same session
    bool quit_ = false;
    bool busy_ = false;
    KeyGrabs* grabs_ = nullptr;
    int watchedDescriptor_ = -1;
    std::vector<InGameKey> takenKeys_;  // by the index of the grabs
    std::set<int> menuKeys_;            // function keys of the forms' menus
};

}  // namespace quellmark
