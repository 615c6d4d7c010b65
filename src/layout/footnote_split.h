#pragma once
// The footnotes of a placed flowable split into those that fit the page's footnote height and
// those carried to a later page, in order: once one does not fit, it and all after it wait.

#include <functional>
#include <vector>

#include "canvas/pt.h"
#include "layout/footnote_entry.h"

namespace qm::layout {

// The height a list of entries takes when stacked; the paginator supplies it with its layout
// parameters bound.
using StackedFootnotesHeight = std::function<canvas::Pt(const std::vector<FootnoteEntry>& entries)>;

struct FootnoteSplit {
    std::vector<FootnoteEntry> fitting;
    std::vector<FootnoteEntry> carried;
};

// The first entry's height limit (negative read as 0) governs; without one every entry fits.
// An entry placed with its call fits whatever the height. Every output entry is a copy.
[[nodiscard]] FootnoteSplit split_footnotes_by_height(const std::vector<FootnoteEntry>& entries,
                                                      const StackedFootnotesHeight& stacked_height);

}  // namespace qm::layout
