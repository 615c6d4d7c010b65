#include "layout/widest_lines.h"

namespace qm::layout {

WidestLines::WidestLines(const std::vector<canvas::Pt>& extents) : size_(extents.size()), tree_(2 * extents.size()) {
    for (std::size_t i = 0; i < size_; ++i) tree_[size_ + i] = extents[i];
    for (std::size_t i = size_; i-- > 1;) tree_[i] = canvas::pt_max(tree_[2 * i], tree_[2 * i + 1]);
}

canvas::Pt WidestLines::widest(std::size_t begin, std::size_t end) const {
    canvas::Pt widest{};
    for (std::size_t lo = begin + size_, hi = end + size_; lo < hi; lo /= 2, hi /= 2) {
        if (lo % 2 == 1) widest = canvas::pt_max(widest, tree_[lo++]);
        if (hi % 2 == 1) widest = canvas::pt_max(widest, tree_[--hi]);
    }
    return widest;
}

}  // namespace qm::layout
