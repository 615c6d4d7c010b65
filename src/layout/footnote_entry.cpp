#include "layout/footnote_entry.h"

#include "layout/flowable.h"

namespace qm::layout {

FootnoteEntry FootnoteEntry::clone() const {
    // Every field named, so that -Wmissing-field-initializers flags a field added later.
    return FootnoteEntry{area_max_height,
                         rule_thickness,
                         rule_color,
                         rule_gap,
                         draw_rule,
                         body ? body->clone_box() : nullptr,
                         footnote_display,
                         footnote_policy};
}

std::vector<FootnoteEntry> clone_footnote_entries(const std::vector<FootnoteEntry>& entries) {
    std::vector<FootnoteEntry> copies;
    copies.reserve(entries.size());
    for (const FootnoteEntry& entry : entries) copies.push_back(entry.clone());
    return copies;
}

}  // namespace qm::layout
