#include "platform/linux/list_phantoms.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace quellmark {

std::size_t ListPhantoms::AsksAllowed() const {
    return distrusted_ ? kAsksWhileDistrusted : std::numeric_limits<std::size_t>::max();
}

void ListPhantoms::Answered(std::size_t asked, std::span<const XWindowId> phantoms) {
    phantoms_.insert(phantoms.begin(), phantoms.end());
    if (phantoms.size() >= kPhantomsToDistrust) {
        distrusted_ = true;
    } else if (asked > 0 && phantoms_.empty()) {
        // Every id it was asked after was a window, and it names no phantom
        // any more: the list tells the truth again. (A list that keeps its
        // phantoms gains nothing by naming one real window among them.)
        distrusted_ = false;
    }
}

void ListPhantoms::WindowMade(XWindowId id) { phantoms_.erase(id); }

void ListPhantoms::KeepListed(std::span<const XWindowId> listed) {
    if (phantoms_.empty()) return;
    std::vector<XWindowId> sorted(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    std::erase_if(phantoms_, [&](XWindowId id) {
        return !std::binary_search(sorted.begin(), sorted.end(), id);
    });
}

}  // namespace quellmark
