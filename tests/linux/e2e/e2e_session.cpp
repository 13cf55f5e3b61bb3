/*
 * Prepares the display for a test run and clears up after it. SetUp has Wine hand its windows to a
 * window manager, starts openbox if the run asks for one, and checks that the display agrees. The
 * options and openbox's process live in function statics, so they are shared by all callers and
 * last until the program exits.
 */
#include "e2e_session.h"

#include <cstdlib>
#include <stdexcept>

#include "test_display.h"

namespace quellmark::linuxtest {

SessionOptions& SessionOptions::Get() {
    static SessionOptions options;
    return options;
}

ChildProcess& Session::Manager() {
    static ChildProcess manager;
    return manager;
}

std::string Session::ScratchFile(const std::string& name) {
    const char* dir = std::getenv("QUELLMARK_WINE_DIR");
    // One name per run's mode: the runs hold the display's lock one at a
    // time, and each one's logs replace the last ones.
    return std::string(dir != nullptr ? dir : "/tmp") + "/linux-e2e-" +
           SessionOptions::Get().windowManager + "-" + name;
}

void Session::SetWineManaged(bool managed) {
    const int status = RunToEnd({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v",
                                 "Managed", "/d", managed ? "Y" : "N", "/f"},
                                Milliseconds(60000));
    // RunToEnd gives -1 on timeout, so a wine that hangs throws here just as one that fails does.
    if (status != 0) throw std::runtime_error("wine reg add failed");
}

void Session::StartManager() {
    Manager() = ChildProcess::Start({"openbox"}, ScratchFile("openbox.log"));
    const TestDisplay display;
    // A started process is not enough: the tests need openbox to have taken over the display
    // first.
    if (!WaitUntil([&] { return display.ManagerRuns(); }, Milliseconds(20000))) {
        throw std::runtime_error("openbox did not take the display");
    }
}

void Session::StopManager() {
    Manager().End();
    const TestDisplay display;
    if (!WaitUntil([&] { return !display.ManagerRuns(); }, Milliseconds(10000))) {
        throw std::runtime_error("openbox did not let go of the display");
    }
}

void Session::SetUp() {
    SetWineManaged(true);
    if (WithManager()) StartManager();
    // This fails both ways, also when a run without a manager finds one already on the display.
    if (TestDisplay().ManagerRuns() != WithManager()) {
        throw std::runtime_error("the display's window manager is not the one asked for");
    }
}

void Session::TearDown() {
    if (WithManager()) Manager().End();
}

}  // namespace quellmark::linuxtest
