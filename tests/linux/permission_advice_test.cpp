// What the user is told when the game's window was found but its memory
// could not be opened: why, what to do, the exact setcap line, and only once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/linux/permission_advice.h"

namespace quellmark {
namespace {

// An empty part is found in every text, so it would pass as an expected phrase and fail as a
// forbidden one. Keep the phrases in the tables non-empty.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The user pastes this line into a shell, so the path must reach setcap as one word. A plain path
// stays bare, while a space, an apostrophe or a dollar sign puts the whole path in single quotes.
TEST(SetcapCommand, TheExactLineForThisExecutable) {
    EXPECT_EQ(SetcapCommand("/usr/bin/quellmark"),
              "sudo setcap cap_sys_ptrace=ep /usr/bin/quellmark");
    EXPECT_EQ(SetcapCommand("/home/ann/Games/Quell mark/quellmark"),
              "sudo setcap cap_sys_ptrace=ep '/home/ann/Games/Quell mark/quellmark'");
    // Nothing can be escaped inside single quotes, so the apostrophe closes them, stands escaped
    // on its own and opens them again: it's becomes 'it'\''s' in the shell, and the doubled
    // backslash below is C++ escaping.
    EXPECT_EQ(SetcapCommand("/home/ann/it's/quellmark"),
              "sudo setcap cap_sys_ptrace=ep '/home/ann/it'\\''s/quellmark'");
    // Single quotes keep the shell from expanding $HOME, which double quotes would not.
    EXPECT_EQ(SetcapCommand("/opt/q$HOME/quellmark"),
              "sudo setcap cap_sys_ptrace=ep '/opt/q$HOME/quellmark'");
}

TEST(PermissionAdvice, SaysWhyAndWhatToDo) {
    // This must match the executablePath in the facts of every row. Rows that wrap it in newlines
    // also demand that the command stands on a line of its own, ready to copy.
    const std::string setcap = "sudo setcap cap_sys_ptrace=ep /opt/quellmark/bin/quellmark";
    struct Case {
        const char* what;
        OpenRefusal refusal;
        PermissionFacts facts;
        std::vector<std::string> says;
        // Phrases that would mislead in this row, such as a setcap line where the capability is
        // already held or could not help.
        std::vector<std::string> saysNot;
    };
    // The scope is given twice in the RefusalOf rows, once to build the refusal and once in the
    // facts, and both must agree. The flag in the middle of the facts is true where Quellmark
    // already holds the capability.
    const Case cases[] = {
        {"Yama scope 1",
         RefusalOf(EACCES, 1, false),
         {1, false, "/opt/quellmark/bin/quellmark"},
         {"ptrace_scope 1", "\n" + setcap + "\n", "start Quellmark again"},
         {}},
        {"Yama scope 2",
         RefusalOf(EPERM, 2, false),
         {2, false, "/opt/quellmark/bin/quellmark"},
         {"ptrace_scope 2", "\n" + setcap + "\n"},
         {}},
        {"Yama scope 3, which only a restart lowers",
         RefusalOf(EPERM, 3, true),
         {3, true, "/opt/quellmark/bin/quellmark"},
         {"ptrace_scope 3", "kernel.yama.ptrace_scope = 1", "restart", setcap},
         {}},
        {"a game of another user: no capability helps, nor may it",
         OtherUserRefusal({{1001, 1001, 1001, 1001}, {100, 100, 100, 100}}, 1000, 100),
         {1, false, "/opt/quellmark/bin/quellmark"},
         {"(uid 1001)", "Start Quellmark as the user who runs the game"},
         {"setcap"}},
        {"refused without Yama",
         RefusalOf(EACCES, -1, false),
         {-1, false, "/opt/quellmark/bin/quellmark"},
         {"Permission denied", setcap},
         {}},
        {"a set-user-id program the user started",
         OwnershipRefusal({{{1000, 0, 0, 0}, {100, 100, 100, 100}}, {}, {0, 0}, {}}, 1000, 100),
         {-1, true, "/opt/quellmark/bin/quellmark"},
         {"The kernel keeps other programs out of the memory of a process that changed its "
          "privileges (a set-user-id program, or one that made itself non-dumpable)",
          "with or without the CAP_SYS_PTRACE capability"},
         {"setcap", "something else"}},
        {"a process that made itself non-dumpable, Quellmark without the capability",
         OwnershipRefusal({{{1000, 1000, 1000, 1000}, {100, 100, 100, 100}}, {}, {0, 0}, {}},
                          1000, 100),
         {-1, false, "/opt/quellmark/bin/quellmark"},
         {"not dumpable", "The kernel keeps other programs out of the memory of a process that "
                          "changed its privileges"},
         {"setcap", "something else"}},
        {"a process that holds a capability",
         OwnershipRefusal({{{1000, 1000, 1000, 1000}, {100, 100, 100, 100}},
                           {0x400, 0x400, 0x400},
                           {1000, 100},
                           {}},
                          1000, 100),
         {1, true, "/opt/quellmark/bin/quellmark"},
         {"holds capabilities", "without capabilities"},
         {"setcap", "something else"}},
        {"refused although the capability is held",
         RefusalOf(EACCES, 1, true),
         {1, true, "/opt/quellmark/bin/quellmark"},
         {"Permission denied", "already has the CAP_SYS_PTRACE capability"},
         {"setcap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> advice = PermissionAdvice(c.refusal, c.facts);
        // The lines below dereference the advice, so a missing one must end the test here, and the
        // later rows then do not run.
        ASSERT_TRUE(advice);
        EXPECT_TRUE(advice->starts_with("Quellmark found the game's window")) << *advice;
        // The advice has to quote the refusal's reason word for word, not just paraphrase it.
        EXPECT_TRUE(Has(*advice, c.refusal.reason)) << *advice;
        for (const std::string& part : c.says) {
            EXPECT_TRUE(Has(*advice, part)) << part << "\n" << *advice;
        }
        for (const std::string& part : c.saysNot) {
            EXPECT_FALSE(Has(*advice, part)) << part << "\n" << *advice;
        }
    }
}

TEST(PermissionAdvice, SilentForFailuresThatAreNotAboutPermission) {
    // With these same facts an EACCES refusal does produce advice, as the notice test shows, so
    // the silence here comes from the kind of refusal alone.
    const PermissionFacts facts{1, false, "/usr/bin/quellmark"};
    for (const OpenRefusal& refusal :
         {OpenRefusal{}, RefusalOf(ENOENT, 1, false), RefusalOf(ESRCH, 1, false),
          RefusalOf(EMFILE, 1, false),
          OpenRefusal{RefusalKind::Reused, ESRCH, "No such process: a newer process"}}) {
        EXPECT_FALSE(PermissionAdvice(refusal, facts)) << refusal.reason;
    }
}

TEST(PermissionNotice, OncePerRunAndOnlyForPermission) {
    const PermissionFacts facts{1, false, "/usr/bin/quellmark"};
    // One notice serves the whole test because it remembers what it has said. The calls below
    // depend on their order.
    PermissionNotice notice;
    // The game quit between the search and the open: nothing to say, and the
    // one message of the run is still to come.
    EXPECT_FALSE(notice.Take(RefusalOf(ENOENT, 1, false), facts));
    const std::optional<std::string> first = notice.Take(RefusalOf(EACCES, 1, false), facts);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Has(*first, "sudo setcap cap_sys_ptrace=ep /usr/bin/quellmark"));
    EXPECT_FALSE(notice.Take(RefusalOf(EACCES, 1, false), facts));
    // A permission refusal of another kind is silent too: the limit is one message for each
    // notice, not one for each cause.
    EXPECT_FALSE(notice.Take(OtherUserRefusal({{0, 0, 0, 0}, {0, 0, 0, 0}}, 1000, 1000), facts));
    EXPECT_FALSE(notice.Take(RefusalOf(EACCES, 1, false)));
}

TEST(CurrentPermissionFacts, TheRunningExecutable) {
    const PermissionFacts facts = CurrentPermissionFacts();
    // This ties the test to the name of its own program, so renaming the test target means
    // changing the suffix here.
    EXPECT_TRUE(facts.executablePath.ends_with("/linux_platform_unit_tests"))
        << facts.executablePath;
    // -1 stands for a kernel without Yama, so the test passes on such systems as well.
    EXPECT_GE(facts.yamaScope, -1);
}

}  // namespace
}  // namespace quellmark
