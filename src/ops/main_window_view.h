// The narrow view of the main window through which the operations show their
// results: the eight name boxes, the two status labels, the message box,
// closing the snapshot dialog that called a file operation, and the guard's
// news.
#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// Label14 shows the level name stored in the snapshot, Label15 the level
// running in the game.
enum class StatusLabel { Label14, Label15 };

// What the guard of the level says (level_guard.h): turned on or off, values
// put back, or stopped by itself. Its looks go on while the player is in the
// game, so its news is heard and written as a line, never shown in a box.
enum class GuardNews { On, Off, PutBack, Stopped };
inline constexpr std::string_view kGuardTitle = "Guard";

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // `slot` 1..8 names Text1..Text8. Player names are UTF-16 and shown as such.
    virtual void SetNameBox(int slot, std::u16string_view text) = 0;

    // Level names are 8-bit text. A caption keeps its text up to the first NUL.
    virtual void SetStatusLabel(StatusLabel label, std::string_view ansiText) = 0;

    // Modal, OK button only; returns when the user has closed it.
    virtual void ShowMessage(std::string_view prompt, std::string_view title) = 0;

    // Closes the snapshot dialog that called the running file operation.
    virtual void CloseDialog() = 0;

    // `text` follows kGuardTitle in the line that records it.
    virtual void ShowGuardNews(GuardNews news, std::string_view text) = 0;

    // A level name read from the game as a message shows it: the game's
    // 8-bit text in the code page of the messages.
    virtual std::string MessageText(std::string_view gameText) const = 0;
};

// What a caption holds when given `text`: everything before the first NUL.
inline std::string_view CaptionText(std::string_view text) {
    return text.substr(0, text.find('\0'));
}
inline std::u16string_view CaptionText(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}

}  // namespace quellmark
