/*
 * Runs one complete transfer per call, read or write, finding the window and opening the process
 * afresh each time, so no handle carries over between calls.
 */
#include "bare_cycle.h"

namespace quellmark::bench {

void BareReadCycle(PlatformRoutines& routines, std::string_view caption, std::uint32_t address,
                   unsigned char* buffer, std::size_t size) {
    const ProcessHandle process =
        routines.OpenGameProcess(routines.ProcessIdOfWindow(routines.FindGameWindow(caption)));
    // Runs whatever the lookups returned, so every cycle makes the same five calls.
    routines.ReadMemory(process, address, buffer, size);
    routines.CloseProcess(process);
}

void BareWriteCycle(PlatformRoutines& routines, std::string_view caption, std::uint32_t address,
                    const unsigned char* buffer, std::size_t size) {
    const ProcessHandle process =
        routines.OpenGameProcess(routines.ProcessIdOfWindow(routines.FindGameWindow(caption)));
    routines.WriteMemory(process, address, buffer, size);
    routines.CloseProcess(process);
}

}  // namespace quellmark::bench
