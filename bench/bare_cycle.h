// The transfer cycle made of the platform routines alone: find the window, get
// its process id, open the process, move the bytes, close the handle. Defined
// out of line and apart from the fakes, so that the compiler calls the
// routines as Quellmark's primitives do, through the interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/platform_routines.h"

namespace quellmark::bench {

void BareReadCycle(PlatformRoutines& routines, std::string_view caption, std::uint32_t address,
                   unsigned char* buffer, std::size_t size);
void BareWriteCycle(PlatformRoutines& routines, std::string_view caption, std::uint32_t address,
                    const unsigned char* buffer, std::size_t size);

}  // namespace quellmark::bench
