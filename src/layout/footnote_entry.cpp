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
                         footnote_policy,
                         fragment_key};
}

namespace {

canvas::Pt body_height(const FootnoteEntry& entry, canvas::Pt width) {
    if (!entry.body) return canvas::Pt{};
    return pt_nonneg(entry.body->wrap(width, canvas::kPtUnbounded).height);
}

}  // namespace

FootnoteAreaTally FootnoteAreaTally::with(const std::vector<FootnoteEntry>& entries, canvas::Pt width) const {
    FootnoteAreaTally tally = *this;
    if (entries.empty()) return tally;
    if (tally.empty_) {
        const FootnoteEntry& first = entries.front();
        tally.empty_ = false;
        tally.limit_ = first.area_max_height;
        tally.closed_ = pt_nonneg(first.rule_gap);
        if (first.draw_rule) tally.closed_ = canvas::pt_add(tally.closed_, pt_nonneg(first.rule_thickness));
    }
    for (const FootnoteEntry& entry : entries) {
        if (entry.footnote_display == FootnoteDisplay::Block) {
            tally.closed_ = canvas::pt_add(tally.closed_, tally.inline_run_);
            tally.inline_run_ = canvas::Pt{};
            tally.closed_ = canvas::pt_add(tally.closed_, body_height(entry, width));
        } else {
            tally.inline_run_ = canvas::pt_max(tally.inline_run_, body_height(entry, width));
        }
    }
    return tally;
}

canvas::Pt FootnoteAreaTally::stacked_height() const {
    if (empty_) return canvas::Pt{};
    return canvas::pt_add(closed_, inline_run_);
}

canvas::Pt FootnoteAreaTally::height() const {
    const canvas::Pt height = stacked_height();
    return limit_ ? canvas::pt_min(height, pt_nonneg(*limit_)) : height;
}

canvas::Pt stacked_items_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width) {
    return FootnoteAreaTally{}.with(entries, width).stacked_height();
}

canvas::Pt footnote_area_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width) {
    return FootnoteAreaTally{}.with(entries, width).height();
}

std::vector<FootnoteEntry> clone_footnote_entries(const std::vector<FootnoteEntry>& entries) {
    std::vector<FootnoteEntry> copies;
    copies.reserve(entries.size());
    for (const FootnoteEntry& entry : entries) copies.push_back(entry.clone());
    return copies;
}

}  // namespace qm::layout
