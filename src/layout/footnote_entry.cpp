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

namespace {

canvas::Pt body_height(const FootnoteEntry& entry, canvas::Pt width) {
    if (!entry.body) return canvas::Pt{};
    return pt_nonneg(entry.body->wrap(width, canvas::kPtUnbounded).height);
}

}  // namespace

canvas::Pt stacked_items_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width) {
    if (entries.empty()) return canvas::Pt{};
    const FootnoteEntry& first = entries.front();
    canvas::Pt height = pt_nonneg(first.rule_gap);
    if (first.draw_rule) height = canvas::pt_add(height, pt_nonneg(first.rule_thickness));
    canvas::Pt inline_run;
    for (const FootnoteEntry& entry : entries) {
        if (entry.footnote_display == FootnoteDisplay::Block) {
            height = canvas::pt_add(height, inline_run);
            inline_run = canvas::Pt{};
            height = canvas::pt_add(height, body_height(entry, width));
        } else {
            inline_run = canvas::pt_max(inline_run, body_height(entry, width));
        }
    }
    return canvas::pt_add(height, inline_run);
}

canvas::Pt footnote_area_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width) {
    if (entries.empty()) return canvas::Pt{};
    const canvas::Pt height = stacked_items_height(entries, width);
    const std::optional<canvas::Pt>& limit = entries.front().area_max_height;
    return limit ? canvas::pt_min(height, pt_nonneg(*limit)) : height;
}

std::vector<FootnoteEntry> clone_footnote_entries(const std::vector<FootnoteEntry>& entries) {
    std::vector<FootnoteEntry> copies;
    copies.reserve(entries.size());
    for (const FootnoteEntry& entry : entries) copies.push_back(entry.clone());
    return copies;
}

}  // namespace qm::layout
