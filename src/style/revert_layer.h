#pragma once
// revert and revert-layer: each property group a declaration block asked to revert takes its
// value (and its held var() text) from the element's style as it was before the block's origin
// (revert) or its cascade layer (revert-layer), the snapshot. Logical sides are mapped by the
// element's writing mode and direction at the time the pass runs.

#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {

[[nodiscard]] bool has_revert_requests(const RevertLayerRequests& requests, RevertRequest kind);

// Restores the groups whose request is `kind` from `snapshot`.
void apply_revert_requests(ComputedStyle& element, const RevertLayerRequests& requests, RevertRequest kind,
                           const ComputedStyle& snapshot);

}  // namespace qm::style
