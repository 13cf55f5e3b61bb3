/*
 * Builds a window with its menu and controls from a form table, and turns the window's messages
 * into calls on the form's event receiver. Creating the window stores the object behind it, and
 * only then are the client area fitted and the controls made. A row's index in the table is also
 * its slot in controls_ and, plus a base, its control id, which is how names, handles and rows are
 * matched. The message loop has to offer each message to PreTranslate before it dispatches it, or
 * the keys never reach the receiver. When the window goes, its handles are cleared, so later calls
 * find nothing to act on.
 */
#include "ui/win32/win32_form.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <string>
#include <utility>

#include "ui/win32/win32_control_ids.h"
#include "ui/win32/win32_text.h"

namespace quellmark {
namespace {

constexpr wchar_t kFormClass[] = L"QuellmarkForm";
// A drive list is created this many times as high as its field: a field of 20 pixels gives 180,
// which leaves 160 for the lines that drop down.
constexpr int kDriveListLines = 9;

// Every form carries the program's icon, so the class holds it.
void RegisterFormClass(const Win32Resources& resources, WNDPROC windowProc) {
    const HINSTANCE instance = resources.Instance();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The class stays registered after the first form, so later forms stop here.
    if (GetClassInfoExW(instance, kFormClass, &existing)) return;
    // The class gets no background brush, because WM_ERASEBKGND fills each form in its own table's
    // colour.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = resources.LargeIcon();
    windowClass.hIconSm = resources.SmallIcon();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);
}

struct WindowStyle {
    DWORD style;
    DWORD exStyle;
};

// The same pair of styles must go to CreateWindowExW and to AdjustWindowRectEx, or the client area
// comes out in the wrong size.
WindowStyle StyleOf(const FormTable& table) {
    // No WS_CLIPCHILDREN: a frame paints no interior, so the window paints it.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    switch (table.border) {
        // WS_CAPTION already brings a thin border, so nothing is added.
        case BorderStyle::FixedSingle: break;
        case BorderStyle::FixedDialog: exStyle |= WS_EX_DLGMODALFRAME; break;
        case BorderStyle::Sizable: style |= WS_THICKFRAME; break;
    }
    if (table.minButton) style |= WS_MINIMIZEBOX;
    if (table.maxButton) style |= WS_MAXIMIZEBOX;
    return {style, exStyle};
}

bool InTabOrder(const FormTable& table, std::string_view name) {
    return std::find(table.tabOrder.begin(), table.tabOrder.end(), name) != table.tabOrder.end();
}

// Child windows lie in creation order, the first on top; the dialog manager
// tabs through them in that order. Tab stops come first, in the table's tab
// order; then the pictures, which lie over the labels; frames lie below all.
std::vector<std::size_t> CreationOrder(const FormTable& table) {
    // Holds indexes, not rows: CreateControls stores each handle in its row's slot, whatever the
    // order of creation.
    std::vector<std::size_t> order;
    for (std::string_view name : table.tabOrder) {
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            if (table.controls[i].name == name) order.push_back(i);
        }
    }
    // Rows in the tab order are left out because they are already in the list. Lines get no window
    // at all: PaintClient draws them, and their slots in controls_ stay null.
    auto addKind = [&](auto matches) {
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            const ControlRow& row = table.controls[i];
            if (row.kind != ControlKind::Line && !InTabOrder(table, row.name) &&
                matches(row.kind)) {
                order.push_back(i);
            }
        }
    };
    addKind([](ControlKind kind) { return kind == ControlKind::Picture; });
    addKind([](ControlKind kind) {
        return kind != ControlKind::Picture && kind != ControlKind::Frame;
    });
    addKind([](ControlKind kind) { return kind == ControlKind::Frame; });
    // A table with frame F, label L, picture P and a button B in the tab order gives B, P, L, F.
    return order;
}

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// Gives only what is particular to the kind. CreateControl adds the styles that all controls
// share, and the tab stop.
ControlClass ClassOf(const ControlRow& row) {
    switch (row.kind) {
        case ControlKind::Label: {
            // Captions are shown as they stand: "&" is never an access key.
            const DWORD align =
                row.look.alignment == Alignment::Centre ? SS_CENTER : SS_LEFTNOWORDWRAP;
            return {L"STATIC", SS_NOPREFIX | align, 0};
        }
        case ControlKind::TextBox: return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        // BS_NOTIFY reports the focus, which decides the default frame.
        case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | BS_NOTIFY, 0};
        // BS_RADIOBUTTON does not check itself when clicked, as the automatic style would; the
        // mark moves only when SetChecked is called.
        case ControlKind::OptionButton: return {L"BUTTON", BS_RADIOBUTTON, 0};
        case ControlKind::Frame: return {L"BUTTON", BS_GROUPBOX, 0};
        // SS_OWNERDRAW makes the control ask for its picture with WM_DRAWITEM.
        case ControlKind::Picture: return {L"STATIC", SS_OWNERDRAW, 0};
        // Without LBS_SORT the items keep the order in which they are added, and
        // LBS_NOINTEGRALHEIGHT keeps the table's height instead of rounding it to whole lines.
        case ControlKind::ListBox:
            return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL,
                    WS_EX_CLIENTEDGE};
        // The snapshot dialogs fill these from the file system; the directory
        // list draws its entries as a tree of folders.
        case ControlKind::DriveList:
            return {L"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 0};
        case ControlKind::DirectoryList:
            // LBS_OWNERDRAWFIXED has one height for all rows, asked for with WM_MEASUREITEM while
            // the list is being created.
            return {L"LISTBOX",
                    LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED |
                        WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::FileList:
            return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        // CreationOrder leaves lines out, so none of them gets this far.
        case ControlKind::Line: break;
    }
    return {L"STATIC", 0, 0};
}

