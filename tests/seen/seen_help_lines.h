// The 99 lines of the Help window's list as a user reads them, written out
// once for the tests of both builds (the program's own list is never what
// the windows are compared with, or it would vouch for itself). Blank lines
// are one space; rules are one character repeated; the numbered steps keep
// their runs of spaces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quellmark::seen {

// Builds the expected text of the Help list as a vector of strings, one element per row from top
// to bottom. Indented makes the continuation rows, where a sentence runs on under a numbered step
// or a note: it puts a run of spaces before the text, so Indented(5, "file for.") gives 14
// characters, 5 spaces and 9 of text. A width of 0 returns the text as it is. HelpLines calls it
// while filling its list. Neither function keeps state, so they can be called in any order and as
// often as a test likes.
inline std::string Indented(std::size_t spaces, std::string_view text) {
    return std::string(spaces, ' ') + std::string(text);
}

// Each call builds a new vector and hands it over by value, so a caller may change or keep its
// copy without affecting another test. Row numbers in the comments below count from 1 while the
// vector counts from 0: row 7, "BEFORE DOING ANYTHING:", is element 6. Nothing here checks those
// numbers, so adding or removing a row means renumbering the ones after it by hand.
inline std::vector<std::string> HelpLines() {
    // A string of length 1, which does not compare equal to an empty one, so a row expected as
    // kBlank differs from a row with no text at all. Every use below copies it into its own
    // element.
    const std::string kBlank = " ";
    // Commas decide the row count. Rows 46 and 48 are each two adjacent literals that the compiler
    // joins into one string; a comma between the halves of row 48 would make 100 rows and move the
    // later ones down, and a comma lost between two plain literals would silently merge their
    // rows. The rules need parentheses: std::string(102, '*') is 102 stars, but with braces it
    // would be a two-character string. Indents differ by section (6, 17, 5 and 16 spaces), as do
    // the gaps after step numbers, so they must not be evened out.
    return {
        kBlank,  // 1
        std::string(102, '*'),  // 2
        kBlank,  // 3
        kBlank,  // 4
        kBlank,  // 5
        kBlank,  // 6
        "BEFORE DOING ANYTHING:",  // 7
        kBlank,  // 8
        // 9
        "Please select in the lower right corner which version of Jedi you are using.  If you do",
        // 10
        "not pick the correct version, weird things will happen and you will most likely CRASH",
        "your game!!",  // 11
        kBlank,  // 12
        kBlank,  // 13
        kBlank,  // 14
        kBlank,  // 15
        std::string(102, '*'),  // 16
        kBlank,  // 17
        kBlank,  // 18
        "TO KICK A CHEATER USING HIGH ASCII IN THEIR NAME",  // 19
        std::string(96, '-'),  // 20
        kBlank,  // 21
        "1.  Get online and connect to your favorite gaming service.",  // 22
        "2.  Run this program.",  // 23
        "3.  Host a game of Jedi Knight or MOTS.",  // 24
        "4.  When a cheater enters game with a screwed up name ALT-TAB to the Quellmark.",  // 25
        "5.  Click the button 'Get Player Names'",  // 26
        // 27
        "6.  Find the player you want to kick and click the 'Rename!' button next to the name.",
        // 28
        "7.  The player will now be renamed to 2,3,4... depending on which slot they are in.",
        "8.  ALT-TAB back to Jedi Knight or MOTS.",  // 29
        "9.  Kick the player out using the new name you just gave them!",  // 30
        "10.  Repeat 4 through 9 when a new cheater enters.",  // 31
        kBlank,  // 32
        kBlank,  // 33
        "HOW TO USE 'Restore Level'",  // 34
        std::string(49, '-'),  // 35
        kBlank,  // 36
        "1.   Host or join a game.",  // 37
        "2.   If the level has been or gets DISCOed, FLOODed, or Gravity hacked ALT-TAB",  // 38
        Indented(6, "to the Quellmark."),  // 39
        "3.   Press the 'Load Snapshot' button.",  // 40
        // 41
        "4.   Select the snapshot file (.SNP) that corresponds to the level you are playing in",
        // 42
        Indented(6, "the Load Window and either doubleclick the filename or click on it once to"),
        Indented(6, "highlight the file and then click the OK button."),  // 43
        "5.   Click the 'Restore Level' button on the main window.",  // 44
        // 45
        "6.   The level's sector information will be written to the game after the 'Restore Level'",
        // 46
        Indented(6,
                 "button is pressed and a message window will inform you that "
                 "the level is restored."),
        "7.   ALT-TAB back to Jedi Knight or MOTS.",  // 47
        // 48
        "8.  Everything will be back to normal and you can inform the host or "
        "kick if you are host.",
        "9.  Repeat 5-8 when a new cheater enters and messes up the sectors.",  // 49
        kBlank,  // 50
        // 51
        "NOTE 1:  The 'Restore Level' button can be pressed as often as necessary to clear up",
        Indented(17, "the level.  You only have to load the snapshot once per level."),  // 52
        "NOTE 2:  Only YOU will experience the clean-up.  All other players will still have",  // 53
        Indented(17, "hacked sectors."),  // 54
        "NOTE 3:  If you are host, all new people joining will experience the clean up.",  // 55
        kBlank,  // 56
        kBlank,  // 57
        "HOW TO MAKE YOUR OWN SNAPSHOTS",  // 58
        std::string(71, '-'),  // 59
        kBlank,  // 60
        // 61
        "1.  Host a game on or offline and choose a level that I have not included a snapshot",
        Indented(5, "file for."),  // 62
        "2.  Right after the level is loaded, ALT-TAB to the Quellmark.",  // 63
        "3.  Press the 'Take a Snapshot' button on the main window.",  // 64
        "4.  Press the 'Save Snapshot' button on the main window.",  // 65
        "5.  Save the snapshot with its name being in <level name>.snp format.",  // 66
        "6.  The program will inform you that it is saved.",  // 67
        "7.  ALT-TAB back to Jedi Knight or MOTS.",  // 68
        "8.  Either quit or load another level you want to make a snapshot for.",  // 69
        kBlank,  // 70
        kBlank,  // 71
        "HOW TO USE 'Restore Player'",  // 72
        std::string(50, '-'),  // 73
        kBlank,  // 74
        "1.  Host or join a game of Jedi Knight.",  // 75
        "2.  When you suspect a cheater has hacked your character's flags, ALT-TAB to the",  // 76
        Indented(5, "Quellmark."),  // 77
        "3.  Press the 'Restore Player' button.",  // 78
        "4.  ALT-TAB back to Jedi Knight.",  // 79
        "5.  Kick out the cheater or inform the host of the cheater.",  // 80
        "6.  Repeat 2-5 when a new cheater enters.",  // 81
        kBlank,  // 82
        kBlank,  // 83
        "HOW TO USE 'No Fade or Delete'",  // 84
        std::string(57, '-'),  // 85
        kBlank,  // 86
        "1.  When you start Jedi Knight or MOTS and are on the screen where you select your",  // 87
        Indented(5, "player, ALT-TAB to the Quellmark."),  // 88
        "2.  Press the 'No Fade or Delete' button on the main window.",  // 89
        "3.  ALT-TAB back to Jedi Knight or MOTS and continue your game.",  // 90
        "4.  The protection lasts until you exit Jedi Knight or MOTS, so if you are on the",  // 91
        Indented(5, "Zone, you will have to do this everytime you host or join a game."),  // 92
        kBlank,  // 93
        "NOTE 1:  Fading is when your screen slowly turns black, you die, and respawn.",  // 94
        Indented(16, "Pretty Nasty!!"),  // 95
        "NOTE 2:  Delete is when you are completely immobilized and you have no Heads Up",  // 96
        Indented(16, "Display (HUD.)"),  // 97
        kBlank,  // 98
        kBlank,  // 99
    };
}

}  // namespace quellmark::seen
