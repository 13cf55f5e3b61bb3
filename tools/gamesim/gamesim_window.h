// The simulator's window: the game's data as it stands in memory, refreshed
// five times a second, and the buttons that play the cheater.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "simulated_game.h"

namespace quellmark::gamesim {

class GameSimWindow {
public:
    explicit GameSimWindow(SimulatedGame& game) : game_(game) {}

    GameSimWindow(const GameSimWindow&) = delete;
    GameSimWindow& operator=(const GameSimWindow&) = delete;

    // Registers the class, creates and shows the window; false on failure.
    bool Create(HINSTANCE instance, int show);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void AddControl(const wchar_t* className, DWORD style, int id, const std::wstring& text,
                    int x, int y, int width, int height);
    void OnCommand(int id);
    void Refresh();
    void ShowText(int id, const std::wstring& text);

    struct FontDeleter {
        void operator()(HFONT font) const { DeleteObject(font); }
    };

    SimulatedGame& game_;
    HWND window_ = nullptr;
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
    std::map<int, std::wstring> shown_;  // what each value control shows, to skip repaints
};

}  // namespace quellmark::gamesim
