// Quellmark's entry point: the game, the snapshot files and the windows, wired
// together, then the message loop until the main window closes.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/quellmark_resources.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "platform/win32/win32_directory_listing.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_snapshot_files.h"
#include "ui/ui_controller.h"
#include "ui/win32/win32_operation_progress.h"
#include "ui/win32/win32_ui.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&commonControls);

    quellmark::Win32Platform platform;
    quellmark::GameAccess game(platform);
    quellmark::Win32SnapshotFiles files;
    quellmark::Win32DirectoryListing listing;
    quellmark::Win32Ui ui(instance, QUELLMARK_ICON, listing);
    quellmark::Win32OperationProgress progress;
    quellmark::Operations operations(game, ui, files, progress);
    quellmark::UiController controller(operations, ui);
    return ui.Run(controller);
}
