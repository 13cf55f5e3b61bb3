// /proc/PID/mem natively, without X: this test process and its children are
// the targets, so the expected bytes are the ones the test put there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "platform/linux/process_memory.h"

namespace quellmark {
namespace {

// Kept signed, as sysconf returns it, so that offsets such as kPage - 2 need no casts. The calls
// that take a size convert it.
const long kPage = sysconf(_SC_PAGESIZE);

// Two pages of this process below 4 GiB, where a 32-bit address reaches: the
// first readable and writable, the second unmapped.
class LowPages {
public:
    LowPages() {
        // Tries an address every 16 MiB and stops at the first that is free. Even the last
        // candidate, 0xEF000000, leaves both pages below 4 GiB. If none is free, memory_ stays
        // null and the tests must check for that.
        for (std::uintptr_t at = 0x10000000; at < 0xF0000000 && memory_ == nullptr;
             at += 0x01000000) {
            // MAP_FIXED_NOREPLACE makes the call fail where something is already mapped. Plain
            // MAP_FIXED would silently replace it, perhaps a part of this very program.
            void* mapped = mmap(reinterpret_cast<void*>(at), static_cast<std::size_t>(kPage) * 2,
                                PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (mapped != MAP_FAILED) memory_ = static_cast<unsigned char*>(mapped);
        }
        // Mapping both pages first and then giving back the second proves that the place after the
        // first was free, so an access that runs over the end meets a hole and not a neighbour's
        // memory.
        if (memory_ != nullptr) munmap(memory_ + kPage, static_cast<std::size_t>(kPage));
    }
    ~LowPages() {
        // Only the first page is still owned. The second was given back in the constructor, and
        // another mapping may have taken its place since.
        if (memory_ != nullptr) munmap(memory_, static_cast<std::size_t>(kPage));
    }
    unsigned char* Bytes() const { return memory_; }
    // The narrowing loses nothing because the pages lie below 4 GiB. With the pages at 0x10000000
    // and a page of 4096 bytes, offset kPage - 2 gives 0x10000FFE.
    std::uint32_t Address(long offset) const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory_) +
                                          static_cast<std::uintptr_t>(offset));
    }

private:
    unsigned char* memory_ = nullptr;
};

// Each test gets fresh pages and its own descriptor for this process. The tests reach the same
// bytes by two ways, through the descriptor and through the plain pointer, and compare them.
class ProcessMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
        // pages and the descriptor without checking them again.
        ASSERT_NE(pages.Bytes(), nullptr);
        memory = OpenProcessMemory(static_cast<std::uint32_t>(getpid()), refusal);
        ASSERT_TRUE(memory) << refusal.reason;
    }

    LowPages pages;
    OpenRefusal refusal;
    UniqueFd memory;
};

