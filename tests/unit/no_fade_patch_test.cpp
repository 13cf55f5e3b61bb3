/*
 * Checks the no-fade patch at two levels. The first test compares the two byte tables directly.
 * The second applies the patch through the operations to a fake game for each version, then checks
 * both the recorded platform writes and the memory they leave.
 */
#include "ops/no_fade_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "operations_rig.h"

namespace quellmark {
namespace {

using testing::OperationsRig;
using Kind = testing::PlatformCall::Kind;

TEST(NoFadePatch, TheMotsSequenceDiffersOnlyInFourOffsets) {
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < kJkNoFadePatchBytes.size(); ++i) {
        if (kJkNoFadePatchBytes[i] != kMotsNoFadePatchBytes[i]) differing.push_back(i);
    }
    // Comparing the whole list makes an extra differing offset fail just as a missing one does.
    EXPECT_EQ(differing, (std::vector<std::size_t>{2, 8, 12, 15}));
    EXPECT_EQ(kMotsNoFadePatchBytes[2], 0x38);
    EXPECT_EQ(kMotsNoFadePatchBytes[8], 0x3A);
    EXPECT_EQ(kMotsNoFadePatchBytes[12], 0x3F);
    EXPECT_EQ(kMotsNoFadePatchBytes[15], 0x3C);
    EXPECT_EQ(kJkNoFadePatchBytes[0], 0x8B);
    EXPECT_EQ(kJkNoFadePatchBytes[23], 0x90);
}

TEST(NoFadePatch, WritesTheVersionsSequenceOneByteAtATimeInAscendingOrder) {
    struct Case {
        GameVersion version;
        std::uint32_t address;
        const NoFadePatch& bytes;
    };
    for (const Case& c : {Case{GameVersion::JkV100, 0x004C8B67, kJkNoFadePatchBytes},
                          Case{GameVersion::JkV101, 0x004C8D57, kJkNoFadePatchBytes},
                          Case{GameVersion::Mots, 0x00517387, kMotsNoFadePatchBytes}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        OperationsRig rig(c.version);
        const std::uint32_t pid =
            rig.platform.StartProcess(std::string(rig.game.ActiveProfile().windowTitle));
        rig.platform.Process(pid).Map(c.address - 16, 64);
        // 26 bytes of filler: one before the patch, the 24 it covers, and one after, so a write
        // that strays by one shows.
        rig.platform.Process(pid).Poke(c.address - 1, std::vector<std::uint8_t>(26, 0xCC));

        // Two presses give 48 writes. Write 24 must start again at the first address, hence the `i
        // % 24` below.
        for (int press = 0; press < 2; ++press) rig.ops.ApplyNoFadePatch();

        const auto writes = rig.platform.CallsOf(Kind::Write);
        ASSERT_EQ(writes.size(), 48u);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].address, c.address + i % 24);
            // Must stop the test here, since the next line indexes the first byte.
            ASSERT_EQ(writes[i].bytes.size(), 1u);
            EXPECT_EQ(writes[i].bytes[0], c.bytes[i % 24]);
        }
        // The patch replaces its 24 bytes and neither neighbour.
        std::vector<std::uint8_t> expected(26, 0xCC);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 1);
        EXPECT_EQ(rig.platform.Process(pid).Peek(c.address - 1, 26), expected);
        // The patch goes in without looking at what the game holds there.
        EXPECT_EQ(rig.platform.CountCalls(Kind::Read), 0u);
        EXPECT_TRUE(rig.view.messages.empty());
    }
}

}  // namespace
}  // namespace quellmark
