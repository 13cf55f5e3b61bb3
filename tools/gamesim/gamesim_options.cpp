/*
 * Turns the argument list into a GameSimOptions, starting from the defaults and overwriting one
 * field per name and value pair. Parsing stops at the first mistake, and the caller must look at
 * the error text before using the options, since they may be half filled by then. Text is narrowed
 * and numbers are range-checked here, so that the game builder can rely on the limits of the
 * record layout.
 */
#include "gamesim_options.h"

#include <charconv>

namespace quellmark::gamesim {
namespace {

// Narrows a command-line value that must be printable ASCII.
bool ToAscii(const std::u16string& text, std::string& out) {
    out.clear();
    for (const char16_t unit : text) {
        if (unit < 0x20 || unit > 0x7E) return false;
        out.push_back(static_cast<char>(unit));
    }
    return true;
}

// Accepts only a whole decimal number within low and high, both included. "12x" fails because
// from_chars stops before the end, "-1" parses but falls below a low of 0, and a number too large
// for 64 bits comes back as an error. value may have been changed even when the result is false.
bool ToNumber(const std::u16string& text, std::int64_t low, std::int64_t high,
              std::int64_t& value) {
    std::string ascii;
    if (text.empty() || !ToAscii(text, ascii)) return false;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return error == std::errc{} && end == ascii.data() + ascii.size() && value >= low &&
           value <= high;
}

}  // namespace

// The limits and defaults are written out by hand; they have to follow kLevelNameCapacity,
// kMaxSectorCount, kNameCapacityUnits and the initial values in GameSimOptions.
const char kUsage[] =
    "gamesim [--version jk100|jk101|mots] [--level NAME] [--sectors N] [--seed S]\n"
    "        [--player K=NAME]...\n"
    "\n"
    "  --version  the game version to simulate (default jk100)\n"
    "  --level    the running level's name, 1 to 31 printable ASCII characters\n"
    "  --sectors  the level's number of sectors, 0 to 32767 (default 120)\n"
    "  --seed     fills the sector and player records (default 1)\n"
    "  --player   puts NAME (up to 31 characters, may be empty) into slot K, 1 to 8";

ParsedOptions ParseOptions(const std::vector<std::u16string>& arguments) {
    ParsedOptions parsed;
    GameSimOptions& options = parsed.options;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name;
        if (!ToAscii(arguments[i], name)) return fail("unknown argument");
        if (i + 1 == arguments.size()) return fail(name + " needs a value");
        // Taking the value here advances the loop past it, so a value may itself begin with
        // dashes. An option given twice keeps the last value.
        const std::u16string& value = arguments[++i];
        if (name == "--version") {
            std::string ascii;
            const SimulatedVersion* chosen = nullptr;
            if (ToAscii(value, ascii)) {
                for (const SimulatedVersion& version : kSimulatedVersions) {
                    if (version.argument == ascii) chosen = &version;
                }
            }
            if (!chosen) return fail("--version takes jk100, jk101 or mots");
            options.version = chosen->version;
        } else if (name == "--level") {
            // The size must stay below the capacity of 32 so that a NUL still fits after the name.
            if (value.empty() || value.size() >= kLevelNameCapacity ||
                !ToAscii(value, options.levelName)) {
                return fail("--level takes 1 to 31 printable ASCII characters");
            }
        } else if (name == "--sectors") {
            std::int64_t count = 0;
            if (!ToNumber(value, 0, kMaxSectorCount, count)) {
                return fail("--sectors takes a number from 0 to 32767");
            }
            options.sectorCount = static_cast<std::int32_t>(count);
        } else if (name == "--seed") {
            std::int64_t seed = 0;
            if (!ToNumber(value, 0, 0xFFFFFFFF, seed)) {
                return fail("--seed takes a number from 0 to 4294967295");
            }
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (name == "--player") {
            // The first equals sign splits the value, so a name may contain more of them: "3=A=B"
            // puts "A=B" into slot 3.
            const std::size_t equals = value.find(u'=');
            std::int64_t slot = 0;
            if (equals == std::u16string::npos ||
                !ToNumber(value.substr(0, equals), 1, kPlayerSlots, slot) ||
                value.size() - equals - 1 >= kNameCapacityUnits) {
                return fail("--player takes K=NAME, K from 1 to 8, NAME up to 31 characters");
            }
            options.playerNames[static_cast<std::size_t>(slot - 1)] = value.substr(equals + 1);
        } else {
            return fail("unknown argument " + name);
        }
    }
    return parsed;
}

}  // namespace quellmark::gamesim
