/*
 * Moves bytes, longs, singles, texts and blocks between the program and the game's memory. The
 * public methods convert values to or from little-endian bytes and leave the rest to Transfer,
 * which searches, asks MayOpen for leave, opens, moves, closes and counts. The held game and its
 * lost mark carry over between transfers of one scope, so an earlier transfer can decide that a
 * later one is refused. Callers learn of failures from the counts, not from the values returned.
 */
#include "game/game_access.h"

#include <algorithm>
#include <cstring>

namespace quellmark {
namespace {

// One byte more than the 2 * 30 = 60 that become text: a 61st byte is read when asked for, but
// never reaches the result.
constexpr std::size_t kTextBufferSize = 61;
constexpr std::size_t kTextUnits = 30;

// The bytes 78 56 34 12 give 0x12345678. Each is widened to unsigned before its shift, since a
// high byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t DecodeLittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void EncodeLittleEndian32(std::uint32_t value, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, not 1.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

// The first option wins if both are set.
void GameAccess::SelectGameVersion(bool jk100Selected, bool jk101Selected) {
    if (jk100Selected) {
        activeProfile_ = kJkV100Profile;
    } else if (jk101Selected) {
        activeProfile_ = kJkV101Profile;
    } else {
        activeProfile_ = kMotsProfile;
    }
}

bool GameAccess::MayOpen(WindowId window, std::uint32_t processId) {
    if (openScopes_ == 0) return true;
    if (!held_.taken) {
        held_ = {true, {window, processId}, false};
        // The first transfer settles the game even when it found none. A game that appears later
        // in the same scope then differs from the held {0, 0} and is refused, so an operation
        // cannot begin halfway through.
        return true;
    }
    // Without a process nothing is opened: the game has gone, which the
    // outcome says without this.
    if (processId == 0 || GameInstance{window, processId} == held_.game) return true;
    // The mark lasts until the outermost scope ends; Transfer tests it before it searches.
    held_.lost = true;
    return false;
}

TransferOutcome GameAccess::Transfer(Direction direction, std::uint32_t address,
                                     unsigned char* buffer, std::size_t size) {
    // Stopping at the first failed step gives the same outcome as running the
    // remaining steps with a 0 window, id or handle, and spares the platform
    // calls that could not succeed.
    TransferOutcome outcome = TransferOutcome::GameNotFound;
    if (held_.lost) {
        // The operation lost its game at an earlier transfer; none of its
        // transfers goes anywhere after that.
        outcome = TransferOutcome::OtherGame;
    } else {
        const WindowId window = platform_.FindGameWindow(activeProfile_.windowTitle);
        const std::uint32_t processId = window != 0 ? platform_.ProcessIdOfWindow(window) : 0;
        // Asked before the process is opened, so a game other than the held one is not even
        // opened.
        if (!MayOpen(window, processId)) {
            outcome = TransferOutcome::OtherGame;
        } else if (const ProcessHandle process =
                       processId != 0 ? platform_.OpenGameProcess(processId) : 0;
                   process != 0) {
            const bool moved = direction == Direction::Read
                                   ? platform_.ReadMemory(process, address, buffer, size)
                                   : platform_.WriteMemory(process, address, buffer, size);
            // Closed whether or not the move succeeded, so each handle opened here is given back
            // once.
            platform_.CloseProcess(process);
            outcome = moved ? TransferOutcome::Reached : TransferOutcome::Failed;
        } else if (processId != 0) {
            // An elevated game or another user's: the user must hear why, not
            // that the game is missing.
            outcome = TransferOutcome::ProcessNotOpened;
            // Fetched before any other platform call follows the refusal. A later success does not
            // clear it.
            openFailure_ = platform_.OpenFailureReason();
        }
    }
    // Also wipes what a read may have moved before it failed, so no caller sees half a value. A
    // write's buffer is left alone.
    if (direction == Direction::Read && outcome != TransferOutcome::Reached) {
        std::fill(buffer, buffer + size, 0);
    }
    // Each call adds one to one total, whatever its size: a block of 1000 bytes counts once, a
    // text of 10 bytes ten times.
    switch (outcome) {
        case TransferOutcome::Reached: ++counts_.reached; break;
        case TransferOutcome::GameNotFound: ++counts_.gameNotFound; break;
        case TransferOutcome::ProcessNotOpened: ++counts_.processNotOpened; break;
        case TransferOutcome::Failed: ++counts_.failed; break;
        case TransferOutcome::OtherGame: ++counts_.otherGame; break;
    }
    return outcome;
}

std::uint8_t GameAccess::ReadGameByte(std::uint32_t address) {
    unsigned char buffer[1] = {};
    Transfer(Direction::Read, address, buffer, sizeof buffer);
    return buffer[0];
}

std::int32_t GameAccess::ReadGameLong(std::uint32_t address) {
    unsigned char buffer[4] = {};
    Transfer(Direction::Read, address, buffer, sizeof buffer);
    // The bytes FF FF FF FF come out as -1.
    return static_cast<std::int32_t>(DecodeLittleEndian32(buffer));
}

float GameAccess::ReadGameSingle(std::uint32_t address) {
    unsigned char buffer[4] = {};
    Transfer(Direction::Read, address, buffer, sizeof buffer);
    return FloatFromBits(DecodeLittleEndian32(buffer));
}

void GameAccess::WriteGameByte(std::uint32_t address, std::uint8_t value) {
    unsigned char buffer[1] = {value};
    Transfer(Direction::Write, address, buffer, sizeof buffer);
}

void GameAccess::WriteGameLong(std::uint32_t address, std::int32_t value) {
    unsigned char buffer[4];
    EncodeLittleEndian32(static_cast<std::uint32_t>(value), buffer);
    Transfer(Direction::Write, address, buffer, sizeof buffer);
}

void GameAccess::WriteGameSingle(std::uint32_t address, float value) {
    unsigned char buffer[4];
    EncodeLittleEndian32(FloatBits(value), buffer);
    Transfer(Direction::Write, address, buffer, sizeof buffer);
}

// Each byte is a transfer of its own, so one that fails leaves a zero in its place and the rest
// are still tried. With a count of 4, the bytes 4B 00 79 00 give "Ky" followed by 28 NULs.
std::u16string GameAccess::ReadGameText(std::uint32_t address, std::int16_t byteCount) {
    unsigned char buffer[kTextBufferSize] = {};
    // A count of -1 becomes 0 and makes no transfer; 100 becomes 61.
    const int count = std::clamp<int>(byteCount, 0, static_cast<int>(kTextBufferSize));
    for (int i = 0; i < count; ++i) {
        buffer[i] = ReadGameByte(address + static_cast<std::uint32_t>(i));
    }
    std::u16string text(kTextUnits, u'\0');
    for (std::size_t unit = 0; unit < kTextUnits; ++unit) {
        // The low byte comes first: 41 01 gives 0x0141. The highest index used is 2 * 29 + 1 = 59,
        // inside the buffer.
        text[unit] = static_cast<char16_t>(buffer[2 * unit] | buffer[2 * unit + 1] << 8);
    }
    return text;
}

std::string GameAccess::ReadGameAnsiText(std::uint32_t address, std::int16_t count) {
    std::string text;
    // An int counter: a 16-bit one would overflow when count is 32767.
    const int last = count;
    // `count` is the last offset, not the length: 3 reads four bytes, 0 reads one, -1 none. A
    // failed byte is added as NUL, so the length does not show that the game went away midway.
    for (int i = 0; i <= last; ++i) {
        text.push_back(static_cast<char>(ReadGameByte(address + static_cast<std::uint32_t>(i))));
    }
    return text;
}

void GameAccess::ReadGameBlock(std::uint32_t address, std::span<std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // Compares the last byte's offset with the room left above `address`: from 0xFFFFFFF0, 16
    // bytes fit (15 against 15) and 17 do not. The empty block must be gone by here, as 0 - 1
    // would wrap to a huge size.
    if (bytes.size() - 1 > std::uint64_t{0xFFFFFFFF} - address) {
        std::fill(bytes.begin(), bytes.end(), 0);
        // Counted by hand, because Transfer is not reached and the caller would otherwise take the
        // zeros for a successful read.
        ++counts_.failed;
        return;
    }
    Transfer(Direction::Read, address, bytes.data(), bytes.size());
}

}  // namespace quellmark
