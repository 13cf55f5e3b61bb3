// The window search's pure pieces: the caption comparison, the order in which
// windows are tried, and which client's process a window belongs to.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/window_order.h"

namespace quellmark {
namespace {

TEST(CaptionEquals, TheWholeCaptionIgnoringLetterCaseOnly) {
    struct Case {
        const char* windowName;
        const char* caption;
        bool equal;
    };
    const Case cases[] = {
        {"Jedi Knight", "Jedi Knight", true},
        {"JEDI KNIGHT", "Jedi Knight", true},
        {"jedi knight", "Jedi Knight", true},
        {"mYSTERIES OF THE sITH", "Mysteries of the Sith", true},
        {"Jedi Knight ", "Jedi Knight", false},
        {"Jedi Knigh", "Jedi Knight", false},
        {"Jedi Knight Launcher", "Jedi Knight", false},
        {"About Jedi Knight", "Jedi Knight", false},
        {"", "Jedi Knight", false},
        {"Jedi Knight", "Mysteries of the Sith", false},
        // Only letters fold: '@' and '`', '[' and '{' differ by the case bit.
        {"@", "`", false},
        {"[", "{", false},
        {"Jedi\tKnight", "Jedi Knight", false},
        // Bytes beyond ASCII compare as they are.
        {"Jedi Kn\xC3\x8Dght", "Jedi Kn\xC3\xADght", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionEquals(c.windowName, c.caption), c.equal)
            << '"' << c.windowName << "\" against \"" << c.caption << '"';
    }
    EXPECT_TRUE(CaptionEquals(std::string_view("a\0b", 3), std::string_view("A\0B", 3)));
    EXPECT_FALSE(CaptionEquals(std::string_view("Jedi Knight\0", 12), "Jedi Knight"));
}

TEST(SearchOrder, TopmostFirstManagedClientsBeforeTheRootsOtherChildren) {
    struct Case {
        const char* what;
        std::vector<XWindowId> managed;   // bottom to top
        std::vector<XWindowId> children;  // bottom to top
        std::vector<XWindowId> order;     // topmost first
    };
    const Case cases[] = {
        {"no window manager", {}, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10}},
        {"a manager: its clients, then frames and unmanaged windows",
         {0x401, 0x502, 0x603},
         {0x100, 0x200, 0x300, 0x700},
         {0x603, 0x502, 0x401, 0x700, 0x300, 0x200, 0x100}},
        {"a client that is also a root child is tried once, in the manager's place",
         {0x401, 0x502},
         {0x502, 0x100},
         {0x502, 0x401, 0x100}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchOrder(c.managed, c.children), c.order) << c.what;
    }
}

TEST(ProcessIdOfClient, TheClientWhoseResourceBaseHoldsTheWindow) {
    constexpr std::uint32_t kMask = 0x001FFFFF;  // Xorg's and Xvfb's resource id mask
    const std::vector<ClientProcess> clients = {
        {0x00200000, 101}, {0x00400000, 202}, {0x00A00000, 303}};
    struct Case {
        XWindowId window;
        std::uint32_t processId;
    };
    for (const Case& c : {Case{0x00A00001, 303}, Case{0x004FFFFF, 202}, Case{0x00200000, 101},
                          Case{0x00600001, 0}, Case{0x00000000, 0}}) {
        EXPECT_EQ(ProcessIdOfClient(clients, c.window, kMask), c.processId) << std::hex << c.window;
    }
    // A remote client: connected, no process known.
    const std::vector<ClientProcess> remote = {{0x00800000, 0}};
    EXPECT_TRUE(HasClient(remote, 0x00800123, kMask));
    EXPECT_EQ(ProcessIdOfClient(remote, 0x00800123, kMask), 0u);
    EXPECT_TRUE(HasClient(clients, 0x00A00001, kMask));
    EXPECT_FALSE(HasClient(clients, 0x00600001, kMask));
}

}  // namespace
}  // namespace quellmark
