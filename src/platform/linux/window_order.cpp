/*
 * Works on plain values the caller has already read, with no requests and no state kept between
 * calls: captions are matched, two stacking lists merged into one, and window ids traced to
 * clients by their base bits.
 */
#include "platform/linux/window_order.h"

#include <algorithm>

namespace quellmark {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool CaptionEquals(std::string_view windowName, std::string_view caption) {
    // The sizes must be compared first, since std::equal reads as many bytes of caption as
    // windowName has.
    return windowName.size() == caption.size() &&
           std::equal(windowName.begin(), windowName.end(), caption.begin(),
                      [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

std::vector<XWindowId> SearchOrder(std::span<const XWindowId> managedBottomToTop,
                                   std::span<const XWindowId> rootChildrenBottomToTop) {
    std::vector<XWindowId> order(managedBottomToTop.rbegin(), managedBottomToTop.rend());
    // A sorted copy serves the lookups below, so order keeps its stacking. Managed {1, 2} and
    // children {2, 3, 4} give 2, 1, 4, 3.
    std::vector<XWindowId> managed(managedBottomToTop.begin(), managedBottomToTop.end());
    std::sort(managed.begin(), managed.end());
    order.reserve(order.size() + rootChildrenBottomToTop.size());
    for (auto child = rootChildrenBottomToTop.rbegin(); child != rootChildrenBottomToTop.rend();
         ++child) {
        if (!std::binary_search(managed.begin(), managed.end(), *child)) order.push_back(*child);
    }
    return order;
}

bool HasClient(std::span<const ClientProcess> clients, XWindowId window,
               std::uint32_t resourceIdMask) {
    // With mask 0x1FFFFF, window 0x3A00007 has base 0x3A00000.
    const std::uint32_t base = window & ~resourceIdMask;
    return std::any_of(clients.begin(), clients.end(),
                       [base](const ClientProcess& client) { return client.clientBase == base; });
}

std::uint32_t ProcessIdOfClient(std::span<const ClientProcess> clients, XWindowId window,
                                std::uint32_t resourceIdMask) {
    // Window 0 would otherwise yield base 0 and match an entry with that base.
    if (window == 0) return 0;
    const std::uint32_t base = window & ~resourceIdMask;
    for (const ClientProcess& client : clients) {
        if (client.clientBase == base) return client.processId;
    }
    return 0;
}

}  // namespace quellmark
