#include "ui/win32/win32_form.h"

#include <uxtheme.h>

#include <algorithm>
#include <string>
#include <utility>

#include "ui/win32/win32_control_ids.h"
#include "ui/win32/win32_text.h"

namespace quellmark {
namespace {

constexpr wchar_t kFormClass[] = L"QuellmarkForm";
constexpr int kDriveListLines = 9;

// Every form carries the program's icon, so the class holds it.
void RegisterFormClass(const Win32Resources& resources, WNDPROC windowProc) {
    const HINSTANCE instance = resources.Instance();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kFormClass, &existing)) return;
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

WindowStyle StyleOf(const FormTable& table) {
    // No WS_CLIPCHILDREN: a frame paints no interior, so the window paints it.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    switch (table.border) {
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
    std::vector<std::size_t> order;
    for (std::string_view name : table.tabOrder) {
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            if (table.controls[i].name == name) order.push_back(i);
        }
    }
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
    return order;
}

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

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
        case ControlKind::OptionButton: return {L"BUTTON", BS_RADIOBUTTON, 0};
        case ControlKind::Frame: return {L"BUTTON", BS_GROUPBOX, 0};
        case ControlKind::Picture: return {L"STATIC", SS_OWNERDRAW, 0};
        case ControlKind::ListBox:
            return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL,
                    WS_EX_CLIENTEDGE};
        // The snapshot dialogs fill these from the file system; the directory
        // list draws its entries as a tree of folders.
        case ControlKind::DriveList:
            return {L"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 0};
        case ControlKind::DirectoryList:
            return {L"LISTBOX",
                    LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED |
                        WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::FileList:
            return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::Line: break;
    }
    return {L"STATIC", 0, 0};
}

// A control inside a frame is placed within it.
TwipsRect PlaceInClientArea(const FormTable& table, const ControlRow& row) {
    TwipsRect place = row.place;
    if (const ControlRow* container =
            row.container.empty() ? nullptr : table.Control(row.container)) {
        place.left += container->place.left;
        place.top += container->place.top;
    }
    return place;
}

// A sizable window shrinks no further than the extent of its controls, so that
// every one of them stays in reach.
POINT MinimumWindowSize(const FormTable& table, const Win32Resources& resources, DWORD style,
                        DWORD exStyle, bool hasMenu) {
    int right = 0;
    int bottom = 0;
    for (const ControlRow& row : table.controls) {
        const PixelRect pixels = resources.Pixels(PlaceInClientArea(table, row));
        right = std::max({right, pixels.left, pixels.left + pixels.width});
        bottom = std::max({bottom, pixels.top, pixels.top + pixels.height});
    }
    RECT outer{0, 0, right, bottom};
    AdjustWindowRectEx(&outer, style, hasMenu, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

Win32Form::Win32Form(const FormTable& table, Win32Resources& resources, HWND owner, Events events)
    : table_(table),
      resources_(resources),
      events_(std::move(events)),
      controls_(table.controls.size()) {
    RegisterFormClass(resources_, WindowProc);
    const WindowStyle style = StyleOf(table_);
    // The window's place on the screen and the size of its client area.
    const PixelRect placement = resources_.Pixels(table_.placement);
    HMENU menu = CreateMenuBar();
    RECT outer{0, 0, placement.width, placement.height};
    AdjustWindowRectEx(&outer, style.style, menu != nullptr, style.exStyle);

    const std::wstring caption = Widen(table_.caption);
    CreateWindowExW(style.exStyle, kFormClass, caption.c_str(), style.style, placement.left,
                    placement.top, outer.right - outer.left, outer.bottom - outer.top, owner, menu,
                    resources_.Instance(), this);
    if (!window_) {
        if (menu) DestroyMenu(menu);
        return;
    }
    FitClientArea();
    CreateControls();
    minimumSize_ = MinimumWindowSize(table_, resources_, style.style, style.exStyle,
                                     menu != nullptr);
}

Win32Form::~Win32Form() { Destroy(); }

void Win32Form::Destroy() {
    if (window_) DestroyWindow(window_);
}

HWND Win32Form::Control(std::string_view controlName) const {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        if (table_.controls[i].name == controlName) return controls_[i];
    }
    return nullptr;
}

void Win32Form::StartFileLists(DirectoryListing& listing, std::string_view directory) {
    HWND drives = nullptr;
    HWND directories = nullptr;
    HWND files = nullptr;
    std::string_view pattern;
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        const ControlRow& row = table_.controls[i];
        if (row.kind == ControlKind::DriveList) drives = controls_[i];
        if (row.kind == ControlKind::DirectoryList) directories = controls_[i];
        if (row.kind == ControlKind::FileList) {
            files = controls_[i];
            pattern = row.pattern;
        }
    }
    if (!drives || !directories || !files) return;
    fileLists_ = std::make_unique<Win32FileLists>(listing, drives, directories, files, pattern,
                                                  [this](const std::string& problem) {
                                                      if (events_.listProblem)
                                                          events_.listProblem(problem);
                                                  });
    startProblem_ = fileLists_->Start(directory);
}

