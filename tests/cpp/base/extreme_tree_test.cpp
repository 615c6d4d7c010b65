#include "base/extreme_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace qm {
namespace {

// The answer a scan of the values gives.
template <class Passes>
std::size_t first_passing_by_scan(const std::vector<int>& values, std::size_t begin, std::size_t end,
                                  const Passes& passes) {
    for (std::size_t at = begin; at < end; ++at) {
        if (passes(values[at])) return at;
    }
    return end;
}

// Lengths around powers of two, so the padded leaves past the values are exercised.
TEST(ExtremeTree, FindsWhatAScanFinds) {
    for (std::size_t length : {0U, 1U, 2U, 3U, 5U, 8U, 9U, 17U}) {
        std::vector<int> values;
        for (std::size_t at = 0; at < length; ++at) values.push_back(static_cast<int>((at * 7 + 3) % 11));
        const ExtremeTree<int, std::greater<>> highest(values);
        const ExtremeTree<int, std::less<>> lowest(values);
        for (std::size_t begin = 0; begin <= length; ++begin) {
            for (std::size_t end = begin; end <= length; ++end) {
                for (int bound = -1; bound <= 11; ++bound) {
                    const auto above = [bound](int value) { return value > bound; };
                    const auto at_most = [bound](int value) { return value <= bound; };
                    EXPECT_EQ(highest.first_passing(begin, end, above), first_passing_by_scan(values, begin, end, above))
                        << length << " [" << begin << ", " << end << ") > " << bound;
                    EXPECT_EQ(lowest.first_passing(begin, end, at_most),
                              first_passing_by_scan(values, begin, end, at_most))
                        << length << " [" << begin << ", " << end << ") <= " << bound;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qm
