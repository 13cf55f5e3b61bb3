// Shows Quellmark's FLTK windows over a fake game, for a person or a
// screenshot to look at:
//   quellmark_fltk_show [--dpi N] [--start DIR] [--choose CONTROL]... [FORM]...
// opens the main window, clicks each chosen control of it (an option, say),
// then opens each named form (Form2 to Form5) through the form session,
// prints "ready" once they are drawn, and runs until its standard input
// closes. Without --dpi the desktop's dpi applies.
#include <FL/Fl.H>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_icon.h"
#include "fake_level.h"
#include "fake_platform.h"
#include "game/game_access.h"
#include "ops/operations.h"
#include "platform/posix/posix_directory_listing.h"
#include "platform/posix/posix_snapshot_files.h"
#include "ui/fltk/fltk_operation_progress.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"

namespace {

bool gInputClosed = false;

void OnInput(int fd, void*) {
    char buffer[256];
    if (::read(fd, buffer, sizeof buffer) <= 0) {
        gInputClosed = true;
        Fl::remove_fd(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int dpi = 0;
    std::string start = "/";
    std::vector<quellmark::FormId> forms;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--dpi" && i + 1 < argc) {
            dpi = std::atoi(argv[++i]);
        } else if (argument == "--start" && i + 1 < argc) {
            start = argv[++i];
        } else if (argument == "--choose" && i + 1 < argc) {
            chosen.emplace_back(argv[++i]);
        } else if (argument.size() == 5 && argument.rfind("Form", 0) == 0 && argument[4] >= '2' &&
                   argument[4] <= '5') {
            forms.push_back(static_cast<quellmark::FormId>(argument[4] - '1'));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--dpi N] [--start DIR] [--choose CONTROL]... "
                         "[Form2..Form5]...\n",
                         argv[0]);
            return 2;
        }
    }

    quellmark::testing::FakePlatform platform;
    quellmark::GameAccess game(platform);
    quellmark::PosixSnapshotFiles files;
    const char* home = std::getenv("HOME");
    quellmark::PosixDirectoryListing listing(home ? home : "", "");
    quellmark::FltkRenderer renderer(quellmark::ProgramIcon(), dpi);
    quellmark::FormSession session(renderer, listing, start);
    quellmark::FltkOperationProgress progress(renderer);
    quellmark::Operations operations(game, session, files, progress);
    quellmark::UiController controller(operations, session);
    if (!session.Start(controller)) return 1;
    for (const std::string& control : chosen) controller.Click(quellmark::FormId::Form1, control);
    for (quellmark::FormId form : forms) session.OpenForm(form);

    for (int i = 0; i < 20; ++i) Fl::wait(0.05);
    std::printf("ready %s at %d dpi\n", renderer.Look().Face().c_str(), renderer.Look().Dpi());
    std::fflush(stdout);
    Fl::add_fd(0, FL_READ, OnInput);
    while (!gInputClosed && session.IsFormOpen(quellmark::FormId::Form1)) Fl::wait(0.5);
    return 0;
}