void Win32Form::Show() {
    if (!window_) return;
    if (shown_) {
        BringToFront();
        return;
    }
    shown_ = true;
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    if (HWND focus = Control(table_.initialFocus)) SetFocus(focus);
    if (!startProblem_.empty() && events_.listProblem) {
        events_.listProblem(std::exchange(startProblem_, std::string()));
    }
}

void Win32Form::BringToFront() {
    if (!window_) return;
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
}

void Win32Form::ShowSelectedOption(std::string_view optionName) {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        const ControlRow& row = table_.controls[i];
        HWND option = controls_[i];
        if (row.kind != ControlKind::OptionButton || !option) continue;
        const bool selected = row.name == optionName;
        SendMessageW(option, BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
        const LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE);
        SetWindowLongPtrW(option, GWL_STYLE, selected ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

bool Win32Form::PreTranslate(MSG& message) {
    if (!window_) return false;
    if (message.message == WM_KEYDOWN) {
        const bool forward = message.wParam == VK_DOWN || message.wParam == VK_RIGHT;
        const bool backward = message.wParam == VK_UP || message.wParam == VK_LEFT;
        if ((forward || backward) && MoveInOptionGroup(message.hwnd, forward)) return true;
        // Enter on a directory list's entry opens it, as a double-click does.
        if (message.wParam == VK_RETURN && fileLists_ &&
            fileLists_->IsDirectoryList(message.hwnd)) {
            fileLists_->OpenSelectedDirectory();
            return true;
        }
    }
    if (!IsDialogMessageW(window_, &message)) return false;
    // Tab takes the frame off every button after moving the focus, where
    // this window has no default button to give it back to.
    if (window_) FrameFocusedButton();
    return true;
}

// The options lie apart in the tab order, so the dialog manager cannot see
// them as one group: the arrow keys move the selection here.
bool Win32Form::MoveInOptionGroup(HWND focus, bool forward) {
    const ControlRow* focused = RowOf(focus);
    if (!focused || focused->kind != ControlKind::OptionButton) return false;
    std::vector<std::size_t> options;
    std::size_t at = 0;
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        if (table_.controls[i].kind != ControlKind::OptionButton) continue;
        if (&table_.controls[i] == focused) at = options.size();
        options.push_back(i);
    }
    const std::size_t next = options[(at + (forward ? 1 : options.size() - 1)) % options.size()];
    const std::string_view name = table_.controls[next].name;
    HWND target = controls_[next];
    events_.click(name);
    if (window_ && IsWindow(target)) SetFocus(target);
    return true;
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        PostQuitMessage(1);
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT Win32Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = window_;
    switch (message) {
        case WM_COMMAND: OnCommand(wParam, lParam); return 0;
        case WM_GETMINMAXINFO:
            if (table_.border == BorderStyle::Sizable) {
                auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
                limits.ptMinTrackSize = minimumSize_;
            }
            return 0;
        case WM_CTLCOLORSTATIC: return ControlColours(message, wParam, lParam);
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (fileLists_ && fileLists_->IsDirectoryList(item.hwndItem)) {
                fileLists_->DrawDirectoryEntry(item);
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
            return 1;
        }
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
                HWND target = savedFocus_ && IsWindow(savedFocus_) ? savedFocus_
                                                                   : Control(table_.initialFocus);
                if (target) SetFocus(target);
            }
            return 0;
        case WM_CLOSE:
            if (events_.close) events_.close();
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            std::fill(controls_.begin(), controls_.end(), nullptr);
            return DefWindowProcW(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Form::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND control = reinterpret_cast<HWND>(lParam);
    const ControlRow* row = RowOf(control);
    // A text box's text is reported whatever the window's state, so that
    // what is reported always equals what it shows.
    if (row && row->kind == ControlKind::TextBox) {
        if (HIWORD(wParam) == EN_CHANGE && events_.textChanged) {
            events_.textChanged(row->name, Narrow(WindowText(control)));
        }
        return;
    }
    if (row && row->kind == ControlKind::Button &&
        (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == BN_KILLFOCUS)) {
        FrameFocusedButton();
        return;
    }
    // A disabled window takes no commands, even ones posted to it from outside.
    if (!IsWindowEnabled(window_)) return;
    const int id = LOWORD(wParam);
    if (lParam == 0) {
        // Enter reaches a window without a default button as IDOK; it
        // presses the focused button only. Escape (IDCANCEL) does nothing.
        if (id == IDOK) {
            PressFocusedButton();
        } else if (id >= kFirstMenuId &&
                   static_cast<std::size_t>(id - kFirstMenuId) < table_.menu.size()) {
            if (events_.menu)
                events_.menu(table_.menu[static_cast<std::size_t>(id - kFirstMenuId)].name);
        }
        return;
    }
    if (row) OnControlNotice(*row, control, HIWORD(wParam));
}

void Win32Form::OnControlNotice(const ControlRow& row, HWND control, WORD notice) {
    switch (row.kind) {
        case ControlKind::Button:
        case ControlKind::OptionButton:
            if (notice == BN_CLICKED && events_.click) events_.click(row.name);
            break;
        case ControlKind::DriveList:
            // While the list is dropped down, the arrow keys move the
            // selection; the choice counts once the list closes.
            if (fileLists_ &&
                (notice == CBN_CLOSEUP ||
                 (notice == CBN_SELCHANGE && !SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)))) {
                fileLists_->DriveChosen();
            }
            break;
        case ControlKind::DirectoryList:
            if (notice == LBN_DBLCLK && fileLists_) fileLists_->OpenSelectedDirectory();
            break;
        case ControlKind::FileList:
            if (notice == LBN_SELCHANGE && events_.click) events_.click(row.name);
            if (notice == LBN_DBLCLK && events_.doubleClick) events_.doubleClick(row.name);
            break;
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
        const bool framed = (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (framed != (button == focus)) {
            SendMessageW(button, BM_SETSTYLE, button == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                         TRUE);
        }
    }
}

void Win32Form::PressFocusedButton() {
    HWND focus = GetFocus();
    const ControlRow* row = RowOf(focus);
    if (row && row->kind == ControlKind::Button) SendMessageW(focus, BM_CLICK, 0, 0);
}

const ControlRow* Win32Form::RowOf(HWND control) const {
    if (!control || !window_ || GetParent(control) != window_) return nullptr;
    const int id = GetDlgCtrlID(control);
    const std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
    if (id < kFirstControlId || index >= controls_.size() || controls_[index] != control) {
        return nullptr;
    }
    return &table_.controls[index];
}

HBRUSH Win32Form::BackgroundBrush() {
    if (table_.background.kind == Colour::Kind::Rgb) return resources_.Brush(table_.background);
    return GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT Win32Form::ControlColours(UINT message, WPARAM wParam, LPARAM lParam) {
    const ControlRow* row = RowOf(reinterpret_cast<HWND>(lParam));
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
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(BackgroundBrush());
        case Colour::Kind::Default: break;
    }
    return standard;
}

void Win32Form::PaintClient(HDC dc) {
    for (const ControlRow& row : table_.controls) {
        if (row.kind != ControlKind::Line) continue;
        const int fromX = resources_.Pixels(row.place.left);
        const int fromY = resources_.Pixels(row.place.top);
        const int toX = resources_.Pixels(row.place.Right());
        const int toY = resources_.Pixels(row.place.Bottom());
        // One pixel wide, both end points included, so that corners meet.
        const RECT line{std::min(fromX, toX), std::min(fromY, toY), std::max(fromX, toX) + 1,
                        std::max(fromY, toY) + 1};
        FillRect(dc, &line, resources_.Brush(row.look.text));
    }
}

void Win32Form::DrawPicture(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, BackgroundBrush());
    const int size = resources_.PictureIconSize();
    DrawIconEx(item.hDC, item.rcItem.left, item.rcItem.top, resources_.PictureIcon(), size, size, 0,
               nullptr, DI_NORMAL);
}

HMENU Win32Form::CreateMenuBar() const {
    if (table_.menu.empty()) return nullptr;
    HMENU bar = CreateMenu();
    for (const MenuRow& menu : table_.menu) {
        if (!menu.menu.empty()) continue;
        HMENU popup = CreatePopupMenu();
        for (std::size_t i = 0; i < table_.menu.size(); ++i) {
            const MenuRow& entry = table_.menu[i];
            if (entry.menu != menu.name) continue;
            const std::wstring caption = Widen(entry.caption);
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(kFirstMenuId + static_cast<int>(i)),
                        caption.c_str());
        }
        const std::wstring caption = Widen(menu.caption);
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
    const PixelRect pixels = resources_.Pixels(PlaceInClientArea(table_, row));
    const ControlClass controlClass = ClassOf(row);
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
    if (!control) return nullptr;
    const FontStyle& font = row.look.font.face.empty() ? table_.font : row.look.font;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font(font)), FALSE);
    // A themed option button draws its text in the theme's colour, whatever
    // WM_CTLCOLORSTATIC asks; unthemed, it keeps white on black.
    if (row.kind == ControlKind::OptionButton) SetWindowTheme(control, L"", L"");
    if (row.kind == ControlKind::DriveList) FitDropDownField(control, pixels.height);
    if (row.items) FillList(control, row);
    return control;
}

