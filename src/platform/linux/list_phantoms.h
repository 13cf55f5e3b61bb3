// The phantoms of a window manager's list: ids that _NET_CLIENT_LIST_STACKING
// names but that were no windows when the search asked after them. An honest
// manager names one only for a moment (a window that has just gone); any
// client can name itself the manager and list 65,536 ids it never made, and a
// search that asked after all of them every time would take half a second.
//
// So each phantom is asked after once, and not again while it stays listed,
// until the server tells of a window made with that id (CreateNotify on the
// root). And a list that has shown many phantoms at once is trusted less,
// until it names none and a search finds only windows among its new ids: a
// search asks after only a few of its ids that it does not know yet, so that
// a list whose lies change every time costs each search little.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_set>

#include "platform/linux/window_order.h"

namespace quellmark {

class ListPhantoms {
public:
    // The phantoms of one search that, found at once, make the list trusted
    // less; and how many listed ids a search then asks after at most.
    static constexpr std::size_t kPhantomsToDistrust = 64;
    static constexpr std::size_t kAsksWhileDistrusted = 256;

    // Whether a search may ask after the listed id: it is no known phantom.
    bool MayAsk(XWindowId id) const { return !phantoms_.contains(id); }
    // How many listed ids that it knows nothing of a search asks after.
    std::size_t AsksAllowed() const;

    // A search asked after `asked` listed ids, and found `phantoms` among them.
    void Answered(std::size_t asked, std::span<const XWindowId> phantoms);

    // What makes a phantom worth asking after again, with the reasons:
    // a window made with its id may be listed rightly now;
    void WindowMade(XWindowId id);
    // and one that left the list and comes back is news of the manager's.
    // (A new manager check window is not: any client can make one.)
    void KeepListed(std::span<const XWindowId> listed);

    bool Empty() const { return phantoms_.empty(); }

private:
    std::unordered_set<XWindowId> phantoms_;
    bool distrusted_ = false;
};

}  // namespace quellmark