TEST_F(ProcessMemoryTest, MovesWholeValuesAtTheAddress) {
    // Five bytes are placed but four are read, so a read at a wrong address or in a wrong order
    // shows up as different bytes.
    std::memcpy(pages.Bytes() + 100, "\x11\x22\x33\x44\x55", 5);
    unsigned char read[4] = {};
    ASSERT_TRUE(ReadProcessMemory(memory.Get(), pages.Address(100), read, 4));
    EXPECT_EQ(std::memcmp(read, "\x11\x22\x33\x44", 4), 0);

    const unsigned char written[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Offset 101 is odd, so the write is unaligned. The comparison starts one byte earlier to
    // prove that the 0x11 at offset 100 was left alone.
    ASSERT_TRUE(WriteProcessMemory(memory.Get(), pages.Address(101), written, 4));
    EXPECT_EQ(std::memcmp(pages.Bytes() + 100, "\x11\xDE\xAD\xBE\xEF", 5), 0);
}

TEST_F(ProcessMemoryTest, AValueThatRunsIntoAnUnmappedPageFails) {
    // Two of the four bytes are mapped: the kernel moves those two and stops,
    // which is a failure, not a value.
    std::memset(pages.Bytes() + kPage - 2, 0x7A, 2);
    unsigned char read[4] = {};
    EXPECT_FALSE(ReadProcessMemory(memory.Get(), pages.Address(kPage - 2), read, 4));
    const unsigned char written[4] = {1, 2, 3, 4};
    // Only the result is checked here. The two bytes that are mapped may already have changed when
    // the call reports failure, so a caller must not take a failed write to mean that nothing was
    // written.
    EXPECT_FALSE(WriteProcessMemory(memory.Get(), pages.Address(kPage - 2), written, 4));
    // These two start in the unmapped page itself, so not even one byte can move.
    EXPECT_FALSE(ReadProcessMemory(memory.Get(), pages.Address(kPage), read, 1));
    EXPECT_FALSE(WriteProcessMemory(memory.Get(), pages.Address(kPage), written, 1));
}

TEST_F(ProcessMemoryTest, WritesLandInAReadOnlyPage) {
    // The fill has to come before the mprotect below, since an ordinary store into the page would
    // crash the test afterwards.
    std::memset(pages.Bytes(), 0x90, 32);
    // The page now has the protection of program code. The kernel lets writes through
    // /proc/PID/mem pass over a missing write permission, which is what patching code relies on.
    ASSERT_EQ(mprotect(pages.Bytes(), static_cast<std::size_t>(kPage), PROT_READ | PROT_EXEC), 0);
    const unsigned char patch[3] = {0xC3, 0xCC, 0xEB};
    EXPECT_TRUE(WriteProcessMemory(memory.Get(), pages.Address(8), patch, 3));
    // Compares from offset 7 to 11: the three patched bytes with one untouched 0x90 on either
    // side.
    EXPECT_EQ(std::memcmp(pages.Bytes() + 7, "\x90\xC3\xCC\xEB\x90", 5), 0);
    mprotect(pages.Bytes(), static_cast<std::size_t>(kPage), PROT_READ | PROT_WRITE);
}

TEST(OpenProcessMemory, AProcessThatHasEndedIsGone) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit leaves at once, without running the exit handlers or flushing the output buffers that
    // the child copied from the test program.
    if (child == 0) _exit(0);
    int status = 0;
    // The child must be reaped before the open. Until then it is a zombie that still has its /proc
    // entry, and the open would not fail with "No such file or directory".
    ASSERT_EQ(waitpid(child, &status, 0), child);
    OpenRefusal refusal;
    EXPECT_FALSE(OpenProcessMemory(static_cast<std::uint32_t>(child), refusal));
    EXPECT_EQ(refusal.kind, RefusalKind::Gone);
    EXPECT_EQ(refusal.reason, "No such file or directory");

    // The refusal still holds Gone from the call above, so finding None afterwards proves that the
    // call overwrites it even for process id 0.
    EXPECT_FALSE(OpenProcessMemory(0, refusal));
    EXPECT_EQ(refusal.kind, RefusalKind::None);
}

// Forks a child that waits for a signal, and returns once it runs.
void StartPausedChild(pid_t& child) {
    // The child reports through this pipe that it runs. Assertions that return early need a void
    // function, so the process id goes out through the reference, and callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        pause();
        // If a handled signal ends the pause, the child must stop here and not go on to run the
        // rest of the tests as a second copy.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early gives the read below
    // an end of file. Otherwise the read would wait for ever.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
}

TEST(OpenProcessMemory, ADescriptorKeptOpenFailsOnceItsProcessHasEnded) {
    // What lets the platform keep the game's descriptor from one transfer to
    // the next: it names the process's memory, which goes with the process.
    LowPages pages;
    ASSERT_NE(pages.Bytes(), nullptr);
    // Set before the fork, so that the child's copy of the page holds the same byte at the same
    // address.
    pages.Bytes()[0] = 0x5C;
    pid_t child = -1;
    ASSERT_NO_FATAL_FAILURE(StartPausedChild(child));
    OpenRefusal refusal;
    const UniqueFd memory = OpenProcessMemory(static_cast<std::uint32_t>(child), refusal);
    ASSERT_TRUE(memory) << refusal.reason;
    unsigned char value = 0;
    ASSERT_TRUE(ReadProcessMemory(memory.Get(), pages.Address(0), &value, 1));
    EXPECT_EQ(value, 0x5C);

    kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is reaped makes sure that its memory is gone before the next read.
    // The kill alone only sends the signal.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Clears the 0x5C of the first read, so that the check below can tell whether the failed read
    // touched the buffer.
    value = 0;
    // The address is still mapped in this process and still holds 0x5C here, so the failure can
    // only come from the descriptor, which belongs to the child's memory.
    EXPECT_FALSE(ReadProcessMemory(memory.Get(), pages.Address(0), &value, 1));
    EXPECT_EQ(value, 0);
    const unsigned char written = 0xA5;
    EXPECT_FALSE(WriteProcessMemory(memory.Get(), pages.Address(0), &written, 1));
}

