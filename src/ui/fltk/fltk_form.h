// One FormTable realised as an FLTK window: the menu bar above a client area
// laid out in pixels of the display's dpi, fonts, colours, lines, pictures,
// the lists and the table's Tab order. It reports what the user does to the
// form session and decides nothing itself.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Item.H>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fltk/fltk_look.h"
#include "ui/fltk/fltk_widgets.h"
#include "ui/form_renderer.h"

namespace quellmark {

class FltkForm final : public RenderedForm {
public:
    // Creates the window hidden. An `owner` keeps it in front of that window
    // and off the task list; a window that disables `mainWindow` while it is
    // open stays in front of it too (transient for it), as a dialog does.
    FltkForm(const FormTable& table, const FltkLook& look, FltkForm* owner,
             FltkForm* mainWindow, FormEvents& events);
    ~FltkForm() override;

    FltkForm(const FltkForm&) = delete;
    FltkForm& operator=(const FltkForm&) = delete;

    Fl_Window* Window() const { return window_; }
    // The form of one of the program's windows, or null.
    static FltkForm* Of(const Fl_Window* window);
    // Every form that exists, shown or not.
    static const std::vector<FltkForm*>& All();
    const FormTable& Table() const { return table_; }
    // Input reaches the window only while it is shown and enabled.
    bool TakesInput() const { return !destroyed_ && enabled_; }
    // The shown dialog that holds this window disabled, or null.
    Fl_Window* Holder() const;
    // The window's own handling of a key before any widget sees it: Tab in
    // the table's order, and the keys the session decides on. True when the
    // key was handled.
    bool HandleKey();

    // RenderedForm
    void Show() override;
    void BringToFront() override;
    void Destroy() override;
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool IsActive() const override;
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    void SetWideText(std::string_view control, std::u16string_view text) override;
    void SetGameText(std::string_view control, std::string_view text) override;
    void SetChecked(std::string_view option, bool checked) override;
    void SetTabStop(std::string_view control, bool tabStop) override;
    void Focus(std::string_view control) override;
    std::string FocusedControl() const override;
    void SetItems(std::string_view list, std::span<const std::string> items) override;
    void SetTree(std::string_view list, std::span<const DirectoryEntry> entries) override;
    int SelectedItem(std::string_view list) const override;
    void SelectItem(std::string_view list, int index) override;
    void SetMenuChecked(std::string_view entry, bool checked) override;
    void SetToolTip(std::string_view control, std::string_view text) override;

    // The shortcut by which FLTK shows an in-game key, and which the
    // renderer recognises.
    static int InGameShortcut(InGameKey key);

private:
    // What a widget's callback reports to: this form and the widget's row.
    struct Target {
        FltkForm* form;
        std::size_t index;  // a row of the table, or of its menu
    };

    void CreateMenuBar(int width, int height);
    void CreateControls(int top);
    Fl_Widget* CreateControl(const ControlRow& row, int left, int top, int width, int height);
    std::ptrdiff_t IndexOf(std::string_view control) const;
    std::ptrdiff_t IndexOf(const Fl_Widget* widget) const;
    void ReportText(std::size_t index);
    void FillList(Fl_Widget* widget, const ControlRow& row);
    void TabFrom(bool backward);
    void StepDriveList(std::size_t index, int step);

    static void ControlCallback(Fl_Widget* widget, void* target);
    static void MenuCallback(Fl_Widget* widget, void* target);
    static void CloseCallback(Fl_Widget* widget, void* form);
    void OnControl(std::size_t index);

    const FormTable& table_;
    const FltkLook& look_;
    FormEvents& events_;
    FltkForm* owner_;
    FltkForm* inFrontOf_;  // the window this one is transient for, or null
    FormWindow* window_ = nullptr;
    std::vector<Fl_Widget*> widgets_;  // by row; null for none
    std::vector<bool> tabStops_;       // by row
    std::vector<int> listSelections_;  // by row: what the user last chose, -1 for none
    std::vector<Target> targets_;
    std::vector<Target> menuTargets_;
    // The menus' item arrays and their labels, which FLTK keeps pointers to.
    std::vector<Fl_Menu_Item> menuItems_;
    std::vector<std::size_t> menuItemOf_;  // by row of the table's menu; 0 for a menu
    std::vector<std::unique_ptr<std::string>> menuLabels_;
    std::vector<std::vector<Fl_Menu_Item>> choiceItems_;  // by row
    std::vector<std::vector<std::string>> choiceLabels_;  // by row
    bool enabled_ = true;
    bool destroyed_ = false;
};

}  // namespace quellmark
