#pragma once
// The pass over values held as var() text, once per element after every declaration block was
// merged: each held text is taken out of the record (whatever the outcome), resolved against the
// element's own custom properties and written into its field; a text that does not resolve
// leaves the field as it was (a margin, padding or border-width side takes its initial value).
// Colours reached through currentcolor see the resolved colour.

#include "style/computed_style.h"

namespace qm::style {

void resolve_pending_var_values(ComputedStyle& style, const ComputedStyle& parent);

}  // namespace qm::style
