/*
 * Builds the help text at compile time as one fixed table of string views and hands it out
 * read-only. The ruler rows view CharRun objects and the other rows view string literals, so the
 * table itself holds only pointers and lengths. All of it has static storage, which means that
 * nothing is assembled at start-up and HelpLines() can return a span without copying.
 */
#include "ui/help_lines.h"

#include <array>
#include <cstddef>

namespace quellmark {
namespace {

// A line of one character repeated, kept exact without counting by eye.
template <std::size_t kLength>
struct CharRun {
    // Fills the whole array and adds no terminator: CharRun<49> holds exactly 49 bytes. Read it
    // through View(), which carries the length, not as a C string.
    explicit constexpr CharRun(char character) {
        for (char& c : text) c = character;
    }
    // The view points into this object, which therefore has to outlive it. The namespace-scope
    // constants below do, and their static storage is also what lets the constexpr table hold such
    // views.
    constexpr std::string_view View() const { return {text, kLength}; }
    char text[kLength]{};
};

// Its size() is 1, so a test with empty() does not pick out the blank rows.
constexpr std::string_view kBlank = " ";
// Used for two rows, before and after the opening warning; both view the same 102 bytes.
constexpr CharRun<102> kAsterisks102('*');
// The hyphen counts are fixed numbers, not derived from the headings: the headings on making
// snapshots and on 'No Fade or Delete' both have 30 characters, but 71 and 57 hyphens. Rewording a
// heading leaves its ruler unchanged.
constexpr CharRun<96> kHyphens96('-');
constexpr CharRun<49> kHyphens49('-');
constexpr CharRun<71> kHyphens71('-');
constexpr CharRun<50> kHyphens50('-');
constexpr CharRun<57> kHyphens57('-');

// A row added without raising kHelpLineCount does not compile. A row removed without lowering it
// does compile, and leaves a default view of size 0 at the end instead of a single space. A
// sentence too long for one row continues in the next.
constexpr std::array<std::string_view, kHelpLineCount> kHelpLines = {
    kBlank,
    kAsterisks102.View(),
    kBlank,
    kBlank,
    kBlank,
    kBlank,
    "BEFORE DOING ANYTHING:",
    kBlank,
    "Please select in the lower right corner which version of Jedi you are using.  If you do",
    "not pick the correct version, weird things will happen and you will most likely CRASH",
    "your game!!",
    kBlank,
    kBlank,
    kBlank,
    kBlank,
    kAsterisks102.View(),
    kBlank,
    kBlank,
    "TO KICK A CHEATER USING HIGH ASCII IN THEIR NAME",
    kHyphens96.View(),
    kBlank,
    "1.  Get online and connect to your favorite gaming service.",
    "2.  Run this program.",
    "3.  Host a game of Jedi Knight or MOTS.",
    "4.  When a cheater enters game with a screwed up name ALT-TAB to the Quellmark.",
    "5.  Click the button 'Get Player Names'",
    "6.  Find the player you want to kick and click the 'Rename!' button next to the name.",
    "7.  The player will now be renamed to 2,3,4... depending on which slot they are in.",
    "8.  ALT-TAB back to Jedi Knight or MOTS.",
    "9.  Kick the player out using the new name you just gave them!",
    "10.  Repeat 4 through 9 when a new cheater enters.",
    kBlank,
    kBlank,
    "HOW TO USE 'Restore Level'",
    kHyphens49.View(),
    kBlank,
    "1.   Host or join a game.",
    "2.   If the level has been or gets DISCOed, FLOODed, or Gravity hacked ALT-TAB",
    "      to the Quellmark.",
    "3.   Press the 'Load Snapshot' button.",
    "4.   Select the snapshot file (.SNP) that corresponds to the level you are playing in",
    "      the Load Window and either doubleclick the filename or click on it once to",
    "      highlight the file and then click the OK button.",
    "5.   Click the 'Restore Level' button on the main window.",
    "6.   The level's sector information will be written to the game after the 'Restore Level'",
    "      button is pressed and a message window will inform you that the level is restored.",
    "7.   ALT-TAB back to Jedi Knight or MOTS.",
    "8.  Everything will be back to normal and you can inform the host or kick if you are host.",
    "9.  Repeat 5-8 when a new cheater enters and messes up the sectors.",
    kBlank,
    "NOTE 1:  The 'Restore Level' button can be pressed as often as necessary to clear up",
    "                 the level.  You only have to load the snapshot once per level.",
    "NOTE 2:  Only YOU will experience the clean-up.  All other players will still have",
    "                 hacked sectors.",
    "NOTE 3:  If you are host, all new people joining will experience the clean up.",
    kBlank,
    kBlank,
    "HOW TO MAKE YOUR OWN SNAPSHOTS",
    kHyphens71.View(),
    kBlank,
    "1.  Host a game on or offline and choose a level that I have not included a snapshot",
    "     file for.",
    "2.  Right after the level is loaded, ALT-TAB to the Quellmark.",
    "3.  Press the 'Take a Snapshot' button on the main window.",
    "4.  Press the 'Save Snapshot' button on the main window.",
    "5.  Save the snapshot with its name being in <level name>.snp format.",
    "6.  The program will inform you that it is saved.",
    "7.  ALT-TAB back to Jedi Knight or MOTS.",
    "8.  Either quit or load another level you want to make a snapshot for.",
    kBlank,
    kBlank,
    "HOW TO USE 'Restore Player'",
    kHyphens50.View(),
    kBlank,
    "1.  Host or join a game of Jedi Knight.",
    "2.  When you suspect a cheater has hacked your character's flags, ALT-TAB to the",
    "     Quellmark.",
    "3.  Press the 'Restore Player' button.",
    "4.  ALT-TAB back to Jedi Knight.",
    "5.  Kick out the cheater or inform the host of the cheater.",
    "6.  Repeat 2-5 when a new cheater enters.",
    kBlank,
    kBlank,
    "HOW TO USE 'No Fade or Delete'",
    kHyphens57.View(),
    kBlank,
    "1.  When you start Jedi Knight or MOTS and are on the screen where you select your",
    "     player, ALT-TAB to the Quellmark.",
    "2.  Press the 'No Fade or Delete' button on the main window.",
    "3.  ALT-TAB back to Jedi Knight or MOTS and continue your game.",
    "4.  The protection lasts until you exit Jedi Knight or MOTS, so if you are on the",
    "     Zone, you will have to do this everytime you host or join a game.",
    kBlank,
    "NOTE 1:  Fading is when your screen slowly turns black, you die, and respawn.",
    "                Pretty Nasty!!",
    "NOTE 2:  Delete is when you are completely immobilized and you have no Heads Up",
    "                Display (HUD.)",
    kBlank,
    kBlank,
};

}  // namespace

// The span covers all 99 rows and stays valid until the program ends, so a caller may keep it or
// single rows of it.
std::span<const std::string_view> HelpLines() { return kHelpLines; }

}  // namespace quellmark
