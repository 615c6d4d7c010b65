#pragma once
// One footnote as pagination handles it: collected from the flowables it places through
// Flowable::footnotes, fitted into the page's footnote area, or carried to a later page.

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "layout/flowable_box.h"

namespace qm::layout {

// The footnote element's `footnote-display`; the codes are the style's.
enum class FootnoteDisplay : std::uint8_t { Block = 0, Inline = 1, Compact = 2 };
// The footnote element's `footnote-policy`; the codes are the style's.
enum class FootnotePolicy : std::uint8_t { Auto = 0, Line = 1, Block = 2 };

struct FootnoteEntry {
    // The area settings: the first entry of a list speaks for the whole footnote area.
    // Height limit of the area; absent means no limit (and is cleared on a carried footnote).
    std::optional<canvas::Pt> area_max_height;
    canvas::Pt rule_thickness;
    canvas::Color rule_color;
    // Added to the area's height whether or not the rule is drawn.
    canvas::Pt rule_gap;
    bool draw_rule = false;

    // The footnote's content; an entry owns it.
    FlowableBox body;
    FootnoteDisplay footnote_display = FootnoteDisplay::Block;
    FootnotePolicy footnote_policy = FootnotePolicy::Auto;
    // Set on both parts of a footnote cut across pages: their Note tags make one element.
    std::optional<std::uint64_t> fragment_key;

    // Every field copied, the body through its clone_box.
    [[nodiscard]] FootnoteEntry clone() const;

    // A footnote whose policy is not `auto` goes on its call's page even past the height limit.
    bool placed_with_call() const { return footnote_policy != FootnotePolicy::Auto; }
    // Only `line` makes a block container cut its content just before the call.
    bool cut_before_call() const { return footnote_policy == FootnotePolicy::Line; }
};

// The height of a footnote area holding `entries` at `width`: the first entry's rule (its
// thickness when it draws one, and its gap always), then each block footnote's height and, for
// each run of consecutive inline footnotes, the tallest of them. Bodies are wrapped at (width,
// unbounded); negative heights count as 0. An empty list takes no height.
[[nodiscard]] canvas::Pt stacked_items_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width);

// The height of a footnote area as footnotes join it batch after batch: the answers of
// stacked_items_height and footnote_area_height for all the entries joined so far, without
// keeping them.
class FootnoteAreaTally {
public:
    // This tally with `entries` joined after the ones before, their bodies wrapped at `width`.
    [[nodiscard]] FootnoteAreaTally with(const std::vector<FootnoteEntry>& entries, canvas::Pt width) const;
    canvas::Pt stacked_height() const;
    // The stacked height capped by the first entry's area limit.
    canvas::Pt height() const;

private:
    bool empty_ = true;
    std::optional<canvas::Pt> limit_;
    // The rule and the footnotes before the open run of inline ones.
    canvas::Pt closed_;
    // The tallest footnote of the open run of inline ones.
    canvas::Pt inline_run_;
};

// stacked_items_height capped by the first entry's area limit (a negative limit counting 0).
[[nodiscard]] canvas::Pt footnote_area_height(const std::vector<FootnoteEntry>& entries, canvas::Pt width);

// The same entries in the same order, each copied with FootnoteEntry::clone.
[[nodiscard]] std::vector<FootnoteEntry> clone_footnote_entries(
    const std::vector<FootnoteEntry>& entries);

}  // namespace qm::layout