// A drop-down combo box is created with the height of its field and its
// dropped-down list together; the field's height follows its item height,
// which is set here so that the field fills the table's height. Wine keeps
// the created height until the item height is set once.
void Win32Form::FitDropDownField(HWND comboBox, int fieldHeight) {
    const LRESULT itemHeight = SendMessageW(comboBox, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (itemHeight <= 0) return;
    SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
    RECT outer;
    GetWindowRect(comboBox, &outer);
    const LRESULT wanted = itemHeight + fieldHeight - (outer.bottom - outer.top);
    if (wanted > 0 && wanted != itemHeight) {
        SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
    }
}

// The directory list's entries: a line of the form's font, and no lower than
// its folders.
void Win32Form::MeasureListEntry(MEASUREITEMSTRUCT& item) {
    WindowDc dc(window_);
    SelectedObject font(dc.Get(), resources_.Font(table_.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    item.itemHeight =
        static_cast<UINT>(std::max<LONG>(metrics.tmHeight + 2, resources_.Pixels(240)));
}

// The lines are wider than the list; a horizontal scroll bar reaches their
// ends.
void Win32Form::FillList(HWND list, const ControlRow& row) {
    WindowDc dc(list);
    SelectedObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (std::string_view item : row.items()) {
        const std::wstring text = Widen(item);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SIZE extent{};
        GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    SendMessageW(list, LB_SETHORIZONTALEXTENT,
                 static_cast<WPARAM>(widest + 2 * GetSystemMetrics(SM_CXEDGE)), 0);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
}

}  // namespace quellmark
