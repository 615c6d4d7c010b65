#pragma once
// Cutting a flex container across pages: between the items of a single-line column, between
// the lines of a wrapping row (and the rows of a grid), and where it must inside an item. The
// fragments are new containers with fresh caches; the container itself is left as it was.

#include <cstdint>
#include <vector>

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

SplitResult flex_split(const FlexFlowable& flex, Pt avail_w, Pt avail_h);
// At the top of a page too short for its first part, the lone item of a row is cut as it
// would be there on its own.
SplitResult flex_split_overflowing_first(const FlexFlowable& flex, Pt avail_w, Pt avail_h);

// A fragment: every setting of `source`, these items, a fresh cache, break-before auto, and
// break-after auto in the first fragment.
std::unique_ptr<FlexFlowable> flex_copy_line_items(const FlexFlowable& source, FlexItems items,
                                                   bool first);

}  // namespace qm::layout
