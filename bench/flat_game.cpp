/*
 * Plays the platform and the game in one object: a single window, a single process and one block
 * of memory that starts at kBase. A caller goes from caption to window, to process id, to handle,
 * and each step answers 0 for an input it doesn't know. ReadMemory and WriteMemory demand that
 * handle and return false on a bad range, while the Poke and Peek methods need no handle and throw
 * instead.
 */
#include "flat_game.h"

#include <cstring>
#include <stdexcept>

namespace quellmark::bench {
namespace {

// All three must stay nonzero, since 0 is the answer for "not found".
constexpr WindowId kWindow = 0x10010;
constexpr std::uint32_t kProcessId = 0x100;
constexpr ProcessHandle kHandle = 0x40;

}  // namespace

FlatGame::FlatGame(std::string_view caption) : caption_(caption), memory_(kSize) {}

// Compares offsets rather than address + size, which could wrap around. The first test must come
// first, or the subtraction would wrap for addresses below kBase. Two bytes at offset kSize - 2
// fit, three don't.
bool FlatGame::Covers(std::uint32_t address, std::size_t size) const {
    return address >= kBase && address - kBase <= kSize && size <= kSize - (address - kBase);
}

void FlatGame::Poke(std::uint32_t address, const void* bytes, std::size_t size) {
    if (!Covers(address, size)) throw std::out_of_range("Poke outside the flat game");
    std::memcpy(memory_.data() + (address - kBase), bytes, size);
}

void FlatGame::PokeLong(std::uint32_t address, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first whatever the host's own order: 0x01020304 is stored as 04 03 02 01.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    Poke(address, bytes, sizeof bytes);
}

std::int32_t FlatGame::PeekLong(std::uint32_t address) const {
    if (!Covers(address, 4)) throw std::out_of_range("Peek outside the flat game");
    const unsigned char* b = memory_.data() + (address - kBase);
    // The top byte is made unsigned before the shift, because from 0x80 on it would reach the sign
    // bit of an int.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint8_t FlatGame::PeekByte(std::uint32_t address) const {
    if (!Covers(address, 1)) throw std::out_of_range("Peek outside the flat game");
    return memory_[address - kBase];
}

WindowId FlatGame::FindGameWindow(std::string_view caption) {
    return caption == caption_ ? kWindow : 0;
}

std::uint32_t FlatGame::ProcessIdOfWindow(WindowId window) {
    return window == kWindow ? kProcessId : 0;
}

ProcessHandle FlatGame::OpenGameProcess(std::uint32_t processId) {
    return processId == kProcessId ? kHandle : 0;
}

bool FlatGame::ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                          std::size_t size) {
    if (process != kHandle || !Covers(address, size)) return false;
    std::memcpy(buffer, memory_.data() + (address - kBase), size);
    return true;
}

bool FlatGame::WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                           std::size_t size) {
    if (process != kHandle || !Covers(address, size)) return false;
    std::memcpy(memory_.data() + (address - kBase), buffer, size);
    return true;
}

// The handle is a constant with nothing behind it, so it works just as well after closing.
void FlatGame::CloseProcess(ProcessHandle) {}

}  // namespace quellmark::bench
