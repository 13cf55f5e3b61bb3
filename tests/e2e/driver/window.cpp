/*
 * Finds windows of a process by polling the desktop's top-level windows, reads them with messages
 * that time out and operates them with posted ones. Reads go through Send; TryText builds on it
 * and returns false on silence, which the searches take as no match and Window::Text turns into a
 * DriverError. The waiting functions list the windows afresh on each poll and, on timeout,
 * describe those present at that moment. Since posted messages return before they are handled, a
 * caller has to wait for their effect.
 */
#include "window.h"

#include <algorithm>
#include <iterator>

namespace quellmark::driver {
namespace {

// Applies to each message, not to a whole read: TryText sends two, so it can take about 4 s.
constexpr UINT kMessageTimeoutMs = 2000;
constexpr int kMessageBoxTextId = 0xFFFF;

// Sends a message that the other process answers within the timeout, or
// reports that it did not.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
    // The return value tells whether an answer came and `result` holds the answer, so a 0 such as
    // the length of an empty caption still counts as answered.
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                               kMessageTimeoutMs, &result) != 0;
}

bool TryText(HWND window, std::string& text) {
    DWORD_PTR length = 0;
    if (!Send(window, WM_GETTEXTLENGTH, 0, 0, length)) return false;
    // WM_GETTEXT counts the terminator in the size it is given: "Help" has length 4 and needs a
    // buffer of 5.
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!Send(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), copied)) {
        return false;
    }
    // The caption can change between the two messages, so the count copied decides the length,
    // capped at the buffer's size.
    buffer.resize(std::min<std::size_t>(copied, buffer.size()));
    text = WideToUtf8(buffer.substr(0, buffer.find(L'\0')));
    return true;
}

std::string Describe(const std::vector<Window>& windows) {
    std::string list;
    for (const Window& window : windows) {
        std::string text;
        // A silent window is still listed, so that building an error message does not itself fail
        // on it.
        if (!TryText(window.Handle(), text)) text = "(no answer)";
        if (!list.empty()) list += ", ";
        list += window.ClassName() + " \"" + text + "\"";
    }
    return list.empty() ? "none" : list;
}

std::string ProcessName(std::uint32_t processId) {
    return "process " + std::to_string(processId);
}

}  // namespace

std::uint32_t Window::ProcessId() const {
    // Starts at 0 so that a failed lookup does not return an indeterminate id.
    DWORD processId = 0;
    GetWindowThreadProcessId(handle_, &processId);
    return processId;
}

std::string Window::ClassName() const {
    wchar_t name[256] = {};
    GetClassNameW(handle_, name, static_cast<int>(std::size(name)));
    return WideToUtf8(name);
}

std::string Window::Text() const {
    std::string text;
    if (!TryText(handle_, text)) {
        throw DriverError("a " + ClassName() + " window of " + ProcessName(ProcessId()) +
                          " did not answer WM_GETTEXT");
    }
    return text;
}

bool Window::IsChecked() const {
    DWORD_PTR state = 0;
    if (!Send(handle_, BM_GETCHECK, 0, 0, state)) {
        throw DriverError("a " + ClassName() + " window did not answer BM_GETCHECK");
    }
    // The third state of a three-state check box, BST_INDETERMINATE, counts as not checked.
    return state == BST_CHECKED;
}

std::vector<std::string> Window::ListBoxItems() const {
    DWORD_PTR count = 0;
    // LB_ERR is -1 and arrives in the unsigned result as a huge number. The signed cast exposes
    // it; otherwise the loop below would take it as the item count.
    if (!Send(handle_, LB_GETCOUNT, 0, 0, count) || static_cast<LRESULT>(count) < 0) {
        throw DriverError("a " + ClassName() + " window did not answer LB_GETCOUNT");
    }
    std::vector<std::string> items;
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        if (!Send(handle_, LB_GETTEXTLEN, i, 0, length) || static_cast<LRESULT>(length) < 0) {
            throw DriverError("list box item " + std::to_string(i) + " has no length");
        }
        // LB_GETTEXT is told no buffer size, so the room must come from the length just asked for,
        // plus one for the terminator.
        std::wstring buffer(length + 1, L'\0');
        DWORD_PTR copied = 0;
        if (!Send(handle_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data()), copied)) {
            throw DriverError("list box item " + std::to_string(i) + " could not be read");
        }
        items.push_back(WideToUtf8(buffer.substr(0, buffer.find(L'\0'))));
    }
    return items;
}

std::vector<Window> Window::Children() const {
    std::vector<Window> children;
    // Passing the previous child resumes the search behind it. Only direct children are found, not
    // their own children.
    for (HWND child = FindWindowExW(handle_, nullptr, nullptr, nullptr); child != nullptr;
         child = FindWindowExW(handle_, child, nullptr, nullptr)) {
        children.emplace_back(child);
    }
    return children;
}

