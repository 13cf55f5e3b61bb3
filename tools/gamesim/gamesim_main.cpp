// gamesim.exe: stands in for the game's process, for the end-to-end tests and
// for trying Quellmark without the game.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "gamesim_options.h"
#include "gamesim_window.h"
#include "simulated_game.h"

namespace {

std::vector<std::u16string> Arguments() {
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> arguments;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument(list[i]);
        // Copied unit by unit: a wchar_t on Windows is one UTF-16 unit, so surrogate pairs come
        // through unchanged.
        arguments.emplace_back(argument.begin(), argument.end());
    }
    LocalFree(list);
    return arguments;
}

int Refuse(const std::string& message) {
    MessageBoxA(nullptr, message.c_str(), "gamesim", MB_OK | MB_ICONERROR);
    return 2;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    using namespace quellmark::gamesim;
    const ParsedOptions parsed = ParseOptions(Arguments());
    if (!parsed.error.empty()) return Refuse(parsed.error + "\n\n" + kUsage);
    // This has to come before the game is constructed, because the constructor writes straight to
    // the fixed addresses and would hit memory outside the reserved block.
    const std::string missing = SimulatedGame::CheckFixedAddresses();
    if (!missing.empty()) return Refuse(missing);

    SimulatedGame game(parsed.options);
    // The window keeps a reference to game, so game is declared first and destroyed last.
    GameSimWindow window(game);
    if (!window.Create(instance, show)) return Refuse("The window could not be created.");
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
