// Quellmark's entry point. Until the main window exists, it lists the names in
// the running game's eight player slots in a message box.
#include <windows.h>

#include <string>

#include "game/game_access.h"
#include "ops/player_names.h"
#include "platform/win32/win32_platform.h"

namespace {

class NameListView final : public quellmark::MainWindowView {
public:
    void SetNameBox(int slot, std::u16string_view text) override {
        list += L"Slot " + std::to_wstring(slot) + L": ";
        list.append(text.begin(), text.end());
        list += L"\n";
    }
    void SetStatusLabel(quellmark::StatusLabel, std::string_view) override {}
    std::string StatusLabelText(quellmark::StatusLabel) const override { return {}; }
    void ShowMessage(std::string_view, std::string_view) override {}
    void CloseDialog() override {}

    std::wstring list;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    quellmark::Win32Platform platform;
    quellmark::GameAccess game(platform);
    NameListView view;
    quellmark::GetPlayerNames(game, view);
    MessageBoxW(nullptr, view.list.c_str(), L"Quellmark V1.03b", MB_OK);
    return 0;
}
