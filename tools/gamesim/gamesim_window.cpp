/*
 * Shows the simulated game's memory in a fixed grid of child controls and lets buttons alter that
 * memory. Create passes the object to WindowProc, which hands messages to HandleMessage; creation
 * builds the controls, and from then on a timer and each cheat button lead to Refresh. Refresh
 * reads the values afresh through the game object, so changes made by another process appear too.
 * ShowText stands between Refresh and the controls and passes on only texts that differ from the
 * last one set. Control ids are computed from base numbers in gamesim_controls.h, which other
 * processes use to find the same controls.
 */
#include "gamesim_window.h"

#include <cstdio>
#include <exception>
#include <iterator>

#include "gamesim_controls.h"

namespace quellmark::gamesim {
namespace {

// The wide form of kWindowClass in gamesim_controls.h; both must be spelled alike, or a search by
// that name will not find the window.
constexpr wchar_t kClassName[] = L"QuellmarkGameSim";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMilliseconds = 200;
constexpr int kClientWidth = 560;
constexpr int kClientHeight = 504;

constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
// SS_NOPREFIX keeps an ampersand in a player or level name visible instead of turning it into an
// underline.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kNumber = WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Without LBS_SORT, new lines go to the end, so the log stays in the order of play.
// LBS_NOINTEGRALHEIGHT keeps the height exactly as given.
constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;

// Columns of the sector table: left edge, width, heading.
struct Column {
    int x;
    int width;
    const wchar_t* heading;
};
// The numbers in the headings are byte offsets in the sector record. The order must match the
// cells filled in Refresh and the column order that gamesim_controls.h describes.
constexpr Column kSectorTable[kSectorColumns] = {
    {20, 44, L"Sector"},       {72, 70, L"Light +4"},   {150, 70, L"Extra +8"},
    {228, 70, L"Red +16"},     {306, 70, L"Green +20"}, {384, 70, L"Blue +24"},
    {462, 80, L"Flags +52"},
};
constexpr int kSectorHeadingY = 182;
constexpr int kSectorRowY = 200;
constexpr int kSectorRowPitch = 16;

struct LevelRow {
    const wchar_t* label;
    int id;
};
constexpr LevelRow kLevelRows[] = {
    {L"Level name:", kLevelNameId},     {L"Level record:", kLevelRecordId},
    {L"Sectors:", kSectorCountId},      {L"Sector table:", kSectorTableId},
    {L"Gravity +212:", kGravityId},     {L"Player record:", kPlayerRecordId},
};

struct CheatButton {
    int id;
    const char* caption;
};
constexpr CheatButton kCheatButtons[] = {
    {kFloodButtonId, kFloodCaption},         {kDiscoButtonId, kDiscoCaption},
    {kGravityButtonId, kGravityCaption},     {kHighAsciiButtonId, kHighAsciiCaption},
    {kChangeLevelButtonId, kChangeLevelCaption},
};

// Converts each char by itself, which is right for ASCII only; player names are UTF-16 and do not
// pass through here.
std::wstring Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Cuts the result at 127 characters. The values go to snprintf unchecked, so their types must
// match the format, hence the casts at the callers.
std::wstring Format(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return Widen(text);
}

std::wstring Address(std::uint32_t address) {
    return Format("0x%08X", static_cast<unsigned>(address));
}

std::wstring Decimal(float value) { return Format("%.3f", static_cast<double>(value)); }

const wchar_t* VersionName(GameVersion version) {
    switch (version) {
        case GameVersion::JkV100: return L"Jedi Knight 1.00";
        case GameVersion::JkV101: return L"Jedi Knight 1.01";
        case GameVersion::Mots: break;
    }
    return L"Mysteries of the Sith";
}

}  // namespace

// Fails if the class cannot be registered or the window cannot be created. By the time
// CreateWindowExW returns, WM_CREATE has already been handled, so the controls exist and are
// filled before the window is first shown.
bool GameSimWindow::Create(HINSTANCE instance, int show) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassW(&windowClass) == 0) return false;

    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    // Grows the rectangle by the border and caption, so that the client area itself measures 560
    // by 504 pixels and the fixed control positions fit.
    AdjustWindowRect(&frame, style, FALSE);
    const std::wstring caption(game_.Version().windowTitle.begin(),
                               game_.Version().windowTitle.end());
    window_ = CreateWindowExW(0, kClassName, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, this);
    if (window_ == nullptr) return false;
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

