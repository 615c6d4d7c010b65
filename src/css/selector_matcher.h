#pragma once
// Matching selectors against ElementInfo records: one compound against one element, the walk
// over a complex selector's combinators (right to left, with backtracking), and :has().

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "css/element_info.h"
#include "css/selector.h"

namespace qm::css {

struct SiblingRows;

// While one is alive on a thread, the selector matches made there share what they learn of each
// row of siblings that an element or an ancestor stands in: which records of it fail a step of a
// selector, how many match nth-child's list, whether one after a place matches a :has() item.
// Each element of a long row then reads what the elements before it found instead of scanning
// the row again. One lives for the styling of one document on its thread, and the selectors
// matched meanwhile must outlive it; an element's ancestors are the same for its whole row.
class SiblingRowMemos {
public:
    SiblingRowMemos();
    ~SiblingRowMemos();
    SiblingRowMemos(const SiblingRowMemos&) = delete;
    SiblingRowMemos& operator=(const SiblingRowMemos&) = delete;

private:
    std::unique_ptr<SiblingRows> rows_;
    SiblingRows* enclosing_;  // made current again at the end
};

// Whether the complex selector matches the element; ancestors are outermost first.
bool match_selector_entry(const ElementInfo& element, const ComplexSelector& selector,
                          std::span<const ElementInfo> ancestors, PseudoElement mode);
// Whether one compound holds for one element under a pseudo-element request.
bool match_selector_compound(const CompoundSelector& compound, const ElementInfo& element, PseudoElement mode);
// Whether the element, as the anchor of :has(), has a related element matching the compound.
bool match_selector_combinator(const RelativeSelector& relative, const ElementInfo& element);

bool lang_range_matches(std::string_view range, std::string_view lang);
// How many of the records match some compound of the list (request: the element itself).
std::uint32_t count_preceding_siblings_matching(std::span<const ElementInfo> preceding,
                                                const std::vector<CompoundSelector>& list);
// Whether a*n + b = position for some n >= 0.
bool anb_matches(AnB anb, std::int64_t position);

}  // namespace qm::css
