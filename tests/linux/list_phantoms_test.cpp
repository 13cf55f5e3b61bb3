// The phantoms of a window manager's list: asked after once, again only once
// a window with the id may exist, and a list that lied much asked after a
// few new ids a search.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/list_phantoms.h"

namespace quellmark {
namespace {

std::vector<XWindowId> Ids(XWindowId first, std::size_t count) {
    std::vector<XWindowId> ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(first + static_cast<XWindowId>(i));
    return ids;
}

// As many ids as a manager's list can hold.
constexpr std::size_t kListLength = 65536;

TEST(ListPhantoms, APhantomIsAskedAfterAgainOnlyOnceAWindowMayHaveItsId) {
    ListPhantoms phantoms;
    EXPECT_TRUE(phantoms.MayAsk(0x200001));
    phantoms.Answered(2, std::vector<XWindowId>{0x200001, 0x200002});
    EXPECT_FALSE(phantoms.MayAsk(0x200001));
    EXPECT_FALSE(phantoms.MayAsk(0x200002));
    EXPECT_TRUE(phantoms.MayAsk(0x200003));
    // Still listed, as before: not asked after again.
    phantoms.KeepListed(std::vector<XWindowId>{0x100000, 0x200001, 0x200002});
    EXPECT_FALSE(phantoms.MayAsk(0x200001));
    // A window made with its id.
    phantoms.WindowMade(0x200001);
    EXPECT_TRUE(phantoms.MayAsk(0x200001));
    // Gone from the list: if it comes back, it is news.
    phantoms.KeepListed(std::vector<XWindowId>{0x100000});
    EXPECT_TRUE(phantoms.MayAsk(0x200002));
    EXPECT_TRUE(phantoms.Empty());
}

TEST(ListPhantoms, AListThatLiedMuchIsAskedAfterAFewNewIdsASearch) {
    ListPhantoms phantoms;
    EXPECT_GE(phantoms.AsksAllowed(), kListLength);
    // A manager that lags names a few windows that have just gone: still
    // believed in full.
    phantoms.Answered(10, Ids(0x200000, 3));
    EXPECT_GE(phantoms.AsksAllowed(), kListLength);
    phantoms.KeepListed({});

    phantoms.Answered(kListLength, Ids(0x400000, kListLength));
    EXPECT_LE(phantoms.AsksAllowed(), kListLength / 64);
    // Its lies changed: the old ones are gone, the new ones are as many.
    phantoms.KeepListed(Ids(0x500000, kListLength));
    phantoms.Answered(phantoms.AsksAllowed(), Ids(0x500000, phantoms.AsksAllowed()));
    EXPECT_LE(phantoms.AsksAllowed(), kListLength / 64);
    // One real window among its phantoms wins it nothing.
    phantoms.Answered(1, {});
    EXPECT_LE(phantoms.AsksAllowed(), kListLength / 64);
    // Once it names no phantom and its new ids are windows, it is believed.
    phantoms.KeepListed({});
    phantoms.Answered(0, {});
    EXPECT_LE(phantoms.AsksAllowed(), kListLength / 64) << "nothing was asked yet";
    phantoms.Answered(5, {});
    EXPECT_GE(phantoms.AsksAllowed(), kListLength);
}

}  // namespace
}  // namespace quellmark
