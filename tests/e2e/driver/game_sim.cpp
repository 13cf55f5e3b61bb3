/*
 * Starts the simulator with arguments built from the settings, waits for its window, and then
 * reads its data through the process's memory. Addresses are found by following pointers stored at
 * fixed places for the chosen version, anew on each call, so a result kept across a level change
 * may be stale.
 */
#include "game_sim.h"

#include "gamesim_controls.h"

namespace quellmark::driver {
namespace {

int CheatButtonId(Cheat cheat) {
    switch (cheat) {
        case Cheat::Flood: return gamesim::kFloodButtonId;
        case Cheat::Disco: return gamesim::kDiscoButtonId;
        case Cheat::Gravity: return gamesim::kGravityButtonId;
        case Cheat::HighAsciiName: return gamesim::kHighAsciiButtonId;
        // Handled by the return after the switch, which also gives the function a result on every
        // path.
        case Cheat::ChangeLevel: break;
    }
    return gamesim::kChangeLevelButtonId;
}

}  // namespace

// `memory_` takes the id from the member `program_`, which is declared before it, because the
// parameter has already been moved from.
GameSim::GameSim(GameSimSettings settings, Program program, Window window)
    : settings_(std::move(settings)),
      program_(std::move(program)),
      window_(window),
      memory_(program_.Id()) {}

std::vector<std::string> GameSim::Arguments(const GameSimSettings& settings) {
    const std::string version(gamesim::SimulatedVersionOf(settings.version).argument);
    std::vector<std::string> arguments = {"--version", version,
                                          "--level", settings.level,
                                          "--sectors", std::to_string(settings.sectors),
                                          "--seed", std::to_string(settings.seed)};
    // Slot 2 with the name Ann becomes two arguments, --player and 2=Ann.
    for (const auto& [slot, name] : settings.players) {
        arguments.push_back("--player");
        arguments.push_back(std::to_string(slot) + "=" + name);
    }
    return arguments;
}

GameSim GameSim::Start(const GameSimSettings& settings) {
    Program program =
        Program::Start(ProgramPath("gamesim"), Arguments(settings), settings.workingDirectory);
    const std::string caption(gamesim::SimulatedVersionOf(settings.version).windowTitle);
    // If this throws, the destructor of `program` ends the process just started.
    const Window window = WaitForWindow(program.Id(), gamesim::kWindowClass, caption);
    return GameSim(settings, std::move(program), window);
}

std::uint32_t GameSim::LevelRecordAddress() const {
    return memory_.ReadWord(Version().levelPointerAddress);
}

std::int32_t GameSim::SectorCount() const {
    return memory_.ReadLong(LevelRecordAddress() + gamesim::kLevelSectorCountOffset);
}

std::uint32_t GameSim::SectorAddress(std::int32_t index) const {
    // `index` counts from 0: index 0 is the start of the sector array, index 3 lies three record
    // sizes further.
    return memory_.ReadWord(LevelRecordAddress() + gamesim::kLevelSectorsOffset) +
           static_cast<std::uint32_t>(index) * gamesim::kSectorRecordSize;
}

std::uint32_t GameSim::PlayerRecordAddress() const {
    return memory_.ReadWord(Version().playerPointerAddress);
}

std::uint32_t GameSim::NameSlotAddress(int slot) const {
    return gamesim::NameSlotAddress(Version().nameTableAddress, slot);
}

void GameSim::Play(Cheat cheat) const {
    // Sent, not posted: it returns after the simulator has handled it.
    const int id = CheatButtonId(cheat);
    DWORD_PTR result = 0;
    // A clicked button sends its parent this same message, with its id, BN_CLICKED and its handle.
    // The call fails after 5 seconds, or sooner if the window hangs.
    if (!SendMessageTimeoutW(window_.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(window_.ControlById(id).Handle()),
                             SMTO_ABORTIFHUNG, 5000, &result)) {
        throw DriverError("the simulator did not answer a cheat button");
    }
}

void GameSim::Quit() {
    window_.Close();
    program_.WaitForExit();
}

void GameSim::Kill() { program_.End(); }

}  // namespace quellmark::driver
