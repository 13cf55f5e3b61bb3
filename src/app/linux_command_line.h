// The Linux program's command line: --help and --version, and what it says
// when it cannot start its windows for want of an X display.
#pragma once

#include <string>

namespace quellmark {

enum class StartRequest { Run, Help, Version, Wrong };

struct CommandLine {
    StartRequest request = StartRequest::Run;
    std::string wrong;  // the first argument not understood
};

CommandLine ReadCommandLine(int argc, char** argv);

// For standard output: the usage, and one line with the window's version and
// the package's.
std::string UsageText();
std::string VersionText();

// Why the program cannot show its windows, in one line, or "" when the X
// display of DISPLAY has been opened for FLTK.
std::string OpenXDisplay();

// Writes the line to standard error; started from a desktop's menu (standard
// error no terminal), also shows it through the desktop's notifications or
// a dialog of its own (notify-send, else zenity, else kdialog), as far as
// one of them is installed and works without an X display.
void TellWithoutDisplay(const std::string& line);

}  // namespace quellmark
