// Another process's memory, for checks and for tampering: the driver's own
// reads and writes, independent of the routines under test. Values are
// little-endian and decoded byte by byte. Every failure throws DriverError.
#pragma once

#include <cstdint>
#include <vector>

#include "program.h"

namespace quellmark::driver {

class ProcessMemory {
public:
    // Opens the process for reading, writing and querying.
    explicit ProcessMemory(std::uint32_t processId);

    std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t size) const;
    std::uint8_t ReadByte(std::uint32_t address) const;
    std::uint32_t ReadWord(std::uint32_t address) const;
    std::int32_t ReadLong(std::uint32_t address) const;
    float ReadSingle(std::uint32_t address) const;

    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const;
    void WriteByte(std::uint32_t address, std::uint8_t value) const;
    void WriteWord(std::uint32_t address, std::uint32_t value) const;
    void WriteSingle(std::uint32_t address, float value) const;

    // The page protection at `address` (PAGE_READWRITE, PAGE_EXECUTE_READ, ...).
    std::uint32_t Protection(std::uint32_t address) const;

private:
    std::uint32_t processId_;
    UniqueHandle process_;
};

}  // namespace quellmark::driver
