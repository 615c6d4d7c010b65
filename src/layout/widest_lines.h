#pragma once
// The widest of any run of consecutive lines, in time logarithmic in their count: the parts cut
// from a long run of lines at many heights read few of them.

#include <cstddef>
#include <vector>

#include "canvas/pt.h"

namespace qm::layout {

class WidestLines {
public:
    explicit WidestLines(const std::vector<canvas::Pt>& extents);
    // The widest extent of lines [begin, end), 0 for none.
    canvas::Pt widest(std::size_t begin, std::size_t end) const;

private:
    std::size_t size_;
    // A segment tree: the leaves from size_ on, each node the widest of its two children.
    std::vector<canvas::Pt> tree_;
};

}  // namespace qm::layout
