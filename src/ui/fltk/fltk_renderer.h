// The form tables realised as FLTK windows on X: the renderer that the form
// session draws through, its message boxes, and the event loop. Keys the
// session decides on reach it before any widget; a disabled window, and every
// window while an operation holds them, takes no input at all.
#pragma once

#include <FL/Fl_Window.H>

#include <cstdio>
#include <span>

#include "ui/fltk/fltk_look.h"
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

    // Takes and handles events until Quit; returns the exit code.
    int Run();

    const FltkLook& Look() const { return look_; }

    // While an operation runs: the windows show the wait cursor and repaint,
    // and every input that reaches them is dropped.
    void SetBusy(bool busy);

private:
    static int Dispatch(int event, Fl_Window* window);
    int Route(int event, Fl_Window* window);

    FltkLook look_;
    std::FILE* messageLog_;
    FormEvents* events_ = nullptr;  // every window reports to the same session
    bool quit_ = false;
    bool busy_ = false;
};

}  // namespace quellmark
