// Quellmark's entry point: the game, the snapshot files and the windows, wired
// together, then the message loop until the main window closes.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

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

namespace {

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
    quellmark::FormSession session(renderer, listing, CurrentDirectory());
    quellmark::Win32OperationProgress painting;
    quellmark::DisplayedProgress progress(painting, session);
    quellmark::Operations operations(game, session, files, progress);
    quellmark::UiController controller(operations, session);
    if (!session.Start(controller)) return 1;
    return renderer.Run();
}