TEST(OpenProcessMemory, AProcessThatStartedAfterItsWindowWasSeenIsANewerOne) {
    // The window was seen at `seen`; a process started two clock ticks later
    // cannot be the one that made it.
    const std::uint64_t seen = BootTimeNow();
    // The length of a clock tick in milliseconds: 10 at 100 ticks a second.
    const long tick = 1000 / sysconf(_SC_CLK_TCK);
    // Start times are kept in whole ticks, so a child started too soon could seem as old as the
    // sighting. At 100 ticks a second this sleeps 2 * 10 * 1000 + 1000 = 21000 microseconds.
    usleep(static_cast<useconds_t>(2 * tick * 1000 + 1000));
    pid_t child = -1;
    ASSERT_NO_FATAL_FAILURE(StartPausedChild(child));
    OpenRefusal refusal;
    // This and the checks after it do not end the test when they fail, so the paused child is
    // still killed and reaped at the end.
    EXPECT_FALSE(OpenProcessMemory(static_cast<std::uint32_t>(child), seen, refusal));
    EXPECT_EQ(refusal.kind, RefusalKind::Reused);
    EXPECT_EQ(refusal.reason, "No such process: the window's process has ended and its number "
                              "belongs to a newer process");
    // Seen after it started, it may be the window's.
    EXPECT_TRUE(OpenProcessMemory(static_cast<std::uint32_t>(child), BootTimeNow(), refusal))
        << refusal.reason;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

int OpenDescriptors() {
    int count = 0;
    // F_GETFD fails on a number that is not open, so each comparison adds 1 for an open descriptor
    // and 0 otherwise. Numbers from 1024 up are not counted.
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

TEST(LinuxPlatform, AHandleOwnsOneDescriptorAndIsNeverZero) {
    LowPages pages;
    ASSERT_NE(pages.Bytes(), nullptr);
    pages.Bytes()[0] = 0x5C;
    // With standard input closed the kernel hands out descriptor 0 first.
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    // From here until the dup2 below, nothing may return early, or the rest of the test program
    // would run without its standard input.
    close(0);
    LinuxPlatform platform(":no-display");
    // Counted after the platform is built, so that whatever its constructor opens does not enter
    // the comparison.
    const int before = OpenDescriptors();
    const ProcessHandle process = platform.OpenGameProcess(static_cast<std::uint32_t>(getpid()));
    // The results are only gathered here and judged once standard input is back, so that a failing
    // check does not disturb the descriptors being counted.
    const int open = OpenDescriptors();
    unsigned char byte = 0;
    const bool read = platform.ReadMemory(process, pages.Address(0), &byte, 1);
    platform.CloseProcess(process);
    const int after = OpenDescriptors();
    // Descriptor 0 is free again once the process is closed, and the saved input returns to it.
    // The spare copy is then closed.
    dup2(savedInput, 0);
    close(savedInput);

    // OpenGameProcess returns 0 for failure, as the last line shows, so a handle made from
    // descriptor 0 has to be some other value.
    EXPECT_NE(process, 0u);
    EXPECT_EQ(open, before + 1);
    EXPECT_TRUE(read);
    EXPECT_EQ(byte, 0x5C);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(platform.ReadMemory(0, pages.Address(0), &byte, 1));
    EXPECT_EQ(platform.OpenGameProcess(0), 0u);
}

TEST(ParseProcessOwner, TheFourUserAndGroupIds) {
    // The columns are the real, effective, saved and file-system ids. Most of the numbers differ,
    // so that columns in a wrong order would be noticed.
    const char status[] =
        "Name:\tgamesim.exe\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t4242\nPid:\t4242\n"
        "PPid:\t1\nTracerPid:\t0\nUid:\t1000\t1000\t1001\t1002\nGid:\t100\t101\t102\t103\n"
        "FDSize:\t64\nGroups:\t24 25 27\n";
    const std::optional<ProcessOwner> owner = ParseProcessOwner(status);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->uids, (std::array<std::uint32_t, 4>{1000, 1000, 1001, 1002}));
    EXPECT_EQ(owner->gids, (std::array<std::uint32_t, 4>{100, 101, 102, 103}));

    // A missing Gid line, a Uid line with two numbers and an empty text each give no owner at all,
    // never one that is filled in part.
    EXPECT_FALSE(ParseProcessOwner("Name:\tx\nUid:\t1000\t1000\t1000\t1000\n"));
    EXPECT_FALSE(ParseProcessOwner("Uid:\t1000\t1000\nGid:\t1\t1\t1\t1\n"));
    EXPECT_FALSE(ParseProcessOwner(""));
}

TEST(OwnedBy, EveryIdMustBeTheUsersAndGroups) {
    struct Case {
        const char* what;
        ProcessOwner owner;
        bool owned;
    };
    // Each owner lists its four uids and then its four gids. One foreign id among the eight is
    // enough to fail, as the row with only a foreign saved uid shows.
    const Case cases[] = {
        {"the user's own process", {{1000, 1000, 1000, 1000}, {100, 100, 100, 100}}, true},
        {"another user's", {{1001, 1001, 1001, 1001}, {100, 100, 100, 100}}, false},
        {"set-user-id root, run by the user", {{1000, 0, 0, 0}, {100, 100, 100, 100}}, false},
        {"a saved uid of another", {{1000, 1000, 0, 1000}, {100, 100, 100, 100}}, false},
        {"set-group-id games", {{1000, 1000, 1000, 1000}, {100, 60, 60, 60}}, false},
        {"another file-system gid", {{1000, 1000, 1000, 1000}, {100, 100, 100, 5}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OwnedBy(c.owner, 1000, 100), c.owned) << c.what;
}

TEST(ParseHeldCapabilities, ThePermittedEffectiveAndAmbientSets) {
    // The inheritable and bounding sets are in the text as well, but only the permitted, effective
    // and ambient sets are taken from it.
    const char status[] =
        "Name:\tgamesim.exe\nUid:\t1001\t1001\t1001\t1001\nGid:\t1001\t1001\t1001\t1001\n"
        "CapInh:\t0000000000000400\nCapPrm:\t0000000000000400\nCapEff:\t0000000000080000\n"
        "CapBnd:\t000001ffffffffff\nCapAmb:\t000001ffffffffff\nNoNewPrivs:\t0\n";
    const std::optional<HeldCapabilities> held = ParseHeldCapabilities(status);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->permitted, 0x400u);
    EXPECT_EQ(held->effective, 0x80000u);
    // This value has 41 bits set, so the sets need fields wider than 32 bits.
    EXPECT_EQ(held->ambient, 0x1ffffffffffu);
    EXPECT_TRUE(held->Any());
    EXPECT_FALSE((HeldCapabilities{}.Any()));
    // A status without one of the three sets is not read as holding none.
    EXPECT_FALSE(ParseHeldCapabilities("CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"));
    // Here all three lines are present, and it is the text that is not hexadecimal which makes the
    // whole result empty.
    EXPECT_FALSE(ParseHeldCapabilities("CapPrm:\tzz\nCapEff:\t0\nCapAmb:\t0\n"));
}

TEST(ParseStartTime, TheTwentySecondFieldAfterTheName) {
    // The state, then fields 4 to 21 hold 4 to 21 here, and the 22nd 987654.
    const std::string fields =
        " S 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 987654 23 24 25\n";
    // The S is the third field of the line, which makes 987654 the 22nd.
    EXPECT_EQ(ParseStartTime("4242 (gamesim.exe)" + fields), 987654u);
    // A name may hold spaces and parentheses, even ") S 1 2".
    EXPECT_EQ(ParseStartTime("4242 (a) S 1 2 (b)" + fields), 987654u);
    // Each of these has one defect: too few fields, no parentheses around a name, or a 22nd field
    // that is not a number.
    EXPECT_FALSE(ParseStartTime("4242 (short) S 1 2 3\n"));
    EXPECT_FALSE(ParseStartTime("4242 no name S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"));
    EXPECT_FALSE(ParseStartTime("4242 (x) S 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 x1"));
    // What the kernel shows of this process: its start, at most now.
    std::ifstream stat("/proc/self/stat");
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string own((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::optional<std::uint64_t> started = ParseStartTime(own);
    ASSERT_TRUE(started);
    // Converts ticks to the nanoseconds of BootTimeNow. At 100 ticks a second one tick is
    // 10,000,000 ns, and a start time cut down to whole ticks cannot pass the present.
    EXPECT_LE(*started * (1'000'000'000u / static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK))),
              BootTimeNow());
}

TEST(OwnershipRefusal, TheUsersOwnPlainProcessOnly) {
    constexpr std::uint32_t kUser = 1001, kGroup = 1001;
    constexpr ProcessOwner kOwn{{kUser, kUser, kUser, kUser}, {kGroup, kGroup, kGroup, kGroup}};
    constexpr FileOwner kOwnFile{kUser, kGroup};
    constexpr FileOwner kRootFile{0, 0};
    struct Case {
        const char* what;
        ProcessFacts facts;
        std::uint32_t uid;  // Quellmark's user; its group is kGroup, or 0 for root
        RefusalKind kind;
        std::vector<const char*> mentions;
    };
    // The facts hold the ids, the capabilities and the file's owner before and after the open, the
    // last being empty until then. A foreign real uid means another user, while the user's real
    // uid with other foreign ids means changed privileges. The kernel gives root the /proc files
    // of a process that is not dumpable, hence kRootFile in those rows.
    const Case cases[] = {
        {"the user's own process", {kOwn, {}, kOwnFile, kOwnFile}, kUser, RefusalKind::None, {}},
        {"before the open", {kOwn, {}, kOwnFile, std::nullopt}, kUser, RefusalKind::None, {}},
        {"another user's",
         {{{1002, 1002, 1002, 1002}, {kGroup, kGroup, kGroup, kGroup}}, {}, kOwnFile, {}},
         kUser, RefusalKind::OtherUser, {"(uid 1002)", "(uid 1001)"}},
        {"a set-user-id root program the user started",
         {{{kUser, 0, 0, 0}, {kGroup, kGroup, kGroup, kGroup}}, {}, kRootFile, {}},
         kUser, RefusalKind::ChangedPrivileges, {"changed its privileges", "(uid 0)"}},
        {"a set-group-id program",
         {{{kUser, kUser, kUser, kUser}, {kGroup, 60, 60, 60}}, {}, kRootFile, {}},
         kUser, RefusalKind::ChangedPrivileges, {"changed its privileges", "(gid 60)"}},
        {"an ambient capability",
         {kOwn, {0x400, 0x400, 0x400}, kOwnFile, {}},
         kUser, RefusalKind::HoldsCapabilities, {"CapPrm 0000000000000400", "CapAmb"}},
        {"a permitted capability alone", {kOwn, {0x80000, 0, 0}, kOwnFile, {}}, kUser,
         RefusalKind::HoldsCapabilities, {"CapPrm 0000000000080000"}},
        {"not dumpable", {kOwn, {}, kRootFile, {}}, kUser, RefusalKind::ChangedPrivileges,
         {"changed its privileges", "not dumpable"}},
        {"made not dumpable while it was opened", {kOwn, {}, kOwnFile, kRootFile}, kUser,
         RefusalKind::ChangedPrivileges, {"not dumpable"}},
        {"root's own, holding every capability",
         {{{0, 0, 0, 0}, {0, 0, 0, 0}}, {~0ull >> 24, ~0ull >> 24, 0}, kRootFile, kRootFile}, 0,
         RefusalKind::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root is given group 0, because group 1001 would not match the gids in root's own row.
        const OpenRefusal refusal = OwnershipRefusal(c.facts, c.uid, c.uid == 0 ? 0 : kGroup);
        EXPECT_EQ(refusal.kind, c.kind) << refusal.reason;
        if (c.kind != RefusalKind::None) {
            EXPECT_TRUE(refusal.reason.starts_with("Permission denied: ")) << refusal.reason;
        }
        for (const char* mention : c.mentions) {
            EXPECT_NE(refusal.reason.find(mention), std::string::npos) << refusal.reason;
        }
    }
}

TEST(RetryWithPtrace, OnlyWhereYamaRefusedOrForRoot) {
    struct Case {
        int error;
        int yamaScope;
        std::uint32_t uid;
        bool retry;
    };
    // A second try needs a permission error together with scope 1 or 2, which the capability can
    // overcome, or root whatever the scope. Scope 3 admits nobody, and a process that is gone
    // stays gone even for root.
    const Case cases[] = {
        {EACCES, 1, 1001, true},   {EPERM, 2, 1001, true},    {EACCES, -1, 1001, false},
        {EACCES, 0, 1001, false},  {EACCES, 3, 1001, false},  {ENOENT, 1, 1001, false},
        {ESRCH, 1, 1001, false},   {EACCES, -1, 0, true},     {ENOENT, -1, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RetryWithPtrace(c.error, c.yamaScope, c.uid), c.retry)
            << c.error << " scope " << c.yamaScope << " uid " << c.uid;
    }
}

TEST(RefusalOf, TheSystemsWordsAndThePlainCause) {
    struct Case {
        int error;
        int yamaScope;
        bool holdsPtrace;
        RefusalKind kind;
        const char* words;                 // the system's words: the reason starts with them
        std::vector<const char*> mentions;  // what the plain cause names
    };
    // The third value decides between two causes for EACCES under scope 1: restricted without the
    // capability, plainly denied with it. Scope 3 stays restricted either way.
    const Case cases[] = {
        {EACCES, 1, false, RefusalKind::PtraceRestricted, "Permission denied",
         {"ptrace_scope 1", "CAP_SYS_PTRACE"}},
        {EPERM, 2, false, RefusalKind::PtraceRestricted, "Operation not permitted",
         {"ptrace_scope 2", "CAP_SYS_PTRACE"}},
        {EPERM, 3, true, RefusalKind::PtraceRestricted, "Operation not permitted",
         {"ptrace_scope 3", "no program"}},
        // With the capability, scopes 1 and 2 let Quellmark in: the cause is elsewhere.
        {EACCES, 1, true, RefusalKind::Denied, "Permission denied", {}},
        {EACCES, -1, false, RefusalKind::Denied, "Permission denied", {}},
        {EACCES, 0, false, RefusalKind::Denied, "Permission denied", {}},
        {ENOENT, 1, false, RefusalKind::Gone, "No such file or directory", {}},
        {ESRCH, -1, false, RefusalKind::Gone, "No such process", {}},
        {EMFILE, -1, false, RefusalKind::Failed, "Too many open files", {}},
    };
    for (const Case& c : cases) {
        const OpenRefusal refusal = RefusalOf(c.error, c.yamaScope, c.holdsPtrace);
        SCOPED_TRACE(refusal.reason);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_TRUE(refusal.reason.starts_with(c.words));
        if (c.mentions.empty()) {
            // Where no cause is known, the reason must be the system's words and nothing more, so
            // that no guess is shown to the user.
            EXPECT_EQ(refusal.reason, c.words);
        }
        for (const char* mention : c.mentions) {
            EXPECT_NE(refusal.reason.find(mention), std::string::npos) << mention;
        }
    }
}

TEST(OtherUserRefusal, NamesBothUsersOrBothGroups) {
    const OpenRefusal user = OtherUserRefusal({{0, 0, 0, 0}, {0, 0, 0, 0}}, 65534, 65534);
    EXPECT_EQ(user.kind, RefusalKind::OtherUser);
    EXPECT_TRUE(user.reason.starts_with("Permission denied")) << user.reason;
    EXPECT_NE(user.reason.find("(uid 0)"), std::string::npos) << user.reason;
    EXPECT_NE(user.reason.find("(uid 65534)"), std::string::npos) << user.reason;
    // The saved uid alone differs, as in a set-user-id program.
    const OpenRefusal saved = OtherUserRefusal({{1000, 1000, 0, 1000}, {5, 5, 5, 5}}, 1000, 5);
    EXPECT_EQ(saved.kind, RefusalKind::OtherUser);
    // The real uid is the user's own 1000, so the message has to pick out the id that differs and
    // not simply print the first.
    EXPECT_NE(saved.reason.find("(uid 0)"), std::string::npos) << saved.reason;
    // All uids match here, so the message has to turn to the groups and name the foreign gid
    // beside the user's own.
    const OpenRefusal group =
        OtherUserRefusal({{65534, 65534, 65534, 65534}, {0, 0, 0, 0}}, 65534, 65534);
    EXPECT_EQ(group.kind, RefusalKind::OtherUser);
    EXPECT_NE(group.reason.find("(gid 0)"), std::string::npos) << group.reason;
    EXPECT_NE(group.reason.find("(gid 65534)"), std::string::npos) << group.reason;
}

}  // namespace
}  // namespace quellmark
