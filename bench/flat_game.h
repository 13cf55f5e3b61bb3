// A game process reduced to one window and one flat block of memory. Each
// routine is a comparison or a copy, so what runs over it is almost all
// Quellmark's own work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform_routines.h"

namespace quellmark::bench {

class FlatGame final : public PlatformRoutines {
public:
    // Covers the fixed addresses of every version and room for the largest level.
    static constexpr std::uint32_t kBase = 0x00800000;
    static constexpr std::uint32_t kSize = 0x00A00000;

    explicit FlatGame(std::string_view caption);

    // Setup only; the range must lie in the block.
    void Poke(std::uint32_t address, const void* bytes, std::size_t size);
    void PokeLong(std::uint32_t address, std::int32_t value);
    std::int32_t PeekLong(std::uint32_t address) const;
    std::uint8_t PeekByte(std::uint32_t address) const;

    WindowId FindGameWindow(std::string_view caption) override;
    std::uint32_t ProcessIdOfWindow(WindowId window) override;
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override;
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override;
    void CloseProcess(ProcessHandle process) override;

private:
    bool Covers(std::uint32_t address, std::size_t size) const;

    std::string caption_;
    std::vector<unsigned char> memory_;
};

}  // namespace quellmark::bench
