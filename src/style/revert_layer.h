#pragma once
// revert-layer: each property group a declaration block asked to revert takes its value (and its
// held var() text) from the element's style as it was before the block's cascade layer, the
// layer snapshot. Logical sides are mapped by the element's writing mode and direction at the
// time the pass runs.

#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {

[[nodiscard]] bool revert_layer_requests_empty(const RevertLayerRequests& requests);

void apply_revert_layer_requests(ComputedStyle& element, const RevertLayerRequests& requests,
                                 const ComputedStyle& snapshot);

}  // namespace qm::style