// Static because Windows calls it without an object; the object's pointer travels in the creation
// data and is then kept in the window's user data.
LRESULT CALLBACK GameSimWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Set here because CreateWindowExW has not returned yet when WM_CREATE arrives, and
        // CreateControls already needs window_ as the parent.
        static_cast<GameSimWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<GameSimWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the pointer.
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception&) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT GameSimWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The controls must exist before the first Refresh: ShowText remembers a text as shown
            // whether or not there was a control to take it, and would not send it again.
            CreateControls();
            Refresh();
            SetTimer(window_, kRefreshTimer, kRefreshMilliseconds, nullptr);
            return 0;
        case WM_TIMER:
            if (wParam == kRefreshTimer) Refresh();
            return 0;
        case WM_COMMAND:
            // The high word holds the notification and the low word the control id.
            if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            KillTimer(window_, kRefreshTimer);
            // Posts the WM_QUIT that ends the message loop in wWinMain, with exit code 0.
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void GameSimWindow::AddControl(const wchar_t* className, DWORD style, int id,
                               const std::wstring& text, int x, int y, int width, int height) {
    // For a child window the menu parameter carries the control id. Labels and frames that are
    // never updated all share -1.
    HWND control = CreateWindowExW(0, className, text.c_str(), style, x, y, width, height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    // The control uses the font without owning it, so font_ must be created before the first
    // control and stay alive as long as the window.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void GameSimWindow::CreateControls() {
    // The classic 8-point dialog font, as the game's own launcher uses.
    font_.reset(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));

    AddControl(L"Button", kGroup, -1, L"Level", 8, 6, 292, 154);
    for (int row = 0; row < static_cast<int>(std::size(kLevelRows)); ++row) {
        const int y = 26 + 21 * row;
        AddControl(L"Static", kLabel, -1, kLevelRows[row].label, 20, y, 88, 14);
        AddControl(L"Static", kLabel, kLevelRows[row].id, L"", 112, y, 180, 14);
    }

    AddControl(L"Button", kGroup, -1, L"Player names", 308, 6, 244, 154);
    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
        const int y = 24 + 16 * (slot - 1);
        AddControl(L"Static", kNumber, -1, std::to_wstring(slot), 318, y, 14, 14);
        AddControl(L"Static", kLabel, kPlayerNameId + slot - 1, L"", 342, y, 200, 14);
    }

    // This frame has an id of its own, as does the code frame, because Refresh rewrites its
    // caption.
    AddControl(L"Button", kGroup, kSectorsGroupId, L"Sectors", 8, 164, 544, 134);
    for (int column = 0; column < kSectorColumns; ++column) {
        const Column& c = kSectorTable[column];
        AddControl(L"Static", kNumber, -1, c.heading, c.x, kSectorHeadingY, c.width, 14);
        for (int row = 0; row < kShownSectors; ++row) {
            // Ids run row by row: row 2, column 3 is 300 + 2 * 7 + 3 = 317. Refresh uses the same
            // formula.
            AddControl(L"Static", kNumber, kSectorCellId + row * kSectorColumns + column, L"",
                       c.x, kSectorRowY + kSectorRowPitch * row, c.width, 14);
        }
    }

    AddControl(L"Button", kGroup, kCodeGroupId, L"Code", 8, 302, 544, 58);
    AddControl(L"Static", kLabel, kCodeBytesId, L"", 20, 320, 524, 14);
    AddControl(L"Static", kLabel, kCodeStateId, L"", 20, 338, 524, 14);

    AddControl(L"Button", kGroup, -1, L"Play the cheater", 8, 364, 544, 112);
    for (int i = 0; i < static_cast<int>(std::size(kCheatButtons)); ++i) {
        // The positions come from the shared constants because tests may press by place: the fifth
        // button starts at 20 + 106 * 4 = 444.
        AddControl(L"Button", kButton, kCheatButtons[i].id, Widen(kCheatButtons[i].caption),
                   kCheatButtonLeft + kCheatButtonPitch * i, kCheatButtonTop, kCheatButtonWidth,
                   kCheatButtonHeight);
    }
    AddControl(L"ListBox", kList, kCheatLogId, L"", 20, 414, 524, 54);

    AddControl(L"Static", kLabel, kStatusId, L"", 8, 484, 544, 14);
}

