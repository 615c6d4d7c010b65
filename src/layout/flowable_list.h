#pragma once
// Copying a list of owned flowables.

#include <vector>

#include "layout/flowable_box.h"

namespace qm::layout {

// The same flowables in the same order, each copied through its clone_box.
[[nodiscard]] std::vector<FlowableBox> clone_flowable_list(const std::vector<FlowableBox>& flowables);

}  // namespace qm::layout
