#include "story/inline_runs.h"

#include <algorithm>

#include "layout/inline_block_layout_flowable.h"
#include "story/text_runs.h"
#include "text/arabic_joining.h"

namespace qm::story {
namespace {

// Cursive letters on both sides of the edge between two inline items join as they would without
// it: a word with an inline element in its middle keeps its joined forms. The shaper sees one
// item at a time, so each side takes the joiner the other gives it.
void join_letters_across_items(StoryItems& items) {
    std::vector<bool> joins_next(items.size(), false);
    bool any = false;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (!items[i].is_inline() || !items[i + 1].is_inline()) continue;
        joins_next[i] = text::letters_join_across(items[i].box.flowable->bidi_text(), items[i + 1].box.flowable->bidi_text());
        any = any || joins_next[i];
    }
    if (!any) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool before = i > 0 && joins_next[i - 1];
        FlowableBox joined = items[i].box.flowable->with_joining_neighbours(before, joins_next[i]);
        if (joined) items[i].box.flowable = std::move(joined);
    }
}

}  // namespace

InlineRunOptions InlineRunOptions::of(const style::ComputedStyle& style) {
    InlineRunOptions options;
    options.text_align = inline_text_align(style);
    options.orphans = style.orphans;
    options.widows = style.widows;
    return options;
}

layout::InlineVerticalAlign layout_alignment(const VerticalAlign& va) {
    return {static_cast<layout::InlineAlignKind>(static_cast<std::uint8_t>(va.kind)), canvas::pt_neg(va.shift)};
}

bool is_float(const layout::Flowable& flowable) { return flowable.is_out_of_flow() && !flowable.is_positioned(); }

bool ends_inline_run(const StoryItem& item) { return !item.is_inline() && !is_float(*item.box.flowable); }

bool is_forced_line_break(const StoryItem& item) { return item.box.flowable->forced_line_break_height().has_value(); }

bool is_inline_space(const StoryItem& item) { return item.is_inline() && item.box.flowable->is_collapsible_space(); }

bool is_absolutely_positioned(const StoryItem& item) {
    return item.box.flowable->is_out_of_flow() && item.box.flowable->is_positioned();
}

bool AdjacentSpaceFilter::keeps(StoryItem& item) {
    if (item.is_inline() && item.box.flowable->holds_collapsible_space()) {
        const bool first = !after_space_;
        after_space_ = true;
        if (first || item.box.flowable->is_collapsible_space()) return first;
        // One inside an inline element's edges leaves them where it collapses.
        FlowableBox edges = item.box.flowable->with_space_collapsed(layout::SpaceCollapse::Silent);
        if (!edges || edges->natural_width().value_or(canvas::Pt{}) <= canvas::Pt{}) return false;
        item.box.flowable = std::move(edges);
        return true;
    }
    if (!item.box.flowable->is_out_of_flow()) after_space_ = false;
    return true;
}

StoryItems without_spaces_beside_blocks(StoryItems items) {
    if (std::none_of(items.begin(), items.end(), ends_inline_run)) return items;
    std::vector<bool> dropped(items.size(), false);
    // Forward: the spaces that open a run; backward: the spaces that close one.
    bool at_edge = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (is_inline_space(items[i])) {
            dropped[i] = dropped[i] || at_edge;
        } else {
            at_edge = ends_inline_run(items[i]);
        }
    }
    at_edge = true;
    for (std::size_t i = items.size(); i-- > 0;) {
        if (is_inline_space(items[i])) {
            dropped[i] = dropped[i] || at_edge;
        } else {
            at_edge = ends_inline_run(items[i]);
        }
    }
    // Compacted in place: a copy would hold a long run of blocks twice at once.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    return items;
}

std::vector<FlowableBox> wrap_inline_runs(StoryItems items, const InlineRunOptions& options) {
    items = without_spaces_beside_blocks(std::move(items));
    join_letters_across_items(items);
    std::vector<FlowableBox> out;
    std::vector<layout::InlineItem> run;
    auto close_run = [&] {
        if (run.empty()) return;
        layout::InlineRun inline_run;
        inline_run.items = layout::InlineItems(std::move(run));
        inline_run.text_align = options.text_align;
        inline_run.no_wrap = options.no_wrap;
        inline_run.orphans = options.orphans;
        inline_run.widows = options.widows;
        // A run beside blocks is an anonymous block box, set like the content of any other block.
        inline_run.snap_to_css_pixels = true;
        out.push_back(std::make_unique<layout::InlineBlockLayoutFlowable>(std::move(inline_run)));
        run.clear();
    };
    AdjacentSpaceFilter spaces;
    for (StoryItem& item : items) {
        if (!spaces.keeps(item)) continue;
        // A float met in a run is placed by its lines; a line break ends one of them.
        if (item.is_inline() || (!run.empty() && (is_float(*item.box.flowable) || is_forced_line_break(item)))) {
            run.push_back(layout::InlineItem{std::move(item.box.flowable), layout_alignment(item.vertical_align)});
            continue;
        }
        close_run();
        out.push_back(std::move(item.box.flowable));
    }
    close_run();
    return out;
}

}  // namespace qm::story