// Runs the cheat at once, logs the sentence it returns and refreshes without waiting for the
// timer. Any other id leaves before the log is touched.
void GameSimWindow::OnCommand(int id) {
    std::string done;
    switch (id) {
        case kFloodButtonId: done = game_.Flood(); break;
        case kDiscoButtonId: done = game_.Disco(); break;
        case kGravityButtonId: done = game_.HackGravity(); break;
        case kHighAsciiButtonId: done = game_.JoinHighAsciiCheater(); break;
        case kChangeLevelButtonId: done = game_.ChangeLevel(); break;
        default: return;
    }
    HWND log = GetDlgItem(window_, kCheatLogId);
    const LRESULT index = SendMessageW(log, LB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(Widen(done).c_str()));
    // Scrolls the new line into view; the list has room for only a few.
    SendMessageW(log, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    Refresh();
}

// try_emplace tells a first text from a later one. The first is always sent, even when empty;
// later ones are sent only if they differ, which avoids flicker at five refreshes a second.
void GameSimWindow::ShowText(int id, const std::wstring& text) {
    auto [shown, added] = shown_.try_emplace(id, text);
    if (!added && shown->second == text) return;
    shown->second = text;
    SetDlgItemTextW(window_, id, text.c_str());
}

// Must cope with whatever another process has written. If the level pointer leads to no record of
// this program, the game object reports 0 sectors, table address 0 and gravity 0, and those are
// shown.
void GameSimWindow::Refresh() {
    const bool known = game_.LevelKnown();
    const std::int32_t count = game_.SectorCount();
    ShowText(kLevelNameId, known ? Widen(game_.LevelName()) : L"(no level record there)");
    ShowText(kLevelRecordId, Address(game_.LevelRecordAddress()));
    ShowText(kSectorCountId, std::to_wstring(count));
    ShowText(kSectorTableId, Address(game_.SectorTableAddress()));
    ShowText(kGravityId, Decimal(game_.Gravity()));
    ShowText(kPlayerRecordId, Address(game_.PlayerRecordAddress()));

    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
        const std::u16string name = game_.PlayerName(slot);
        ShowText(kPlayerNameId + slot - 1, std::wstring(name.begin(), name.end()));
    }

    // Limits the count to 0 to 6, as the word in memory may hold anything: 120 gives 6, 3 gives 3
    // and -5 gives 0.
    const int shownSectors = count < kShownSectors ? (count < 0 ? 0 : count) : kShownSectors;
    ShowText(kSectorsGroupId, Format("Sectors 0 to %d of %d", shownSectors - 1,
                                     static_cast<int>(count)));
    if (shownSectors == 0) ShowText(kSectorsGroupId, L"Sectors: none");
    for (int row = 0; row < kShownSectors; ++row) {
        // A row without a sector keeps empty strings, which wipes the values left over from a
        // larger level.
        const auto sector = game_.Sector(row);
        std::wstring cells[kSectorColumns];
        if (sector) {
            cells[0] = std::to_wstring(row);
            cells[1] = Decimal(sector->ambientLight);
            cells[2] = Decimal(sector->extraLight);
            for (int c = 0; c < 3; ++c) cells[3 + c] = Decimal(sector->tint[c]);
            // Flags 0x47 show as "water 0x47", since bit 0x02 is set; 0x45 shows without the word.
            cells[6] = Format("%s0x%02X", (sector->flags & kSectorUnderwater) != 0 ? "water " : "",
                              static_cast<unsigned>(sector->flags));
        }
        for (int column = 0; column < kSectorColumns; ++column) {
            ShowText(kSectorCellId + row * kSectorColumns + column, cells[column]);
        }
    }

    const std::uint32_t codeAddress = game_.Version().noFadePatchAddress;
    ShowText(kCodeGroupId, Format("Code at 0x%08X, %s", static_cast<unsigned>(codeAddress),
                                  game_.CodePageReadOnly() ? "page execute and read-only"
                                                           : "page NOT read-only"));
    // Works on one copy of the code, so the bytes shown and the number of changed ones agree even
    // if a patch lands meanwhile.
    const CodeBytes code = game_.Code();
    std::wstring bytes;
    int changed = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        bytes += Format(i == 0 ? "%02X" : " %02X", static_cast<unsigned>(code[i]));
        if (code[i] != game_.OriginalCode()[i]) ++changed;
    }
    ShowText(kCodeBytesId, bytes);
    ShowText(kCodeStateId, changed == 0 ? std::wstring(L"Original code")
                                        : Format("Changed: %d of 24 bytes differ from the original",
                                                 changed));

    ShowText(kStatusId, std::wstring(L"Simulating ") + VersionName(game_.Version().version) +
                            Format(" in process %u, seed %u",
                                   static_cast<unsigned>(GetCurrentProcessId()),
                                   static_cast<unsigned>(game_.Seed())));
}

}  // namespace quellmark::gamesim