Window Window::Control(const std::string& className, const std::string& caption) const {
    const std::vector<Window> children = Children();
    for (const Window& child : children) {
        std::string text;
        // Class is compared first, so only children of that class are asked for their text. One
        // that does not answer is passed over, and the first match wins.
        if (child.ClassName() == className && TryText(child.Handle(), text) && text == caption) {
            return child;
        }
    }
    throw DriverError("no " + className + " \"" + caption + "\" in the window; its controls: " +
                      Describe(children));
}

Window Window::ControlById(int id) const {
    HWND control = GetDlgItem(handle_, id);
    if (control == nullptr) {
        throw DriverError("no control with id " + std::to_string(id) + " in the window");
    }
    return Window(control);
}

void Window::Click() const { PostMessageW(handle_, BM_CLICK, 0, 0); }

void Window::PostCommand(int id) const {
    // A high word of 0 and a null lParam are what a menu choice sends; a control would put its
    // notification code and handle there.
    PostMessageW(handle_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void Window::Close() const { PostMessageW(handle_, WM_CLOSE, 0, 0); }

void Window::WaitUntilGone(Milliseconds timeout) const {
    // The class name is read here, before the wait begins, because it can no longer be asked for
    // once the window is gone.
    WaitUntil([this] { return !Exists(); }, "a " + ClassName() + " window to close", timeout);
}

namespace {

// Carries the wanted id in and the matches out through the single LPARAM that EnumWindows hands to
// its callback.
struct WindowSearch {
    std::uint32_t processId;
    std::vector<Window> found;
};

BOOL CALLBACK CollectWindow(HWND handle, LPARAM context) {
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    const Window window(handle);
    if (window.ProcessId() == search.processId && window.IsVisible()) search.found.push_back(window);
    // TRUE keeps the enumeration going; FALSE would stop it at this window.
    return TRUE;
}

}  // namespace

std::vector<Window> TopLevelWindows(std::uint32_t processId) {
    WindowSearch search{processId, {}};
    // EnumWindows calls back before it returns, so the address of a local is valid throughout.
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Window WaitForWindow(std::uint32_t processId, const std::string& className,
                     const std::string& caption, Milliseconds timeout) {
    Window found;
    WaitUntil(
        [&] {
            for (const Window& window : TopLevelWindows(processId)) {
                std::string text;
                // A window that does not answer in time is no match for this poll and is tried
                // again in the next.
                if (window.ClassName() == className && TryText(window.Handle(), text) &&
                    text == caption && !window.Children().empty()) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        "a " + className + " window \"" + caption + "\" of " + ProcessName(processId), timeout,
        [processId] { return "its windows: " + Describe(TopLevelWindows(processId)); });
    return found;
}

std::string MessageBoxWindow::Text() const { return box_.ControlById(kMessageBoxTextId).Text(); }

void MessageBoxWindow::PressOk(Milliseconds timeout) const {
    box_.ControlById(IDOK).Click();
    // The click is only posted. Without this wait a following WaitForMessageBox could find the
    // same box again.
    box_.WaitUntilGone(timeout);
}

MessageBoxWindow WaitForMessageBox(std::uint32_t processId, Milliseconds timeout) {
    Window found;
    WaitUntil(
        [&] {
            for (const Window& window : TopLevelWindows(processId)) {
                // "#32770" is the class of ordinary dialogs too, so the text control's id tells a
                // message box apart. GetDlgItem is used because ControlById would throw and end
                // the polling.
                if (window.ClassName() == "#32770" &&
                    GetDlgItem(window.Handle(), kMessageBoxTextId) != nullptr) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        "a message box of " + ProcessName(processId), timeout,
        [processId] { return "its windows: " + Describe(TopLevelWindows(processId)); });
    return MessageBoxWindow(found);
}

DecoyWindow::DecoyWindow(const std::string& caption) {
    // Registered once per process, as a second registration of the same name would fail; later
    // decoys reuse the atom.
    static const ATOM decoyClass = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuellmarkDecoy";
        return RegisterClassW(&windowClass);
    }();
    // A class atom is passed in the low word of the name pointer, with the rest zero.
    handle_ = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(decoyClass)),
                              Utf8ToWide(caption).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Throwing from the constructor means the destructor does not run, so it never sees this null
    // handle.
    if (handle_ == nullptr) throw DriverError("cannot create a window \"" + caption + "\"");
}

// Windows lets only the thread that created a window destroy it, so the object must end on the
// thread that made it.
DecoyWindow::~DecoyWindow() { DestroyWindow(handle_); }

}  // namespace quellmark::driver
