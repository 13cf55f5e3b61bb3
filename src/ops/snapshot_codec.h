// The snapshot file (".snp"): the five arrays of a LevelSnapshot one after
// another, every number little-endian, no header, no checksum.
//
//   SectorCount    2 x int16
//   LevelName      2 x (int16 length, that many 8-bit characters)
//   SectorBytes    n + 1 bytes, n = SectorCount entry 0
//   SectorTriples  4 x (n + 1) int32, value-major: value 0 of entries 0..n, then value 1, ...
//   SectorPairs    3 x (n + 1) int32, value-major
//
// Bytes after SectorPairs are not part of the snapshot and are ignored; but a
// load refuses, unread, any file larger than kMaxSnapshotFileSize (1,015,814
// bytes, the largest file that decodes), trailing bytes included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ops/level_snapshot.h"

namespace quellmark {

// One sector entry in the file: its byte, four triple values, three pair values.
inline constexpr std::size_t kFileBytesPerSectorEntry = 1 + 4 * 4 + 3 * 4;

// Size of the file of a snapshot of n sectors whose two names have the given
// lengths; 29 x (n + 2) for a snapshot just taken (names of 21 and 0).
constexpr std::size_t SnapshotFileSize(std::size_t sectorCount, std::size_t name0Length,
                                       std::size_t name1Length) {
    return 2 * 2 + 2 + name0Length + 2 + name1Length +
           kFileBytesPerSectorEntry * (sectorCount + 1);
}

// The largest file that decodes, 1,015,814 bytes: 32767 sectors and two names
// of 32767 bytes each (a longer name's 16-bit length reads as negative and is
// refused). A load refuses a larger file without reading it.
inline constexpr std::size_t kMaxNameLength = 32767;
inline constexpr std::size_t kMaxSnapshotFileSize = SnapshotFileSize(
    static_cast<std::size_t>(kMaxSectorCount), kMaxNameLength, kMaxNameLength);

struct SnapshotEncoding {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string problem;  // why not, when !ok
};

struct SnapshotDecoding {
    bool ok = false;
    LevelSnapshot snapshot;
    std::string problem;  // what is wrong with the bytes, when !ok
};

// Refuses only a snapshot that no file can hold: a negative count, sector
// arrays that do not hold count + 1 entries, or a name longer than kMaxNameLength.
SnapshotEncoding EncodeSnapshot(const LevelSnapshot& snapshot);

// All or nothing: either the whole snapshot the bytes announce, or a problem.
// Nothing is allocated before the bytes that it would hold have been found.
SnapshotDecoding DecodeSnapshot(std::span<const std::uint8_t> bytes);

}  // namespace quellmark
