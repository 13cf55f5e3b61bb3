/*
 * Runs the simulator for the tests and reaches into it from outside: its memory through /proc, its
 * window through the X display. SetPath must come before Start, which launches the program and
 * returns only once the window exists and the level pointer is set. From then on the record
 * accessors start at fixed addresses of the simulated version and follow the pointers found there,
 * reading them anew at each call, so the results follow the game when it changes level. Failed
 * steps are reported by std::runtime_error, which Start and Quit also catch where a failure only
 * means "not yet" or "not by itself".
 */
#include "game_sim_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "game_layout.h"
#include "gamesim_controls.h"
#include "platform/linux/unique_fd.h"
#include "x_input.h"

namespace quellmark::linuxtest {
namespace {

// One string shared by SetPath and Start, built at first use. It stays empty until SetPath runs,
// and Start refuses an empty path.
std::string& SimPath() {
    static std::string path;
    return path;
}

// Every read or write opens the file afresh and closes it when its UniqueFd goes out of scope. The
// mode is read and write even for a plain read, so both need the same rights.
UniqueFd OpenMemory(std::uint32_t processId) {
    const std::string path = "/proc/" + std::to_string(processId) + "/mem";
    UniqueFd memory(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!memory) throw std::runtime_error("the test cannot open " + path);
    return memory;
}

}  // namespace

std::vector<std::uint8_t> ProcessBytes::Read(std::uint32_t address, std::size_t size) const {
    const UniqueFd memory = OpenMemory(processId_);
    std::vector<std::uint8_t> bytes(size);
    // The address is the file offset. A short count, as when the range runs into an unmapped page,
    // is a failure too, so a caller never gets a buffer that is only partly filled.
    if (pread(memory.Get(), bytes.data(), size, address) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("the test cannot read the game at " + std::to_string(address));
    }
    return bytes;
}

std::uint32_t ProcessBytes::ReadWord(std::uint32_t address) const {
    const std::vector<std::uint8_t> b = Read(address, 4);
    // Little-endian: the bytes 00 10 40 00 give 0x00401000. The top byte is made unsigned before
    // its shift, because 0x80 or more shifted by 24 does not fit a signed int.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void ProcessBytes::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const {
    const UniqueFd memory = OpenMemory(processId_);
    // A short write throws as well, but the bytes written before it stopped stay in the game.
    if (pwrite(memory.Get(), bytes.data(), bytes.size(), address) !=
        static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("the test cannot write the game");
    }
}

std::string ProcessBytes::Protection(std::uint32_t address) const {
    std::ifstream maps("/proc/" + std::to_string(processId_) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const std::size_t dash = range.find('-');
        const unsigned long long low = std::stoull(range.substr(0, dash), nullptr, 16);
        const unsigned long long high = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The end of a range is exclusive: 00400000-00401000 holds 0x00400FFF but not 0x00401000.
        // The bounds are parsed as 64-bit numbers because a mapping may lie above what an address
        // here can express.
        if (address >= low && address < high) return permissions;
    }
    return {};
}

void GameSimProcess::SetPath(std::string path) { SimPath() = std::move(path); }

// The process parameter has been moved from by the time memory_ is built, so the id comes from
// process_, which is declared before memory_ and therefore ready.
GameSimProcess::GameSimProcess(GameSimSettings settings, ChildProcess process, xcb_window_t window)
    : settings_(std::move(settings)),
      process_(std::move(process)),
      window_(window),
      memory_(process_.Id()) {}

GameSimProcess GameSimProcess::Start(const TestDisplay& display, const GameSimSettings& settings) {
    if (SimPath().empty()) throw std::runtime_error("no --gamesim PATH given");
    const gamesim::SimulatedVersion& version = gamesim::SimulatedVersionOf(settings.version);
    std::vector<std::string> arguments = {"wine",      SimPath(),
                                          "--version", std::string(version.argument),
                                          "--level",   settings.level,
                                          "--sectors", std::to_string(settings.sectors),
                                          "--seed",    std::to_string(settings.seed)};
    for (const std::string& player : settings.players) {
        arguments.push_back("--player");
        arguments.push_back(player);
    }
    ChildProcess process = ChildProcess::Start(arguments);
    // `wine` becomes the Windows process itself, so the id is the game's.
    const std::uint32_t id = process.Id();
    const ProcessBytes memory(id);
    const std::string caption(version.windowTitle);
    xcb_window_t window = 0;
    const bool up = WaitUntil(
        [&] {
            // Thrown outside the try below, so that an early end is not mistaken for memory that
            // is not ready yet.
            if (!process.Running()) throw std::runtime_error("gamesim.exe ended at its start");
            // Its own window: another simulator may run beside it.
            window = display.WindowOfProcess(id, caption);
            if (window == 0) return false;
            try {
                // The window can be there before this address is readable or filled; a failed read
                // and a null pointer both mean another look.
                return memory.ReadWord(version.levelPointerAddress) != 0;
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        Milliseconds(60000));
    if (!up) throw std::runtime_error("gamesim.exe did not show its window in time");
    display.WaitUntilListed(window);
    return GameSimProcess(settings, std::move(process), window);
}

std::uint32_t GameSimProcess::LevelRecordAddress() const {
    return memory_.ReadWord(Version().levelPointerAddress);
}

std::int32_t GameSimProcess::SectorCount() const {
    return static_cast<std::int32_t>(
        memory_.ReadWord(LevelRecordAddress() + gamesim::kLevelSectorCountOffset));
}

std::uint32_t GameSimProcess::PlayerRecordAddress() const {
    return memory_.ReadWord(Version().playerPointerAddress);
}

// Follows two pointers, level record and then sector table, and steps by whole records: index 2
// lies 2 * kSectorRecordSize past the table's start. The index is not checked against
// SectorCount().
std::uint32_t GameSimProcess::SectorAddress(std::int32_t index) const {
    return memory_.ReadWord(LevelRecordAddress() + gamesim::kLevelSectorsOffset) +
           static_cast<std::uint32_t>(index) * gamesim::kSectorRecordSize;
}

std::uint32_t GameSimProcess::NameSlotAddress(int slot) const {
    return gamesim::NameSlotAddress(Version().nameTableAddress, slot);
}

void GameSimProcess::MoveTo(const TestDisplay& display, int x, int y) const {
    const std::uint32_t place[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    auto there = [&] {
        const TestDisplay::Point at = display.Origin(window_);
        return at.x == x && at.y == y;
    };
    // A window just shown may still be put back where Wine placed it, so the
    // move is made again until the window stays.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The values must stand in the order of the mask's bits, x before y.
        xcb_configure_window(display.Connection(), window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        display.Sync();
        if (WaitUntil(there, Milliseconds(2000))) {
            // Arriving is not enough: the window must still be there after this pause, or the next
            // attempt moves it again.
            std::this_thread::sleep_for(Milliseconds(300));
            if (there()) return;
        }
    }
    throw std::runtime_error("the simulator's window did not stay where it was moved");
}

void GameSimProcess::Press(const TestDisplay& display, XInput& input, Cheat cheat) const {
    const int index = static_cast<int>(cheat);
    const TestDisplay::Point origin = display.Origin(window_);
    // Aims at the middle of the button. Disco, index 1, is one pitch to the right of Flood, so the
    // enum's order decides which button is hit.
    const int x = origin.x + gamesim::kCheatButtonLeft + gamesim::kCheatButtonPitch * index +
                  gamesim::kCheatButtonWidth / 2;
    const int y = origin.y + gamesim::kCheatButtonTop + gamesim::kCheatButtonHeight / 2;
    const xcb_window_t top = display.TopLevelAt(x, y);
    // Top-level windows are compared, not window_ itself, since a window manager may have put the
    // window inside a frame of its own.
    if (top != display.TopLevelOf(window_)) {
        throw std::runtime_error("another window (\"" + display.Caption(top) +
                                 "\") covers the simulator's cheat button");
    }
    input.Click(x, y);
}

void GameSimProcess::Quit(const TestDisplay& display) {
    display.Close(window_);
    try {
        // A wait that throws does not fail Quit; the process is then ended by End, and the check
        // for the window below still follows.
        process_.Wait(Milliseconds(15000));
    } catch (const std::runtime_error&) {
        process_.End();
    }
    if (!WaitUntil([&] { return !display.Exists(window_); }, Milliseconds(10000))) {
        throw std::runtime_error("the game's window outlived its process");
    }
}

}  // namespace quellmark::linuxtest
