/*
 * Starts the program under test and works it from outside its process. Names are looked up in the
 * form tables, which give the numeric ids by which controls and menu entries are addressed. Clicks
 * and commands sent as messages have been handled when the call returns, while keys and mouse
 * clicks made with SendInput are only queued, so a caller must wait for their effect. An unknown
 * name, a send that fails and input that is not taken all end in a DriverError. The remaining
 * functions read focus, geometry, taskbar presence and the simulator's sectors for tests to
 * compare.
 */
#include "quellmark_app.h"

#include "ui/forms.h"
#include "ui/win32/win32_control_ids.h"

namespace quellmark::e2e {
namespace {

constexpr UINT kHandlerTimeoutMs = 10000;

void SendAndWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* what) {
    DWORD_PTR result = 0;
    // Returns only once the handler has, so a handler that sits in a modal message box runs into
    // the timeout and throws here. PendingClick is the way to click such a control.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kHandlerTimeoutMs,
                             &result)) {
        throw driver::DriverError(std::string("Quellmark did not handle ") + what + " in time");
    }
}

// `key` pressed and released while `modifier` (0 for none) is held.
void PressKeyHolding(WORD key, WORD modifier) {
    // Room for the longest sequence: Shift+Tab is Shift down, Tab down, Tab up, Shift up. All go
    // in one SendInput call, so no other input can come between them.
    INPUT inputs[4] = {};
    UINT count = 0;
    auto add = [&](WORD virtualKey, bool up) {
        INPUT& input = inputs[count++];
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    };
    if (modifier) add(modifier, false);
    add(key, false);
    add(key, true);
    // Without this release the modifier would stay down for all input that follows.
    if (modifier) add(modifier, true);
    if (SendInput(count, inputs, sizeof(INPUT)) != count) {
        throw driver::DriverError("SendInput did not take the key presses");
    }
}

}  // namespace

QuellmarkApp QuellmarkApp::Start(const std::string& workingDirectory,
                                 const driver::StartOptions& options) {
    // The process id ties the wait to this instance, so a window of the same class and caption in
    // another process is not taken for it.
    driver::Program program =
        driver::Program::Start(driver::ProgramPath("quellmark"), {}, workingDirectory, options);
    // Its controls are made before it is first shown.
    const driver::Window main =
        driver::WaitForWindow(program.Id(), kFormClass, std::string(kProgramTitle));
    return QuellmarkApp(std::move(program), main);
}

driver::Window QuellmarkApp::Control(std::string_view name) const {
    return Control(MainForm(), main_, name);
}

driver::Window QuellmarkApp::Control(const FormTable& form, const driver::Window& window,
                                     std::string_view name) {
    const int id = ControlIdOf(form, name);
    // Checked before the lookup by id, so that a misspelt name is reported as such and not as a
    // missing window.
    if (id < 0) throw driver::DriverError("no control " + std::string(name) + " in the table");
    return window.ControlById(id);
}

void QuellmarkApp::ClickAndWait(std::string_view name) const { e2e::ClickAndWait(Control(name)); }

void QuellmarkApp::ChooseMenu(std::string_view entryName) const {
    const int id = MenuIdOf(MainForm(), entryName);
    if (id < 0) throw driver::DriverError("no menu entry " + std::string(entryName));
    // A zero high word and a zero lParam mark the WM_COMMAND as coming from a menu rather than
    // from a control.
    SendAndWait(main_.Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0, "a menu command");
}

driver::Window QuellmarkApp::WaitForForm(const FormTable& form) const {
    return driver::WaitForWindow(program_.Id(), kFormClass, std::string(form.caption));
}

std::size_t QuellmarkApp::CountForms(std::string_view caption) const {
    std::size_t count = 0;
    for (const driver::Window& window : driver::TopLevelWindows(program_.Id())) {
        // Both are compared, as all forms share the class; a form opened twice counts as 2.
        if (window.ClassName() == kFormClass && window.Text() == caption) ++count;
    }
    return count;
}

