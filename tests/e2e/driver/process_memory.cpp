/*
 * Opens another process once and moves bytes to and from it through that handle. The typed reads
 * and writes all go through Read and Write, which either move the full size or throw, so callers
 * never see a partial value. Multi-byte values are put together by shifts and do not depend on the
 * byte order of this machine.
 */
#include "process_memory.h"

#include <cstdio>
#include <cstring>

namespace quellmark::driver {
namespace {

void* Pointer(std::uint32_t address) {
    // Widening to uintptr_t first zero-extends the address where pointers have 64 bits.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

std::string Hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
    return text;
}

}  // namespace

// WriteProcessMemory needs PROCESS_VM_OPERATION as well as write access, and VirtualQueryEx needs
// the query right. Failing here means that an object that exists has an open process.
ProcessMemory::ProcessMemory(std::uint32_t processId)
    : processId_(processId),
      process_(OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION |
                               PROCESS_QUERY_INFORMATION,
                           FALSE, processId)) {
    if (!process_) {
        throw DriverError("cannot open process " + std::to_string(processId) + ": Windows error " +
                          std::to_string(GetLastError()));
    }
}

std::vector<std::uint8_t> ProcessMemory::Read(std::uint32_t address, std::uint32_t size) const {
    std::vector<std::uint8_t> bytes(size);
    SIZE_T moved = 0;
    if (!ReadProcessMemory(process_.Get(), Pointer(address), bytes.data(), size, &moved) ||
        moved != size) {
        throw DriverError("cannot read " + std::to_string(size) + " bytes at " + Hex(address) +
                          " of process " + std::to_string(processId_));
    }
    return bytes;
}

std::uint8_t ProcessMemory::ReadByte(std::uint32_t address) const { return Read(address, 1)[0]; }

std::uint32_t ProcessMemory::ReadWord(std::uint32_t address) const {
    const std::vector<std::uint8_t> b = Read(address, 4);
    // Bytes 78 56 34 12 give 0x12345678. Each byte is cast before its shift, since it would
    // otherwise be promoted to a signed int and the top one could reach the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t ProcessMemory::ReadLong(std::uint32_t address) const {
    return static_cast<std::int32_t>(ReadWord(address));
}

float ProcessMemory::ReadSingle(std::uint32_t address) const {
    const std::uint32_t bits = ReadWord(address);
    float value;
    // Copies the bit pattern without converting the number: 0x3F800000 becomes 1.0. A pointer cast
    // would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ProcessMemory::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const {
    SIZE_T moved = 0;
    if (!WriteProcessMemory(process_.Get(), Pointer(address), bytes.data(), bytes.size(), &moved) ||
        moved != bytes.size()) {
        throw DriverError("cannot write " + std::to_string(bytes.size()) + " bytes at " +
                          Hex(address) + " of process " + std::to_string(processId_));
    }
}

void ProcessMemory::WriteByte(std::uint32_t address, std::uint8_t value) const {
    // The braces make a list of one byte, not a vector of `value` elements.
    Write(address, {value});
}

void ProcessMemory::WriteWord(std::uint32_t address, std::uint32_t value) const {
    Write(address, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void ProcessMemory::WriteSingle(std::uint32_t address, float value) const {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteWord(address, bits);
}

std::uint32_t ProcessMemory::Protection(std::uint32_t address) const {
    MEMORY_BASIC_INFORMATION info{};
    // Success is the full size of the structure; a failed query returns 0.
    if (VirtualQueryEx(process_.Get(), Pointer(address), &info, sizeof info) != sizeof info) {
        throw DriverError("cannot query the page at " + Hex(address) + " of process " +
                          std::to_string(processId_));
    }
    return info.Protect;
}

}  // namespace quellmark::driver
