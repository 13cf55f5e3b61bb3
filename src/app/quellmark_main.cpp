// Quellmark's entry point: the game, the snapshot files and the windows, wired
// together, then the message loop until the main window closes.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/quellmark_resources.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "platform/win32/win32_directory_listing.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_snapshot_files.h"
#include "ui/displayed_progress.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"
#include "ui/win32/win32_operation_progress.h"
#include "ui/win32/win32_renderer.h"
#include "ui/win32/win32_sounds.h"
#include "ui/win32/win32_text.h"

namespace {

// The executable's own sounds; for the tests of the whole program, the names
// of the sounds written to the file that QUELLMARK_SOUND_LOG names instead.
std::unique_ptr<quellmark::OutcomeSounds> OutcomeSoundsOf(HINSTANCE instance) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUELLMARK_SOUND_LOG", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        return std::make_unique<quellmark::LoggedSounds>(quellmark::Narrow(path));
    }
    return std::make_unique<quellmark::Win32Sounds>(instance, QUELLMARK_SUCCESS_SOUND,
                                                    QUELLMARK_ERROR_SOUND);
}

std::string CurrentDirectory() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string directory(size, '\0');
    directory.resize(GetCurrentDirectoryA(size, directory.data()));
    return directory;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&commonControls);

    quellmark::Win32Platform platform;
    quellmark::GameAccess game(platform);
    quellmark::Win32SnapshotFiles files;
    quellmark::Win32DirectoryListing listing;
    quellmark::Win32Renderer renderer(instance, QUELLMARK_ICON);
    const std::unique_ptr<quellmark::OutcomeSounds> sounds = OutcomeSoundsOf(instance);
    quellmark::FormSession session(renderer, listing, CurrentDirectory(), *sounds);
    quellmark::Win32OperationProgress painting;
    quellmark::DisplayedProgress progress(painting, session);
    quellmark::Operations operations(game, session, files, progress);
    quellmark::UiController controller(operations, session);
    if (!session.Start(controller)) return 1;
    return renderer.Run();
}