HWND QuellmarkApp::FocusedControl() const {
    // GetFocus sees only the calling thread's own windows, so the focus is asked of the thread
    // that owns the main window. The result is null when that thread has no focus window or the
    // query fails.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(main_.Handle(), nullptr);
    if (!GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

std::string QuellmarkApp::FocusedName(const FormTable& form, const driver::Window& window) const {
    HWND focus = FocusedControl();
    // Only direct children of `window` count; focus in another form, or nowhere, gives an empty
    // name.
    if (!focus || GetParent(focus) != window.Handle()) return {};
    // Control ids run in the order of the form's table: the id kFirstControlId + 2 belongs to
    // form.controls[2]. The range check below keeps ids outside the table from indexing it.
    const int index = GetDlgCtrlID(focus) - kFirstControlId;
    if (index < 0 || static_cast<std::size_t>(index) >= form.controls.size()) return {};
    return std::string(form.controls[static_cast<std::size_t>(index)].name);
}

void ClickAndWait(const driver::Window& control) {
    SendAndWait(control.Handle(), BM_CLICK, 0, 0, "a click");
}

// The keys go to whatever window has the keyboard focus, so the target must be in the foreground
// first.
void PressKey(WORD key, bool shift) { PressKeyHolding(key, shift ? VK_SHIFT : 0); }

void PressWithAlt(WORD key) { PressKeyHolding(key, VK_MENU); }

void HoldKey(WORD key, int repeats) {
    // One first press, `repeats` more and one release: 3 repeats make 5 inputs, four downs and an
    // up. Downs with no up between them are what a held key's auto-repeat looks like.
    std::vector<INPUT> inputs(static_cast<std::size_t>(repeats) + 2);
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
    }
    inputs.back().ki.dwFlags = KEYEVENTF_KEYUP;
    const auto count = static_cast<UINT>(inputs.size());
    if (SendInput(count, inputs.data(), sizeof(INPUT)) != count) {
        throw driver::DriverError("SendInput did not take the held key");
    }
}

// Each of the three carries the point. A button event without
// MOUSEEVENTF_MOVE happens wherever the cursor is when Wine's server takes
// it, and the cursor moves in between: the program under the pointer turns
// the X server's pointer events of this driver's earlier moves into moves of
// its own as it reads them, late under load, so that a press could land
// where the last click was.
void ClickWithTheMouse(POINT point) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        // Absolute mouse positions run from 0 to 65535 across the primary screen, so pixels are
        // scaled by the last pixel's index. On a screen 1024 wide, x = 1023 gives 65535 and x =
        // 512 gives 32799.
        input.mi.dx = point.x * 65535 / (width - 1);
        input.mi.dy = point.y * 65535 / (height - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    if (SendInput(3, inputs, sizeof(INPUT)) != 3) {
        throw driver::DriverError("SendInput did not take the click");
    }
}

PixelRect ClientRectOf(const driver::Window& control, const driver::Window& window) {
    RECT rect;
    GetWindowRect(control.Handle(), &rect);
    // Maps from screen coordinates (the null window) to the client area of `window`, taking the
    // rectangle as its two corner points.
    MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

PixelRect ClientArea(const driver::Window& window) {
    RECT rect;
    GetClientRect(window.Handle(), &rect);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::vector<std::uint8_t> RestorableSectorFields(const driver::GameSim& sim) {
    std::vector<std::uint8_t> fields;
    for (std::int32_t i = 0; i < sim.SectorCount(); ++i) {
        const std::uint32_t sector = sim.SectorAddress(i);
        // Each sector adds five words and one flags byte, 21 bytes in a fixed order, so 200
        // sectors give 4200 bytes. Two results can be compared directly to see whether these
        // fields changed.
        for (const std::uint32_t offset : {4u, 8u, 16u, 20u, 24u}) {
            const std::vector<std::uint8_t> word = sim.Memory().Read(sector + offset, 4);
            fields.insert(fields.end(), word.begin(), word.end());
        }
        fields.push_back(sim.Memory().ReadByte(sector + gamesim::kSectorFlagsOffset));
    }
    return fields;
}

// Follows the taskbar's own rules, and the order matters: WS_EX_APPWINDOW wins over both
// WS_EX_TOOLWINDOW and an owner. With neither style set, a visible window has an entry only if no
// other window owns it.
bool HasTaskbarEntry(const driver::Window& window) {
    if (!window.IsVisible()) return false;
    const LONG_PTR exStyle = GetWindowLongPtrW(window.Handle(), GWL_EXSTYLE);
    if (exStyle & WS_EX_APPWINDOW) return true;
    if (exStyle & WS_EX_TOOLWINDOW) return false;
    return GetWindow(window.Handle(), GW_OWNER) == nullptr;
}

}  // namespace quellmark::e2e
