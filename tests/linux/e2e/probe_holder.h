// A program of the probe's that holds a word of memory and waits (its "hold"
// and "keep" modes): started, its line "ready ..." awaited; and the same
// started as a chosen process number, as a process that takes the number of
// one that ended.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace quellmark::linuxtest {

struct Holder {
    ChildProcess process;
    std::string ready;
};

// `name` is the scratch file its output goes to.
Holder StartHolder(const std::vector<std::string>& command, const std::string& name);

// The window of a holder in "hold" mode, from its line "ready WINDOW".
xcb_window_t WindowOf(const Holder& holder);

// Starts `command` as the process numbered `processId`: the kernel hands out
// the number after the one last handed out, which root may set. Another
// program that starts a process at that moment takes the number, so it is
// tried again; nothing if another process holds it now.
std::optional<Holder> StartAsNumber(std::uint32_t processId,
                                    const std::vector<std::string>& command,
                                    const std::string& name);

}  // namespace quellmark::linuxtest
