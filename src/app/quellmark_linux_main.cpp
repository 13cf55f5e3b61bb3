// Quellmark on Linux: the command line answered, the X display opened and
// the program's one instance on it made sure of, then the game under Wine
// or Proton reached from outside over X and /proc, the snapshot files and
// the windows of FLTK wired together, and the event loop until the main
// window closes.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/linux_command_line.h"
#include "app/program_icon.h"
#include "game/game_access.h"
#include "ops/messages.h"
#include "ops/operations.h"
#include "platform/linux/capabilities.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/permission_advice.h"
#include "platform/posix/posix_directory_listing.h"
#include "platform/posix/posix_snapshot_files.h"
#include "ui/displayed_progress.h"
#include "ui/fltk/canberra_sounds.h"
#include "ui/fltk/fltk_operation_progress.h"
#include "ui/fltk/fltk_renderer.h"
#include "ui/fltk/fltk_single_instance.h"
#include "ui/fltk/fltk_x11.h"
#include "ui/fltk/x_key_grabs.h"
#include "ui/form_session.h"
#include "ui/ui_controller.h"

namespace quellmark {
namespace {

// The line Quellmark ends with when the X display has gone, made at start.
std::string& LostDisplayLine() {
    static std::string line;
    return line;
}

// Nothing can be found or shown any more: one line, and the end. Called from
// Xlib's handler of a broken connection too, so it only writes and exits.
[[noreturn]] void EndForLostDisplay() {
    const std::string& line = LostDisplayLine();
    [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
    ::_exit(1);
}

// The Linux routines, and the one thing Quellmark says about them: when the
// game's window is there but its memory cannot be opened for want of
// permission, why and what to do, once per run. Every other failure stays
// silent, as on Windows. And when the connection to the X server breaks,
// the program ends: it never connects again, as a server that went away
// may have been replaced by a program that answers in its name.
class AdvisingPlatform final : public PlatformRoutines {
public:
    explicit AdvisingPlatform(LinuxPlatform& platform) : platform_(platform) {}

    void AdviseThrough(MainWindowView& view) { view_ = &view; }

    WindowId FindGameWindow(std::string_view caption) override {
        const WindowId window = platform_.FindGameWindow(caption);
        if (platform_.ConnectionLost()) EndForLostDisplay();
        return window;
    }
    std::uint32_t ProcessIdOfWindow(WindowId window) override {
        return platform_.ProcessIdOfWindow(window);
    }
    ProcessHandle OpenGameProcess(std::uint32_t processId) override {
        const ProcessHandle process = platform_.OpenGameProcess(processId);
        if (process == 0 && processId != 0 && view_) {
            if (std::optional<std::string> advice = notice_.Take(platform_.LastRefusal())) {
                view_->ShowMessage(*advice, kErrorTitle);
            }
        }
        return process;
    }
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override {
        return platform_.ReadMemory(process, address, buffer, size);
    }
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override {
        return platform_.WriteMemory(process, address, buffer, size);
    }
    void CloseProcess(ProcessHandle process) override { platform_.CloseProcess(process); }
    std::string OpenFailureReason() const override { return platform_.OpenFailureReason(); }

    // The platform's connection has news: events to take while no operation
    // asks (so that they do not pile up in the server), or its end.
    void TakeEvents() {
        platform_.TakeEvents();
        if (platform_.ConnectionLost()) EndForLostDisplay();
    }

private:
    LinuxPlatform& platform_;
    PermissionNotice notice_;
    MainWindowView* view_ = nullptr;
};

std::string CurrentDirectory() {
    std::string directory(4096, '\0');
    while (!::getcwd(directory.data(), directory.size())) {
        if (errno != ERANGE) return "/";
        directory.resize(directory.size() * 2);
    }
    directory.resize(std::char_traits<char>::length(directory.c_str()));
    return directory;
}

std::string EnvironmentOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// The user's own name and home, as the system knows them.
PosixDirectoryListing UsersListing() {
    std::string home;
    std::string user;
    if (const passwd* entry = ::getpwuid(::getuid())) {
        home = entry->pw_dir ? entry->pw_dir : "";
        user = entry->pw_name ? entry->pw_name : "";
    }
    return PosixDirectoryListing(EnvironmentOr("HOME", home), user,
                                 EnvironmentOr("WINEPREFIX", ""));
}

// The desktop's event sounds; for the tests of the whole program, the names
// of the sounds written to the file that QUELLMARK_SOUND_LOG names instead.
// Not for a copy with a file capability, which reads no such setting.
std::unique_ptr<OutcomeSounds> OutcomeSoundsOfTheDesktop() {
    if (const char* log = ::secure_getenv("QUELLMARK_SOUND_LOG"); log && *log) {
        return std::make_unique<LoggedSounds>(log);
    }
    return std::make_unique<CanberraSounds>();
}

}  // namespace
}  // namespace quellmark

int main(int argc, char** argv) {
    // Before anything else, and before any thread: what a file capability
    // gave beyond CAP_SYS_PTRACE goes.
    quellmark::DropUnusedCapabilities();
    // The capitals of the success messages follow the user's character set.
    std::setlocale(LC_CTYPE, "");
    // A display that goes away mid-request is an error of the connection,
    // which ends the program in order, not a signal that kills it.
    std::signal(SIGPIPE, SIG_IGN);
    const char* display = std::getenv("DISPLAY");
    quellmark::LostDisplayLine() =
        std::string("quellmark: the connection to the X display ") +
        (display != nullptr && *display != '\0' ? std::string(display) + " " : "") + "was lost\n";

    const quellmark::CommandLine commandLine = quellmark::ReadCommandLine(argc, argv);
    switch (commandLine.request) {
        case quellmark::StartRequest::Help:
            std::fputs(quellmark::UsageText().c_str(), stdout);
            return 0;
        case quellmark::StartRequest::Version:
            std::fputs(quellmark::VersionText().c_str(), stdout);
            return 0;
        case quellmark::StartRequest::Wrong:
            std::fprintf(stderr, "quellmark: unknown option: %s\n%s", commandLine.wrong.c_str(),
                         quellmark::UsageText().c_str());
            return 2;
        case quellmark::StartRequest::Run: break;
    }
    if (const std::string problem = quellmark::OpenXDisplay(); !problem.empty()) {
        quellmark::TellWithoutDisplay(problem);
        return 1;
    }
    quellmark::FirstInstance instance;
    if (instance.AskedTheFirst()) {
        std::fputs("quellmark: Quellmark already runs on this display; its window comes to "
                   "the front.\n",
                   stderr);
        return 0;
    }

    // The three connections to the display, the platform's, the toolkit's
    // and the in-game keys' grabs, are made here, once for the run.
    quellmark::LinuxPlatform linuxPlatform;
    quellmark::AdvisingPlatform platform(linuxPlatform);
    quellmark::GameAccess game(platform);
    quellmark::PosixSnapshotFiles files;
    quellmark::PosixDirectoryListing listing = quellmark::UsersListing();
    quellmark::FltkRenderer renderer(quellmark::ProgramIcon());
    quellmark::OnDisplayLost(quellmark::EndForLostDisplay);
    quellmark::WatchDescriptor(
        linuxPlatform.EventDescriptor(),
        [](int, void* advising) {
            static_cast<quellmark::AdvisingPlatform*>(advising)->TakeEvents();
        },
        &platform);
    quellmark::KeyGrabs grabs;
    renderer.UseKeyGrabs(grabs);
    const std::unique_ptr<quellmark::OutcomeSounds> sounds =
        quellmark::OutcomeSoundsOfTheDesktop();
    quellmark::FormSession session(renderer, listing, quellmark::CurrentDirectory(), *sounds);
    platform.AdviseThrough(session);
    quellmark::FltkOperationProgress painting(renderer);
    quellmark::DisplayedProgress progress(painting, session);
    quellmark::Operations operations(game, session, files, progress);
    quellmark::UiController controller(operations, session);
    instance.WhenAsked([&session] { session.BringWindowsToFront(); });
    if (!session.Start(controller)) return 1;
    return renderer.Run();
}
