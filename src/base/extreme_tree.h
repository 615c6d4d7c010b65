#pragma once

#include <cstddef>
#include <vector>

namespace qm {

// Values in a fixed order and, over each run of them a tree node spans, the one `Prefer` ranks
// first (the highest with std::greater, the lowest with std::less). Finds the first value of a
// stretch that passes a test in O(log n) for a test that a run's preferred value passes whenever
// one of the run's values does (a bound on one side).
template <class T, class Prefer>
class ExtremeTree {
public:
    ExtremeTree() = default;
    explicit ExtremeTree(const std::vector<T>& values) : size_(values.size()) {
        if (values.empty()) return;
        leaves_ = 1;
        while (leaves_ < size_) leaves_ *= 2;
        // Leaves past the values repeat the last one, so no node's extreme is one of no value.
        nodes_.assign(2 * leaves_, values.back());
        for (std::size_t at = 0; at < size_; ++at) nodes_[leaves_ + at] = values[at];
        for (std::size_t node = leaves_; node-- > 1;) {
            const T& left = nodes_[2 * node];
            const T& right = nodes_[2 * node + 1];
            nodes_[node] = Prefer{}(right, left) ? right : left;
        }
    }

    [[nodiscard]] std::size_t size() const { return size_; }

    // The position of the first value in [begin, end) that passes, or `end`; end <= size().
    template <class Passes>
    [[nodiscard]] std::size_t first_passing(std::size_t begin, std::size_t end, const Passes& passes) const {
        if (begin >= end) return end;
        return first_passing(1, 0, leaves_, begin, end, passes);
    }

private:
    template <class Passes>
    std::size_t first_passing(std::size_t node, std::size_t first, std::size_t width, std::size_t begin,
                              std::size_t end, const Passes& passes) const {
        if (first >= end || first + width <= begin || !passes(nodes_[node])) return end;
        if (width == 1) return first;
        const std::size_t half = width / 2;
        const std::size_t left = first_passing(2 * node, first, half, begin, end, passes);
        return left != end ? left : first_passing(2 * node + 1, first + half, half, begin, end, passes);
    }

    std::size_t size_ = 0;
    std::size_t leaves_ = 0;
    std::vector<T> nodes_;
};

}  // namespace qm
