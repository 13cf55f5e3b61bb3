/*
 * Starts a child with its output in a scratch file and polls that file for the ready line, which
 * then travels in the Holder with the process. StartAsNumber repeats this until the child has the
 * wanted number.
 */
#include "probe_holder.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <utility>

#include "e2e_session.h"

namespace quellmark::linuxtest {

Holder StartHolder(const std::vector<std::string>& command, const std::string& name) {
    const std::string output = Session::ScratchFile(name);
    // A "ready" line left by an earlier run under this name must not be read as this one's.
    unlink(output.c_str());
    ChildProcess process = ChildProcess::Start(command, output, true);
    std::string line;
    WaitUntil(
        [&] {
            std::ifstream in(output);
            std::getline(in, line);
            return line.starts_with("ready") || !process.Running();
        },
        Milliseconds(20000));
    unlink(output.c_str());
    if (!line.starts_with("ready")) throw std::runtime_error("the holder was not ready: " + line);
    return {std::move(process), line};
}

xcb_window_t WindowOf(const Holder& holder) {
    // Skips the six characters of "ready ", so "ready 4194305" gives 4194305; std::stoul throws if
    // no number follows.
    return static_cast<xcb_window_t>(std::stoul(holder.ready.substr(6)));
}

std::optional<Holder> StartAsNumber(std::uint32_t processId,
                                    const std::vector<std::string>& command,
                                    const std::string& name) {
    const std::string taken = "/proc/" + std::to_string(processId);
    for (int attempt = 0; attempt < 100 && access(taken.c_str(), F_OK) != 0; ++attempt) {
        {
            // The inner block closes the stream, which flushes the number before the holder
            // starts: for 4321 it writes 4320.
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            last << processId - 1;
        }
        Holder holder = StartHolder(command, name);
        if (holder.process.Id() == processId) return holder;
        holder.process.End();
    }
    return std::nullopt;
}

}  // namespace quellmark::linuxtest
