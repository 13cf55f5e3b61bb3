// The sector records of the simulator's running level, and the 21 bytes of
// each that "Restore Level" writes back, as the level snapshot describes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game_layout.h"
#include "game_sim_process.h"

namespace quellmark::linuxtest {

using Bytes = std::vector<std::uint8_t>;

// Every sector record of the running level, one after another.
inline Bytes SectorRecords(const GameSimProcess& sim) {
    return sim.Memory().Read(sim.SectorAddress(0), static_cast<std::size_t>(sim.SectorCount()) *
                                                       gamesim::kSectorRecordSize);
}

// The 21 bytes of a sector record that "Restore Level" writes: the words at
// 4, 8, 16, 20 and 24 and the byte at 52.
inline bool Restored(std::size_t offsetInRecord) {
    const std::size_t o = offsetInRecord;
    return (o >= 4 && o < 12) || (o >= 16 && o < 28) || o == 52;
}

inline Bytes RestoredBytes(const Bytes& records) {
    Bytes restored;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (Restored(i % gamesim::kSectorRecordSize)) restored.push_back(records[i]);
    }
    return restored;
}

// What the records hold after a restore of `clean` over `tampered`: the 21
// bytes of each record from the one, the other 131 from the other.
inline Bytes AfterRestore(const Bytes& clean, const Bytes& tampered) {
    Bytes expected = tampered;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (Restored(i % gamesim::kSectorRecordSize)) expected[i] = clean[i];
    }
    return expected;
}

}  // namespace quellmark::linuxtest
