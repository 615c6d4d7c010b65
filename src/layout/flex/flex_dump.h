#pragma once
// The dump of a flex or grid container: its settings on the flowable's line, its track lists as
// detail lines, and each item's flex values as the prefix of its child.

#include <string>
#include <utility>
#include <vector>

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

// The text after the kind name; `details` get the track lines, `children` the items.
[[nodiscard]] std::string describe_flex(const FlexFlowable& flex, std::vector<std::string>& details,
                                        std::vector<std::pair<const Flowable*, std::string>>& children);

}  // namespace qm::layout
