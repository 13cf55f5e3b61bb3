/*
 * Converts a level snapshot to the bytes of a snapshot file and back. Encoding first checks that
 * the format can carry the snapshot, then passes the fields through a ByteWriter; decoding takes
 * them in the same order through a ByteReader. The format has no tags, so a change of order, width
 * or count on one side needs the same change on the other. A failure comes back as a phrase in
 * `problem` without a closing period, which the caller builds into its message.
 */
#include "ops/snapshot_codec.h"

#include <utility>

#include "ops/messages.h"

namespace quellmark {
namespace {

constexpr const char* kNameOrdinals[2] = {"first", "second"};

class ByteWriter {
public:
    explicit ByteWriter(std::size_t size) { bytes_.reserve(size); }

    // Low byte first, whatever the machine's own order: 300 is 0x012C and goes out as 2C 01. The
    // unsigned copy keeps the bit pattern of a negative value, so -1 becomes FF FF.
    void Int16(std::int16_t value) {
        const auto bits = static_cast<std::uint16_t>(value);
        bytes_.push_back(static_cast<std::uint8_t>(bits));
        bytes_.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    void Int32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }

    // Moves the buffer out, so this is the writer's last call.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads forward; every read first checks that its bytes are there.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Left() const { return bytes_.size() - position_; }

    // On false neither `value` nor the position has changed.
    bool Int16(std::int16_t& value) {
        if (Left() < 2) return false;
        // The bytes are joined as an int and then narrowed, so FF FF is 65535 and comes out as -1.
        // A stored length above 32767 therefore shows up as negative.
        value = static_cast<std::int16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
        position_ += 2;
        return true;
    }
    // The caller has checked that the bytes are there.
    std::int32_t Int32() {
        const std::uint8_t* at = bytes_.data() + position_;
        // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
        // 0x80 or more would be shifted into the sign bit.
        const std::uint32_t bits =
            static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
            static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
        position_ += 4;
        return static_cast<std::int32_t>(bits);
    }
    // Does not check the end: DecodeSnapshot compares Left() with the size of all sector values
    // before the first call.
    std::uint8_t Byte() { return bytes_[position_++]; }
    // Relies on the caller's check of `length` against Left(). The bytes are copied as they are,
    // zero bytes included.
    std::string Text(std::size_t length) {
        std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), length);
        position_ += length;
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

std::string ByteCount(std::size_t count) { return Counted(static_cast<std::int64_t>(count), "byte"); }

SnapshotDecoding Refuse(std::string problem) {
    SnapshotDecoding decoding;
    decoding.problem = std::move(problem);
    return decoding;
}

}  // namespace

SnapshotEncoding EncodeSnapshot(const LevelSnapshot& snapshot) {
    SnapshotEncoding encoding;
    const std::int32_t count = snapshot.SectorCount[0];
    if (count < 0) {
        encoding.problem =
            "the snapshot's sector count is negative (" + std::to_string(count) + ")";
        return encoding;
    }
    // There is one entry more than the count, so a count of 0 still has one. The negative test
    // must come first: a count of -1 would give 0 entries here and match empty arrays.
    const auto entries = static_cast<std::size_t>(count) + 1;
    if (snapshot.SectorBytes.size() != entries || snapshot.SectorTriples.size() != entries ||
        snapshot.SectorPairs.size() != entries) {
        encoding.problem = "the snapshot's sector values do not match its sector count (" +
                           std::to_string(count) + ")";
        return encoding;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        // The length is stored as an int16: 32768 would be written as -32768, which DecodeSnapshot
        // refuses.
        if (snapshot.LevelName[i].size() > kMaxNameLength) {
            encoding.problem = std::string("the snapshot's ") + kNameOrdinals[i] +
                               " level name is longer than 32767 characters";
            return encoding;
        }
    }

    ByteWriter writer(SnapshotFileSize(static_cast<std::size_t>(count),
                                       snapshot.LevelName[0].size(), snapshot.LevelName[1].size()));
    // Both counts are stored, but only entry 0 sets how many sector entries follow.
    for (const std::int16_t sectorCount : snapshot.SectorCount) writer.Int16(sectorCount);
    for (const std::string& name : snapshot.LevelName) {
        writer.Int16(static_cast<std::int16_t>(name.size()));
        for (const char c : name) writer.Byte(static_cast<std::uint8_t>(c));
    }
    for (const std::uint8_t value : snapshot.SectorBytes) writer.Byte(value);
    // The value index runs outside and the entry index inside. With a count of 1, value 0 of
    // entries 0 and 1 comes first, then value 1 of both, and so on.
    for (std::size_t value = 0; value < 4; ++value) {
        for (const auto& triple : snapshot.SectorTriples) writer.Int32(triple[value]);
    }
    for (std::size_t value = 0; value < 3; ++value) {
        for (const auto& pair : snapshot.SectorPairs) writer.Int32(pair[value]);
    }
    encoding.bytes = writer.Take();
    encoding.ok = true;
    return encoding;
}

SnapshotDecoding DecodeSnapshot(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    LevelSnapshot snapshot;
    for (std::int16_t& count : snapshot.SectorCount) {
        // In a file of 3 bytes the first count is read and the second fails; the message gives the
        // whole size, 3, not the 1 byte left.
        if (!reader.Int16(count)) {
            return Refuse("the file ends inside its sector counts (it holds only " +
                          ByteCount(bytes.size()) + ")");
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string ordinal = kNameOrdinals[i];
        std::int16_t length = 0;
        if (!reader.Int16(length)) {
            return Refuse("the file ends before the length of its " + ordinal + " level name");
        }
        // Must precede the cast to size_t below, which would turn a negative length into a huge
        // one.
        if (length < 0) {
            return Refuse("the length of the " + ordinal + " level name is negative (" +
                          std::to_string(length) + ")");
        }
        if (static_cast<std::size_t>(length) > reader.Left()) {
            return Refuse("the " + ordinal + " level name is " +
                          ByteCount(static_cast<std::size_t>(length)) +
                          " long, but the file has only " + ByteCount(reader.Left()) + " left");
        }
        snapshot.LevelName[i] = reader.Text(static_cast<std::size_t>(length));
    }

    const std::int32_t count = snapshot.SectorCount[0];
    if (count < 0) {
        return Refuse("the sector count is negative (" + std::to_string(count) + ")");
    }
    const auto entries = static_cast<std::size_t>(count) + 1;
    // A count of 2 means 3 entries of 29 bytes, 87 in all; the largest count, 32767, needs
    // 950,272.
    const std::size_t needed = kFileBytesPerSectorEntry * entries;
    // This one test covers every Byte and Int32 call below, which together take exactly `needed`
    // bytes.
    if (reader.Left() < needed) {
        return Refuse("the file ends inside its sector values: a sector count of " +
                      std::to_string(count) + " needs " + ByteCount(needed) +
                      " after the names, but the file has only " + ByteCount(reader.Left()) +
                      " left");
    }

    snapshot.SectorBytes.resize(entries);
    snapshot.SectorTriples.resize(entries);
    snapshot.SectorPairs.resize(entries);
    for (std::uint8_t& value : snapshot.SectorBytes) value = reader.Byte();
    for (std::size_t value = 0; value < 4; ++value) {
        for (auto& triple : snapshot.SectorTriples) triple[value] = reader.Int32();
    }
    for (std::size_t value = 0; value < 3; ++value) {
        for (auto& pair : snapshot.SectorPairs) pair[value] = reader.Int32();
    }

    SnapshotDecoding decoding;
    decoding.ok = true;
    decoding.snapshot = std::move(snapshot);
    return decoding;
}

}  // namespace quellmark