// A sizable window shrinks no further than the extent of its controls, so that
// every one of them stays in reach.
POINT MinimumWindowSize(const FormTable& table, const Win32Resources& resources, DWORD style,
                        DWORD exStyle, bool hasMenu) {
    int right = 0;
    int bottom = 0;
    for (const ControlRow& row : table.controls) {
        const PixelRect pixels = resources.Pixels(table.ClientPlace(row));
        // A line may run leftwards or upwards with a negative width or height, so both ends count:
        // left 200 with width -50 needs 200 pixels, not 150.
        right = std::max({right, pixels.left, pixels.left + pixels.width});
        bottom = std::max({bottom, pixels.top, pixels.top + pixels.height});
    }
    RECT outer{0, 0, right, bottom};
    AdjustWindowRectEx(&outer, style, hasMenu, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

// If the window cannot be created, window_ stays null and the object remains as a form without a
// window; the calls that need one test for that.
Win32Form::Win32Form(const FormTable& table, Win32Resources& resources, HWND owner,
                     FormEvents& events)
    : table_(table), resources_(resources), events_(events), controls_(table.controls.size()) {
    RegisterFormClass(resources_, WindowProc);
    const WindowStyle style = StyleOf(table_);
    // The window's place on the screen and the size of its client area.
    const PixelRect placement = resources_.Pixels(table_.placement);
    // The menu comes before the size, because AdjustWindowRectEx has to know whether there is a
    // bar.
    HMENU menu = CreateMenuBar();
    RECT outer{0, 0, placement.width, placement.height};
    AdjustWindowRectEx(&outer, style.style, menu != nullptr, style.exStyle);

    const std::wstring caption = Widen(table_.caption);
    // The result is not kept: WindowProc receives `this` with WM_NCCREATE and sets window_ before
    // this call returns. The style lacks WS_VISIBLE, so the form stays hidden until Show.
    CreateWindowExW(style.exStyle, kFormClass, caption.c_str(), style.style, placement.left,
                    placement.top, outer.right - outer.left, outer.bottom - outer.top, owner, menu,
                    resources_.Instance(), this);
    if (!window_) {
        // A window destroys its menu along with itself, but without a window the menu is still
        // this form's to destroy.
        if (menu) DestroyMenu(menu);
        return;
    }
    FitClientArea();
    CreateControls();
    minimumSize_ = MinimumWindowSize(table_, resources_, style.style, style.exStyle,
                                     menu != nullptr);
}

Win32Form::~Win32Form() { Destroy(); }

// Returns the form behind a window, or null for any other window. The class is compared before the
// user data is read, since windows of other classes may keep something else there.
Win32Form* Win32Form::Of(HWND window) {
    wchar_t name[64] = {};
    if (!window || !GetClassNameW(window, name, static_cast<int>(std::size(name))) ||
        std::wstring_view(name) != kFormClass) {
        return nullptr;
    }
    return reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Form::Show() {
    if (!window_) return;
    ShowWindow(window_, SW_SHOWNORMAL);
    // Paints at once instead of waiting for the message loop to run empty.
    UpdateWindow(window_);
}

void Win32Form::BringToFront() {
    if (!window_) return;
    // A minimised window has to be restored first, or it would come to the front as an icon.
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
}

// WM_NCDESTROY runs before DestroyWindow returns and clears window_, so a second call, such as the
// destructor's after an explicit one, does nothing.
void Win32Form::Destroy() {
    if (window_) DestroyWindow(window_);
}

void Win32Form::SetEnabled(bool enabled) {
    if (window_) EnableWindow(window_, enabled ? TRUE : FALSE);
}

bool Win32Form::IsActive() const { return window_ && GetActiveWindow() == window_; }

// Null for an unknown name, for a line and after the window is gone; the methods that set
// something then do nothing.
HWND Win32Form::Control(std::string_view controlName) const {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        if (table_.controls[i].name == controlName) return controls_[i];
    }
    return nullptr;
}

std::string Win32Form::Text(std::string_view control) const {
    HWND handle = Control(control);
    return handle ? Narrow(WindowText(handle)) : std::string();
}

void Win32Form::SetText(std::string_view control, std::string_view text) {
    if (HWND handle = Control(control)) SetWindowTextW(handle, Widen(text).c_str());
}

void Win32Form::SetWideText(std::string_view control, std::u16string_view text) {
    // A wchar_t holds one UTF-16 unit on Windows, so the units are copied one by one and surrogate
    // pairs stay whole.
    const std::wstring wide(text.begin(), text.end());
    if (HWND handle = Control(control)) SetWindowTextW(handle, wide.c_str());
}

void Win32Form::SetChecked(std::string_view option, bool checked) {
    if (HWND handle = Control(option)) {
        SendMessageW(handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Win32Form::SetTabStop(std::string_view control, bool tabStop) {
    HWND handle = Control(control);
    if (!handle) return;
    // The dialog manager reads WS_TABSTOP afresh at each Tab, so changing the style bit is enough.
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

void Win32Form::Focus(std::string_view control) {
    if (HWND handle = Control(control)) SetFocus(handle);
}

std::string Win32Form::FocusedControl() const {
    // RowOf gives null when the focus is in another window or on the form itself, and the name is
    // then empty.
    const ControlRow* row = RowOf(GetFocus());
    return row ? std::string(row->name) : std::string();
}

void Win32Form::SetItems(std::string_view list, std::span<const std::string> items) {
    HWND handle = Control(list);
    const ControlRow* row = RowOf(handle);
    if (!row) return;
    // A drive list is a combo box, whose messages have other numbers than a list box's. Emptying
    // either one also drops its selection, so SelectItem has to come after SetItems.
    const bool comboBox = row->kind == ControlKind::DriveList;
    SendMessageW(handle, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle, comboBox ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
        const std::wstring wide = Widen(item);
        SendMessageW(handle, comboBox ? CB_ADDSTRING : LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(handle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle, nullptr, TRUE);
}

void Win32Form::SetTree(std::string_view list, std::span<const DirectoryEntry> entries) {
    // The control receives only the names. Depth and open state stay in tree_, where
    // DrawDirectoryEntry finds them by row index, so the rows must not be changed by SetItems
    // alone. There is one tree for the whole form.
    tree_.assign(entries.begin(), entries.end());
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : tree_) names.push_back(entry.name);
    SetItems(list, names);
}

int Win32Form::SelectedItem(std::string_view list) const {
    HWND handle = Control(list);
    const ControlRow* row = RowOf(handle);
    if (!row) return -1;
    const LRESULT index = SendMessageW(
        handle, row->kind == ControlKind::DriveList ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // LB_ERR and CB_ERR are both -1, for a list with no selection.
    return index < 0 ? -1 : static_cast<int>(index);
}

void Win32Form::SetMenuChecked(std::string_view entry, bool checked) {
    const int id = MenuIdOf(table_, entry);
    if (!window_ || id < 0) return;
    // MF_BYCOMMAND finds the entry inside its popup although the bar is given.
    CheckMenuItem(GetMenu(window_), static_cast<UINT>(id),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// One tool per control, by its rectangle in the client area: a label is no
// window that the mouse reaches, so the form's own mouse moves show its tip.
void Win32Form::SetToolTip(std::string_view control, std::string_view text) {
    const int id = ControlIdOf(table_, control);
    if (!window_ || id < 0) return;
    if (!toolTips_) {
        // Created on first use and owned by the form's window, so the system destroys it with the
        // form.
        toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                    WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                    resources_.Instance(), nullptr);
        if (!toolTips_) return;
        // Long lines wrap at a third of the window's width and more.
        SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, resources_.Pixels(table_.placement.width));
    }
    std::wstring wide = Widen(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = static_cast<UINT_PTR>(id);
    tool.lpszText = wide.data();
    // The window and the id together identify a tool. One that is already there only gets the new
    // text; its rectangle stays as first set.
    if (std::find(toolIds_.begin(), toolIds_.end(), id) != toolIds_.end()) {
        SendMessageW(toolTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    // The row is sure to exist, since ControlIdOf has found its name in the same table.
    const PixelRect place = resources_.Pixels(table_.ClientPlace(*table_.Control(control)));
    // TTF_SUBCLASS lets the tool tip watch the form's mouse messages by itself, so nothing has to
    // be relayed to it.
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = {place.left, place.top, place.left + place.width, place.top + place.height};
    if (SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
        // Noted only after success, so a tool that could not be added is tried again on the next
        // call.
        toolIds_.push_back(id);
    }
}

// An index of -1 clears the selection. Selecting by message sends no notice back, so
// SelectionChanged is not raised by this.
void Win32Form::SelectItem(std::string_view list, int index) {
    HWND handle = Control(list);
    const ControlRow* row = RowOf(handle);
    if (!row) return;
    SendMessageW(handle, row->kind == ControlKind::DriveList ? CB_SETCURSEL : LB_SETCURSEL,
                 static_cast<WPARAM>(index), 0);
}

// The keys the session decides on go to it first; Tab and the rest are the
// dialog manager's.
bool Win32Form::PreTranslate(MSG& message) {
    if (!window_) return false;
    // A button with BS_NOTIFY, or an option button, takes the second click of
    // a double-click for BN_DOUBLECLICKED and is not pressed by it: a quick
    // second click on the same button would be lost.
    if (message.message == WM_LBUTTONDBLCLK) {
        const ControlRow* row = RowOf(message.hwnd);
        if (row && (row->kind == ControlKind::Button || row->kind == ControlKind::OptionButton)) {
            // Changed in the caller's message, so the second click counts as a press whoever
            // dispatches it: a quick double-click gives two BN_CLICKED notices.
            message.message = WM_LBUTTONDOWN;
        }
    }
    if (message.message == WM_KEYDOWN) {
        FormKey key{};
        bool known = true;
        switch (message.wParam) {
            case VK_UP: key = FormKey::Up; break;
            case VK_DOWN: key = FormKey::Down; break;
            case VK_LEFT: key = FormKey::Left; break;
            case VK_RIGHT: key = FormKey::Right; break;
            case VK_RETURN: key = FormKey::Enter; break;
            case VK_ESCAPE: key = FormKey::Escape; break;
            default: known = false; break;
        }
        // A drop-down list keeps its keys while it is open.
        HWND focus = GetFocus();
        // Without a row, as when the form itself has the focus, the key is still offered, with an
        // empty control name.
        const ControlRow* row = RowOf(focus);
        const bool droppedDown = row && row->kind == ControlKind::DriveList &&
                                 SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0);
        // The receiver answers true when it has used the key; otherwise the dialog manager gets it
        // below.
        if (known && !droppedDown &&
            events_.KeyPressed(table_.id, row ? row->name : std::string_view(), key)) {
            return true;
        }
    }
    // KeyPressed may have closed the form, and so may a message that IsDialogMessageW dispatches,
    // so window_ is tested before and again after.
    if (!window_ || !IsDialogMessageW(window_, &message)) return false;
    // Tab takes the frame off every button after moving the focus, where
    // this window has no default button to give it back to.
    if (window_) FrameFocusedButton();
    return true;
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE brings the pointer given to CreateWindowExW. Messages before it, such as the
    // first WM_GETMINMAXINFO, find no form and get the default handling, as do any after
    // WM_NCDESTROY.
    if (message == WM_NCCREATE) {
        auto* form =
            static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may throw through the system's message dispatch.
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // Makes the message loop end with exit code 1, while the message at hand still gets its
        // default answer.
        PostQuitMessage(1);
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT Win32Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A copy, since WM_NCDESTROY clears window_ and still has to pass the handle on.
    HWND window = window_;
    switch (message) {
        case WM_COMMAND: OnCommand(wParam, lParam); return 0;
        case WM_GETMINMAXINFO:
            if (table_.border == BorderStyle::Sizable) {
                auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
                // ptMinTrackSize is the size of the whole window, frame and menu included, as
                // MinimumWindowSize reckons it.
                limits.ptMinTrackSize = minimumSize_;
            }
            return 0;
        // Option buttons ask for their colours with this message too, not only labels.
        case WM_CTLCOLORSTATIC: return ControlColours(message, wParam, lParam);
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const ControlRow* row = RowOf(item.hwndItem);
            // Directory lists and pictures are the two owner-drawn kinds, so whatever is not the
            // first is drawn as the second.
            if (row && row->kind == ControlKind::DirectoryList) {
                DrawDirectoryEntry(item);
            } else {
                DrawPicture(item);
            }
            return TRUE;
        }
        case WM_MEASUREITEM:
            MeasureListEntry(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, BackgroundBrush());
            // Nonzero tells the system that the background is done.
            return 1;
        }
        // Asks for the form's interior in a device context that the sender supplies, as a themed
        // control does to draw what lies behind it. Background and lines are both drawn here,
        // because no BeginPaint comes first to erase.
        case WM_PRINTCLIENT: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, BackgroundBrush());
            PaintClient(dc);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint has the background erased before the lines are drawn, and marks the area
            // as painted; without it WM_PAINT would keep coming.
            const HDC dc = BeginPaint(window, &paint);
            PaintClient(dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ACTIVATE:
            // A plain window gives the focus to itself on activation; a form
            // gives it back to the control that had it, as dialogs do.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window, focus)) savedFocus_ = focus;
            } else if (!HIWORD(wParam)) {
                // Skipped for a minimised window, which HIWORD(wParam) reports. IsWindow rules out
                // a control that has been destroyed since; with nothing saved, the table's initial
                // control gets the focus.
                HWND target = savedFocus_ && IsWindow(savedFocus_) ? savedFocus_
                                                                   : Control(table_.initialFocus);
                if (target) SetFocus(target);
            }
            return 0;
        // Does not go on to DefWindowProcW, which would destroy the window: whether the form
        // closes is for the receiver to decide.
        case WM_CLOSE: events_.CloseBoxPressed(table_.id); return 0;
        case WM_NCDESTROY:
            // This is the window's last message. Clearing the user data keeps the window from
            // reaching the object again, and the null handles stop the object from using the
            // window.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            std::fill(controls_.begin(), controls_.end(), nullptr);
            return DefWindowProcW(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Form::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND control = reinterpret_cast<HWND>(lParam);
    // Menu commands carry no control handle. Id 1003 is menu row 3; the dialog manager's IDOK and
    // IDCANCEL lie below the base and are dropped.
    if (lParam == 0) {
        const int id = LOWORD(wParam);
        if (id >= kFirstMenuId && static_cast<std::size_t>(id - kFirstMenuId) < table_.menu.size()) {
            events_.Clicked(table_.id, table_.menu[static_cast<std::size_t>(id - kFirstMenuId)].name);
        }
        return;
    }
    if (const ControlRow* row = RowOf(control)) OnControlNotice(*row, control, HIWORD(wParam));
}

void Win32Form::OnControlNotice(const ControlRow& row, HWND control, WORD notice) {
    switch (row.kind) {
        case ControlKind::TextBox:
            // An edit box also sends EN_CHANGE when SetText changes it, so the receiver hears of
            // its own changes as well.
            if (notice == EN_CHANGE) events_.TextChanged(table_.id, row.name, Narrow(WindowText(control)));
            break;
        case ControlKind::Button:
            if (notice == BN_SETFOCUS || notice == BN_KILLFOCUS) FrameFocusedButton();
            if (notice == BN_CLICKED) events_.Clicked(table_.id, row.name);
            break;
        case ControlKind::OptionButton:
            if (notice == BN_CLICKED) events_.Clicked(table_.id, row.name);
            break;
        case ControlKind::DriveList:
            // While the list is dropped down, the arrow keys move the
            // selection; the choice counts once the list closes.
            if (notice == CBN_CLOSEUP ||
                (notice == CBN_SELCHANGE && !SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0))) {
                // The list also closes without a new choice, so the same selection can be reported
                // again.
                events_.SelectionChanged(table_.id, row.name);
            }
            break;
        case ControlKind::DirectoryList:
        case ControlKind::FileList:
            if (notice == LBN_SELCHANGE) events_.SelectionChanged(table_.id, row.name);
            if (notice == LBN_DBLCLK) events_.DoubleClicked(table_.id, row.name);
            break;
        // Plain list boxes, labels, pictures and frames raise no event.
        default: break;
    }
}

// Only the focused button may look like the default one, since Enter presses
// the focused button only: the dialog manager's own framing follows Tab, but
// not a click on another button.
void Win32Form::FrameFocusedButton() {
    HWND focus = GetFocus();
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        HWND button = controls_[i];
        if (table_.controls[i].kind != ControlKind::Button || !button) continue;
        // The button type is only part of the style; the mask leaves out bits such as BS_NOTIFY.
        const bool framed = (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        // Only buttons whose frame is wrong are changed and redrawn: when the focus goes from the
        // first of three to the second, the third is left alone. With the focus in a text box,
        // none is framed.
        if (framed != (button == focus)) {
            SendMessageW(button, BM_SETSTYLE, button == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                         TRUE);
        }
    }
}

const ControlRow* Win32Form::RowOf(HWND control) const {
    // Ids mean something only among this window's own children, so the parent is checked first.
    if (!control || !window_ || GetParent(control) != window_) return nullptr;
    const int id = GetDlgCtrlID(control);
    const std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
    // Id 102 leads to slot 2, which must hold this very handle. An id below the base would wrap to
    // a huge index, so it is tested by itself. A control still being created fails too, because
    // its slot is null.
    if (id < kFirstControlId || index >= controls_.size() || controls_[index] != control) {
        return nullptr;
    }
    return &table_.controls[index];
}

HBRUSH Win32Form::BackgroundBrush() {
    if (table_.background.kind == Colour::Kind::Rgb) return resources_.Brush(table_.background);
    // A system brush belongs to the system and must not be deleted.
    return GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT Win32Form::ControlColours(UINT message, WPARAM wParam, LPARAM lParam) {
    const ControlRow* row = RowOf(reinterpret_cast<HWND>(lParam));
    // Called first because it sets the standard colours in the device context; called later, it
    // would undo the ones chosen below.
    const LRESULT standard = DefWindowProcW(window_, message, wParam, lParam);
    if (!row) return standard;
    const HDC dc = reinterpret_cast<HDC>(wParam);
    const Colour text = row->look.text;
    const Colour background = row->look.background;
    if (text.kind == Colour::Kind::Rgb) SetTextColor(dc, ColourRef(text));
    switch (background.kind) {
        case Colour::Kind::Rgb:
            SetBkColor(dc, ColourRef(background));
            return reinterpret_cast<LRESULT>(resources_.Brush(background));
        case Colour::Kind::Transparent:
            // The text then draws no box of its own, but the control still fills its area with the
            // returned brush, so it gets the form's.
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(BackgroundBrush());
        case Colour::Kind::Default: break;
    }
    return standard;
}

void Win32Form::PaintClient(HDC dc) {
    for (const ControlRow& row : table_.controls) {
        if (row.kind != ControlKind::Line) continue;
        // Each end is converted by itself, not as start plus length, so two lines that meet in the
        // table round to the same pixel.
        const int fromX = resources_.Pixels(row.place.left);
        const int fromY = resources_.Pixels(row.place.top);
        const int toX = resources_.Pixels(row.place.Right());
        const int toY = resources_.Pixels(row.place.Bottom());
        // One pixel wide, both end points included, so that corners meet.
        const RECT line{std::min(fromX, toX), std::min(fromY, toY), std::max(fromX, toX) + 1,
                        std::max(fromY, toY) + 1};
        // FillRect leaves out the right and bottom edges: a line from 10,5 to 50,5 becomes the
        // rectangle 10,5,51,6, which is 41 pixels wide and one high.
        FillRect(dc, &line, resources_.Brush(row.look.text));
    }
}

void Win32Form::DrawPicture(const DRAWITEMSTRUCT& item) {
    // Comes first so that the transparent parts of the icon show the form's colour.
    FillRect(item.hDC, &item.rcItem, BackgroundBrush());
    const int size = resources_.PictureIconSize();
    DrawIconEx(item.hDC, item.rcItem.left, item.rcItem.top, resources_.PictureIcon(), size, size, 0,
               nullptr, DI_NORMAL);
}

HMENU Win32Form::CreateMenuBar() const {
    if (table_.menu.empty()) return nullptr;
    HMENU bar = CreateMenu();
    for (const MenuRow& menu : table_.menu) {
        // A row without a menu name is a title on the bar. The inner loop then collects the rows
        // that name this title, in table order.
        if (!menu.menu.empty()) continue;
        HMENU popup = CreatePopupMenu();
        for (std::size_t i = 0; i < table_.menu.size(); ++i) {
            const MenuRow& entry = table_.menu[i];
            if (entry.menu != menu.name) continue;
            // The key stands right-aligned after a tab, as a menu shows keys.
            const std::wstring caption =
                Widen(entry.key ? std::string(entry.caption) + "\t" + KeyText(entry.key)
                                : std::string(entry.caption));
            // The id counts all rows of the table, titles included, as MenuIdOf does: a title in
            // row 0 with two entries below it gives them 1001 and 1002.
            AppendMenuW(popup, MF_STRING | (entry.checkedAtStart ? MF_CHECKED : MF_UNCHECKED),
                        static_cast<UINT_PTR>(kFirstMenuId + static_cast<int>(i)),
                        caption.c_str());
        }
        const std::wstring caption = Widen(menu.caption);
        // From here on the popup belongs to the bar and is destroyed with it.
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
    }
    return bar;
}

// AdjustWindowRectEx counts a menu bar of one line; a bar that wraps takes
// more, so the client area is measured and the difference added.
void Win32Form::FitClientArea() {
    const PixelRect wanted =
        resources_.Pixels(TwipsRect{0, 0, table_.placement.width, table_.placement.height});
    RECT client;
    RECT outer;
    GetClientRect(window_, &client);
    GetWindowRect(window_, &outer);
    // If 300 pixels of height are wanted and a second menu line leaves 280, the window grows by
    // 20.
    const int extraWidth = wanted.width - (client.right - client.left);
    const int extraHeight = wanted.height - (client.bottom - client.top);
    if (extraWidth == 0 && extraHeight == 0) return;
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + extraWidth,
                 outer.bottom - outer.top + extraHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::CreateControls() {
    for (std::size_t index : CreationOrder(table_)) controls_[index] = CreateControl(index);
}

HWND Win32Form::CreateControl(std::size_t index) {
    const ControlRow& row = table_.controls[index];
    const PixelRect pixels = resources_.Pixels(table_.ClientPlace(row));
    const ControlClass controlClass = ClassOf(row);
    // WS_GROUP on each control makes it a group of its own, so the dialog manager's arrow keys do
    // not wander from one to the next. WS_CLIPSIBLINGS keeps overlapping controls from painting
    // over those on top of them.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | controlClass.style;
    if (InTabOrder(table_, row.name)) style |= WS_TABSTOP;
    const std::wstring caption = Widen(row.caption);
    // A drive list's height holds its field and its dropped-down lines.
    const int height =
        row.kind == ControlKind::DriveList ? pixels.height * kDriveListLines : pixels.height;
    HWND control =
        CreateWindowExW(controlClass.exStyle, controlClass.className, caption.c_str(), style,
                        pixels.left, pixels.top, pixels.width, height, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)),
                        resources_.Instance(), nullptr);
    // The slot stays null, and the form treats the control as absent.
    if (!control) return nullptr;
    const FontStyle& font = row.look.font.face.empty() ? table_.font : row.look.font;
    // Set before the two steps below that measure: the height of a drop-down field follows its
    // font, and FillList asks the list for the font.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font(font)), FALSE);
    // A themed option button draws its text in the theme's colour, whatever
    // WM_CTLCOLORSTATIC asks; unthemed, it keeps white on black.
    if (row.kind == ControlKind::OptionButton) SetWindowTheme(control, L"", L"");
    if (row.kind == ControlKind::DriveList) FitDropDownField(control, pixels.height);
    // FillList sends list box messages, so a row with items of its own has to be of a list box
    // kind.
    if (row.items) FillList(control, row);
    return control;
}

// A drop-down combo box is created with the height of its field and its
// dropped-down list together; the field's height follows its item height,
// which is set here so that the field fills the table's height. Wine keeps
// the created height until the item height is set once.
void Win32Form::FitDropDownField(HWND comboBox, int fieldHeight) {
    // Item -1 stands for the field itself, not for the lines that drop down.
    const LRESULT itemHeight = SendMessageW(comboBox, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (itemHeight <= 0) return;
    SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
    RECT outer;
    GetWindowRect(comboBox, &outer);
    // The closed box is higher than its item by a fixed border. With an item of 16, a box of 24
    // and a wanted field of 21, the item must become 16 + 21 - 24 = 13.
    const LRESULT wanted = itemHeight + fieldHeight - (outer.bottom - outer.top);
    // A field too low for its border keeps the height it has.
    if (wanted > 0 && wanted != itemHeight) {
        SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
    }
}

// The directory list's entries: a line of the form's font, and no lower than
// its folders.
void Win32Form::MeasureListEntry(MEASUREITEMSTRUCT& item) {
    // Measured on the form's window with the form's font: this message arrives while the list is
    // being created, before controls_ holds its handle or it has received its font.
    WindowDc dc(window_);
    SelectedObject font(dc.Get(), resources_.Font(table_.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    // A font 13 pixels high asks for 15; if the lower bound comes to 16, the row gets 16.
    item.itemHeight =
        static_cast<UINT>(std::max<LONG>(metrics.tmHeight + 2, resources_.Pixels(240)));
}

// The lines are wider than the list; a horizontal scroll bar reaches their
// ends.
void Win32Form::FillList(HWND list, const ControlRow& row) {
    WindowDc dc(list);
    // A fresh device context has the system font selected, so the list's own is put in first;
    // otherwise the widths would not fit the text shown. Declared after `dc`, it is undone before
    // the context goes.
    SelectedObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (std::string_view item : row.items()) {
        const std::wstring text = Widen(item);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SIZE extent{};
        GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    // A list box does not work out this width itself and would offer no horizontal scrolling. A
    // widest line of 500 pixels with edges of 2 gives 504.
    SendMessageW(list, LB_SETHORIZONTALEXTENT,
                 static_cast<WPARAM>(widest + 2 * GetSystemMetrics(SM_CXEDGE)), 0);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
}

void Win32Form::DrawDirectoryEntry(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    // Also catches item -1, which a focused list sends when it has no rows.
    if (item.itemID >= tree_.size()) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
        return;
    }
    const DirectoryEntry& entry = tree_[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // Covers the whole row, so nothing of the earlier selection state shows behind the folder and
    // the transparent text.
    FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    // A folder, open for the current directory and its ancestors, indented
    // by its depth in the tree.
    const int height = area.bottom - area.top;
    // All sizes follow the row's height: 16 pixels give a folder 14 wide and 10 high, set 3 below
    // the row's top.
    const int folderWidth = height - 2;
    const int folderHeight = height * 5 / 8;
    const int left = area.left + 2 + entry.depth * (height / 2);
    const int top = area.top + (height - folderHeight) / 2;
    const HGDIOBJ brush = GetStockObject(DC_BRUSH);
    const HGDIOBJ pen = GetStockObject(DC_PEN);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    SetDCPenColor(dc, RGB(128, 96, 0));
    SetDCBrushColor(dc, RGB(240, 200, 80));
    const int tab = folderWidth / 3;
    // The tab reaches one pixel into the body, which is drawn over it, so the two join without a
    // gap.
    Rectangle(dc, left, top - 2, left + tab + 1, top + 1);
    Rectangle(dc, left, top, left + folderWidth, top + folderHeight);
    if (entry.open) {
        // DC_BRUSH stays selected and takes the new colour, so no brush has to be created or
        // deleted.
        SetDCBrushColor(dc, RGB(255, 236, 150));
        // The slanted front of an open folder. In a row of 16 pixels its corners lie 3, 15, 12 and
        // 0 to the right of `left`, the upper two 3 and the lower two 9 below `top`.
        const POINT lid[] = {{left + 3, top + 3},
                             {left + folderWidth + 1, top + 3},
                             {left + folderWidth - 2, top + folderHeight - 1},
                             {left, top + folderHeight - 1}};
        Polygon(dc, lid, static_cast<int>(std::size(lid)));
    }
    // Puts back what the context held before; stock objects need no deleting.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);

    RECT text = area;
    // Deep entries leave less room for the name, and DT_END_ELLIPSIS then shortens it with dots.
    // DT_NOPREFIX shows an "&" in a name as it is.
    text.left = left + folderWidth + 4;
    const std::wstring name = Widen(entry.name);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Drawn last, since it inverts the pixels already there and a later fill would cover it.
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
}

}  // namespace quellmark
