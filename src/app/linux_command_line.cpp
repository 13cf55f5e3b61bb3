/*
 * Turns the program's arguments into one request, opens the X display, and brings the reason to
 * the user when that fails. OpenXDisplay returns an empty string or a sentence fit to be passed to
 * TellWithoutDisplay, which writes it out and may then try desktop helpers one after another. Each
 * helper goes through Run, which launches it with Start and polls for its end within a time limit.
 * The functions share no state of their own; they depend on the environment and on standard error.
 */
#include "app/linux_command_line.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/fltk/fltk_x11.h"
#include "ui/forms.h"

extern char** environ;

namespace quellmark {
namespace {

// An unset variable and an empty one both come back empty, so callers need only one test.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Starts the program with `arguments`; its process id, or -1.
pid_t Start(const std::vector<std::string>& arguments) {
    // The list must not be empty, as its first entry names the program. Each string reaches the
    // helper as one argument with no shell between, so spaces and quotes need no escaping.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers borrow from `arguments`, which must stay unchanged until the spawn call has
        // returned.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing of the helper's own reaches the terminal that is not there.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t process = -1;
    // The call returns an error number instead of setting errno. A program that cannot be run may
    // show here or as a child exiting with 127; Run makes Failed of both.
    const int failed = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : process;
}

enum class Outcome { Failed, Succeeded, StillRunning };

// What became of the program `patience` after its start; one still running
// then is left to finish on its own.
Outcome Run(const std::vector<std::string>& arguments, std::chrono::milliseconds patience) {
    const pid_t process = Start(arguments);
    if (process < 0) return Outcome::Failed;
    // The steady clock keeps the limit right when the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which passes both tests below and reaches
        // the time limit.
        const pid_t done = ::waitpid(process, &status, WNOHANG);
        if (done == process) {
            // A helper killed by a signal counts as Failed, like one with a nonzero exit status.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Succeeded
                                                                 : Outcome::Failed;
        }
        if (done < 0) return Outcome::Failed;
        if (std::chrono::steady_clock::now() >= end) return Outcome::StillRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Wrong stands until a known option replaces it, so an empty argument is refused too.
        StartRequest request = StartRequest::Wrong;
        if (argument == "--help" || argument == "-h") request = StartRequest::Help;
        if (argument == "--version") request = StartRequest::Version;
        // An unknown argument overrides options already read: `--help --foo` gives Wrong with
        // "--foo", while `--version --help` gives Version.
        if (request == StartRequest::Wrong) return {StartRequest::Wrong, std::string(argument)};
        // The first of --help and --version given is answered.
        if (line.request == StartRequest::Run) line.request = request;
    }
    return line;
}

std::string UsageText() {
    return "Usage: quellmark [--help | --version]\n"
           "\n"
           "Undoes a cheater's tampering with your own Jedi Knight or Mysteries of the\n"
           "Sith under Wine or Proton: renames a player whose name cannot be typed,\n"
           "takes, saves, loads and restores level snapshots (.snp files), restores your\n"
           "player and patches the game against fading and deleting. Its window opens\n"
           "on the X display of DISPLAY (X11, or XWayland under a Wayland desktop); every\n"
           "message box is also written to standard error as one line, TITLE: text.\n"
           "\n"
           "  -h, --help  print this help and exit\n"
           "  --version   print the version and exit\n"
           "\n"
           "See quellmark(1).\n";
}

std::string VersionText() {
    // The macro must be a string literal, as it is joined to its neighbours at compile time.
    return std::string(MainForm().caption) + " (quellmark " QUELLMARK_PACKAGE_VERSION ")\n";
}

std::string OpenXDisplay() {
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        if (!Environment("WAYLAND_DISPLAY").empty()) {
            return "Quellmark needs an X display (X11 or XWayland), and this Wayland session "
                   "offers none: DISPLAY is not set.";
        }
        return "Quellmark needs an X display (X11 or XWayland), and DISPLAY is not set.";
    }
    if (!OpenDisplay()) {
        return "Quellmark needs an X display (X11 or XWayland), and cannot open DISPLAY " +
               display + ".";
    }
    return {};
}

void TellWithoutDisplay(const std::string& line) {
    std::fprintf(stderr, "quellmark: %s\n", line.c_str());
    std::fflush(stderr);
    // On a terminal the line has already been seen, so no helper is started.
    if (::isatty(STDERR_FILENO)) return;
    const std::string title = "Quellmark cannot start";
    // A notification is handed over at once; a dialog that still shows a
    // moment after its start stays until its reader closes it.
    using std::chrono::milliseconds;
    // Only a clean exit counts here: a notifier still running after 5 seconds shows nothing for
    // certain, so the dialogs are tried. With all three limits used up, the waits come to about 5
    // + 1.5 + 1.5 = 8 seconds.
    if (Run({"notify-send", "--app-name=Quellmark", "--icon=quellmark", "--urgency=critical",
             title, line},
            milliseconds(5000)) == Outcome::Succeeded) {
        return;
    }
    // StillRunning counts as shown here, since an open dialog waits for its reader. Without
    // markup, a `&` or `<` in the display's name appears as it stands.
    if (Run({"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + line},
            milliseconds(1500)) != Outcome::Failed) {
        return;
    }
    Run({"kdialog", "--title", title, "--error", line}, milliseconds(1500));
}

}  // namespace quellmark
