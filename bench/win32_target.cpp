/*
 * Runs the bare transfer cycle with direct Windows calls against a running simulator. Each bare
 * read or write finds the window and opens its process again through OpenGame, so no handle
 * carries over from one call to the next. Places and SetSectorCount go through the simulator's own
 * memory object instead, apart from the timed routines.
 */
#include "win32_target.h"

#include <windows.h>

#include "program.h"

namespace quellmark::bench {
namespace {

constexpr DWORD kProcessAllAccess = 0x001F0FFF;

// The process of the window that bears `caption`, opened as a primitive opens it.
driver::UniqueHandle OpenGame(const std::string& caption) {
    // Null parent and class make this a search of top-level windows by caption alone. If none
    // matches, the id stays 0 and OpenProcess returns null.
    const HWND window = FindWindowExA(nullptr, nullptr, nullptr, caption.c_str());
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return driver::UniqueHandle(OpenProcess(kProcessAllAccess, FALSE, processId));
}

LPVOID At(std::uint32_t address) {
    return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
}

}  // namespace

// Holds a reference to the simulator, which must outlive this target.
Win32Target::Win32Target(const driver::GameSim& game)
    : game_(game), caption_(game.Version().windowTitle) {
    platform_.KeepProcessHandle(false);
}

void Win32Target::BareRead(std::uint32_t address, unsigned char* buffer, std::size_t size) {
    const driver::UniqueHandle process = OpenGame(caption_);
    SIZE_T moved = 0;
    ReadProcessMemory(process.Get(), At(address), buffer, size, &moved);
}

void Win32Target::BareWrite(std::uint32_t address, const unsigned char* buffer, std::size_t size) {
    const driver::UniqueHandle process = OpenGame(caption_);
    SIZE_T moved = 0;
    WriteProcessMemory(process.Get(), At(address), buffer, size, &moved);
}

BenchPlaces Win32Target::Places() {
    const std::uint32_t sector = game_.SectorAddress(0);
    const driver::ProcessMemory& memory = game_.Memory();
    return {sector + kSectorPair0Offset,
            memory.ReadLong(sector + kSectorPair0Offset),
            sector + kSectorByteOffset,
            memory.ReadByte(sector + kSectorByteOffset),
            game_.NameSlotAddress(1),
            game_.LevelRecordAddress() + kLevelNameOffset};
}

void Win32Target::SetSectorCount(std::int32_t count) {
    game_.Memory().WriteWord(game_.LevelRecordAddress() + kSectorCountOffset,
                             static_cast<std::uint32_t>(count));
}

}  // namespace quellmark::bench
