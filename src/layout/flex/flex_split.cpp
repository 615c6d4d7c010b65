#include "layout/flex/flex_split.h"

#include "base/numeric.h"
#include "layout/debug_lines.h"
#include "layout/flex/flex_debug.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_line_layout.h"
#include "layout/flex/flex_measure.h"
#include "layout/flex/flex_row_split.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_sub;

// An empty cell: what a child that measures at most this tall stands for in a fixed row.
const Pt kEmptyCellHeight = canvas::pt_from_milli(10);

bool breaks_after(const Flowable& child) { return forces_page_break(child.break_hints().break_after); }
bool breaks_before(const Flowable& child) { return forces_page_break(child.break_hints().break_before); }

Pt less_floored(Pt value, Pt amount) { return pt_nonneg(pt_sub(value, amount)); }

// One of the two items made from a cut child: the item's fields, no basis.
FlexItem cut_item(const FlexItem& item, FlowableBox part) {
    FlexItem cut = item.with_child(std::move(part));
    cut.basis.reset();
    return cut;
}

SplitResult fragments(const FlexFlowable& flex, std::vector<FlexItem> first, std::vector<FlexItem> rest) {
    return SplitPair{flex_copy_line_items(flex, std::move(first), true),
                     flex_copy_line_items(flex, std::move(rest), false)};
}

SplitResult split_single_item_row(const FlexFlowable& flex, Pt w, Pt h) {
    const FlexItem& item = flex.items.front();
    SplitResult parts = item.child->split(w, h);
    if (!parts) return std::nullopt;
    std::vector<FlexItem> first;
    first.push_back(cut_item(item, std::move(parts->first)));
    std::vector<FlexItem> rest;
    rest.push_back(cut_item(item, std::move(parts->rest)));
    return fragments(flex, std::move(first), std::move(rest));
}

SplitResult split_single_column(const FlexFlowable& flex, Pt w, Pt h, Pt gap) {
    const std::size_t n = flex.items.size();
    std::vector<FlexItem> first;
    std::vector<FlexItem> rest;
    Pt remaining = h;
    std::size_t k = 0;
    for (; k < n; ++k) {
        const FlexItem& item = flex.items[k];
        if (k > 0 && breaks_before(*item.child)) break;
        const Pt height = item.child->wrap(w, remaining).height;
        if (height <= remaining) {
            first.push_back(item);
            remaining = less_floored(remaining, height);
            if (k + 1 == n) continue;
            if (breaks_after(*item.child)) {
                ++k;
                break;
            }
            remaining = less_floored(remaining, gap);
            continue;
        }
        if (SplitResult parts = item.child->split(w, remaining)) {
            first.push_back(cut_item(item, std::move(parts->first)));
            rest.push_back(cut_item(item, std::move(parts->rest)));
        } else {
            rest.push_back(item);
        }
        ++k;
        break;
    }
    for (; k < n; ++k) rest.push_back(flex.items[k]);
    if (first.empty() || rest.empty()) return std::nullopt;
    return fragments(flex, std::move(first), std::move(rest));
}

// The multi-line row walk; one per split call. The lines are those of an unbounded height: an
// auto-height container's cached layout holds them already (its wrap has just made it), so the
// walk reads them from there; a definite one lays out the lines it walks.
class RowSplitter {
public:
    RowSplitter(const FlexFlowable& flex, Pt w, Pt h, Pt gap)
        : flex_(flex), w_(w), h_(h), gap_(gap), debug_(split_debug_enabled()) {
        if (!flex.definite_height) {
            layout_ = flex_layout_cached(flex, w, h);
            if ((rows_ = std::get_if<WrappedRows>(&layout_->shape))) {
                lines_.reserve(rows_->lines.size());
                for (const FlexLineLayout& line : rows_->lines) lines_.push_back(line.item_indices);
                return;
            }
        }
        lines_ = flex_measure_items(flex, w, canvas::kPtUnbounded);
    }

    SplitResult run() {
        if (debug_) {
            write_debug_line("flex row split items=" + std::to_string(flex_.items.size()) + " lines=" +
                             std::to_string(lines_.size()) + " columns=" + debug_optional(flex_.grid_columns) +
                             " avail=(" + canvas::debug_text(w_) + "," + canvas::debug_text(h_) +
                             ") row_tracks=" + std::to_string(flex_.row_tracks.size()));
        }
        Pt remaining = h_;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0 && forced_break_between(i)) return split_before(i);
            const std::optional<Pt> fixed = fixed_row_height(i);
            std::optional<HorizontalLineLayout> layout;
            if (!fixed) layout = line_layout(i);
            const Pt height = fixed ? *fixed : layout->line_height;
            if (debug_) {
                write_debug_line("flex row split line=" + std::to_string(i) + " items=" + debug_list(lines_[i]) +
                                 " height=" + canvas::debug_text(height) + " remaining=" + canvas::debug_text(remaining));
            }
            if (SplitResult spanning = split_spanning_block(i, remaining)) return spanning;
            if (height <= remaining) {
                remaining = less_floored(less_floored(remaining, height), gap_);
                continue;
            }
            return split_line(i, remaining, fixed, layout);
        }
        return std::nullopt;
    }

private:
    // Line i laid out at the width and an unbounded height.
    HorizontalLineLayout line_layout(std::size_t i) {
        if (rows_) return rows_->lines[i].line;
        if (!context_) context_ = flex_line_context(flex_, w_);
        return flex_layout_lines(flex_, *context_, lines_[i], w_, canvas::kPtUnbounded);
    }

    bool forced_break_between(std::size_t i) const {
        for (std::uint32_t index : lines_[i - 1]) {
            if (breaks_after(*flex_.items[index].child)) return true;
        }
        for (std::uint32_t index : lines_[i]) {
            if (breaks_before(*flex_.items[index].child)) return true;
        }
        return false;
    }

    // The height row track row_track_offset + line fixes; a percentage never fixes one here,
    // since the rows are measured against an unbounded height.
    std::optional<Pt> fixed_row_height(std::size_t line) const {
        const std::uint64_t index = std::uint64_t{flex_.row_track_offset} + line;
        if (index >= flex_.row_tracks.size()) return std::nullopt;
        return row_track_fixed_height(flex_.row_tracks[index], canvas::kPtUnbounded, flex_.lengths());
    }

    // A one-column grid's item spanning s rows of fixed heights (its places below held by
    // spacers) is cut as one block when the block does not fit.
    SplitResult split_spanning_block(std::size_t i, Pt remaining) const {
        if (!flex_.grid_columns || *flex_.grid_columns != 1 || lines_[i].size() != 1) return std::nullopt;
        const std::uint32_t index = lines_[i].front();
        const Flowable& child = *flex_.items[index].child;
        const std::uint32_t span = child.grid_row_span();
        if (span < 2 || std::uint64_t{index} + span > flex_.items.size()) return std::nullopt;
        Pt block;
        for (std::uint32_t k = 0; k < span; ++k) {
            if (k > 0 && !flex_.items[index + k].child->is_spacer()) return std::nullopt;
            const std::optional<Pt> fixed = fixed_row_height(i + k);
            if (!fixed) return std::nullopt;
            block = pt_add(block, *fixed);
        }
        block = pt_add(block, flex_total_gap(gap_, span));
        if (!(Pt{} < remaining) || !(remaining < block)) return std::nullopt;
        SplitResult parts = child.split_spanning_item(w_, remaining);
        if (!parts) return std::nullopt;
        return flex_split_row_items(flex_, w_, index, static_cast<std::uint32_t>(i), span, std::move(parts->first),
                                    std::move(parts->rest), remaining, pt_sub(block, remaining));
    }

    SplitResult split_line(std::size_t i, Pt remaining, std::optional<Pt> fixed,
                           const std::optional<HorizontalLineLayout>& layout) {
        const FlexLine& line = lines_[i];
        if (!(Pt{} < remaining)) return split_before(i);
        if (line.size() == 1) return split_single_item_line(i, remaining, fixed, layout);
        if (flex_.is_grid() && !fixed) return fragment_grid_row(i, remaining, *layout);
        return split_before(i);
    }

    SplitResult split_single_item_line(std::size_t i, Pt remaining, std::optional<Pt> fixed,
                                       const std::optional<HorizontalLineLayout>& layout) {
        const std::uint32_t index = lines_[i].front();
        const FlexItem& item = flex_.items[index];
        SplitResult parts = item.child->split(w_, remaining);
        if (!parts) {
            const WrapSize natural = item.child->wrap(w_, canvas::kPtUnbounded);
            if (debug_) {
                write_debug_line("flex row split unsplittable line=" + std::to_string(i) + " natural=" +
                                 debug_text(natural) + " fixed_track=" + (fixed ? "true" : "false"));
            }
            if (fixed && natural.height <= kEmptyCellHeight) {
                parts = SplitPair{item.child->clone_box(), item.child->clone_box()};
            }
        }
        if (!parts) return split_before(i);
        if (fixed) {
            return flex_split_row_items(flex_, w_, index, static_cast<std::uint32_t>(i), 1, std::move(parts->first),
                                        std::move(parts->rest), remaining, pt_sub(*fixed, remaining));
        }
        if (flex_.is_grid()) {
            std::vector<FlowableBox> firsts;
            firsts.push_back(std::move(parts->first));
            std::vector<FlowableBox> rests;
            rests.push_back(std::move(parts->rest));
            return flex_split_rows(flex_, w_, lines_[i], static_cast<std::uint32_t>(i), widths_or(layout->main_sizes),
                                   std::move(firsts), std::move(rests), remaining);
        }
        if (i > 0) return split_before(i);
        std::vector<FlexItem> first;
        first.push_back(cut_item(item, std::move(parts->first)));
        std::vector<FlexItem> rest;
        rest.push_back(cut_item(item, std::move(parts->rest)));
        for (std::size_t k = 1; k < lines_.size(); ++k) {
            for (std::uint32_t later : lines_[k]) rest.push_back(flex_.items[later]);
        }
        return fragments(flex_, std::move(first), std::move(rest));
    }

    // Every item of a grid row asked for a grid-row fragment: one that cannot fragment abandons
    // the row, and the row counts as cut only when at least one item was really cut.
    SplitResult fragment_grid_row(std::size_t i, Pt remaining, const HorizontalLineLayout& layout) {
        const FlexLine& line = lines_[i];
        const std::optional<std::vector<Pt>>& widths = column_widths();
        std::vector<FlowableBox> firsts;
        std::vector<FlowableBox> rests;
        bool cut = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const Flowable& child = *flex_.items[line[k]].child;
            Pt width = widths ? (*widths)[line[k] % widths->size()] : layout.main_sizes[k];
            if (child.grid_column_span() >= 2) width = layout.outer_sizes[k];
            if (debug_) {
                write_debug_line("flex grid-row fragment item=" + std::to_string(line[k]) + " width=" +
                                 canvas::debug_text(width) + " basis=" + canvas::debug_text(layout.outer_sizes[k]) +
                                 " remaining=" + canvas::debug_text(remaining));
            }
            FragmentSplit fragment = child.split_grid_row_fragment(width, remaining);
            if (fragment.state == FragmentState::NoCut) return split_before(i);
            cut = cut || fragment.state == FragmentState::Cut;
            firsts.push_back(std::move(fragment.first));
            rests.push_back(std::move(fragment.rest));
        }
        if (cut) {
            if (SplitResult result = flex_split_rows(flex_, w_, line, static_cast<std::uint32_t>(i),
                                                     widths_or(layout.main_sizes), std::move(firsts),
                                                     std::move(rests), remaining)) {
                return result;
            }
        }
        return split_before(i);
    }

    // The column widths of a grid with columns: the fragment's own when it has one per column,
    // else those of the full row whose inflexible columns are widest. Worked out on first need.
    const std::optional<std::vector<Pt>>& column_widths() {
        if (widths_settled_) return widths_;
        widths_settled_ = true;
        if (!flex_.grid_columns || *flex_.grid_columns == 0) return widths_;
        const std::uint32_t columns = *flex_.grid_columns;
        if (flex_.column_widths) {
            if (flex_.column_widths->size() == columns) widths_ = flex_.column_widths;
            return widths_;
        }
        std::optional<Pt> widest;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].size() != columns) continue;
            HorizontalLineLayout layout = line_layout(i);
            if (layout.main_sizes.size() != columns) continue;
            Pt inflexible;
            for (std::uint32_t c = 0; c < columns; ++c) {
                if (c >= flex_.column_tracks.size() || !track_fr(flex_.column_tracks[c])) {
                    inflexible = pt_add(inflexible, layout.main_sizes[c]);
                }
            }
            if (!widest || *widest < inflexible) {
                widest = inflexible;
                widths_ = std::move(layout.main_sizes);
            }
        }
        return widths_;
    }

    std::vector<Pt> widths_or(const std::vector<Pt>& main_sizes) {
        const std::optional<std::vector<Pt>>& widths = column_widths();
        return widths ? *widths : main_sizes;
    }

    // Lines before i in the first fragment, the others in the second, whose line 0 takes the row
    // track of line i.
    SplitResult split_before(std::size_t i) const {
        if (i == 0) return std::nullopt;
        std::vector<FlexItem> first;
        std::vector<FlexItem> rest;
        for (std::size_t k = 0; k < lines_.size(); ++k) {
            for (std::uint32_t index : lines_[k]) (k < i ? first : rest).push_back(flex_.items[index]);
        }
        SplitResult parts = fragments(flex_, std::move(first), std::move(rest));
        auto& second = static_cast<FlexFlowable&>(*parts->rest);
        second.row_track_offset = saturating_u32(std::uint64_t{flex_.row_track_offset} + i);
        seed_layout(static_cast<FlexFlowable&>(*parts->first), 0, i);
        seed_layout(second, i, lines_.size());
        return parts;
    }

    // A fragment of whole lines of an auto-height container lays out as those lines did, unless a
    // grid's column sizing makes a row depend on the others: its cache starts with that layout,
    // so paginating a long container does not lay its remaining lines out again on every page.
    void seed_layout(FlexFlowable& fragment, std::size_t from, std::size_t to) const {
        if (!rows_ || flex_rows_depend_on_each_other(flex_)) return;
        const std::uint32_t base = rows_->lines[from].item_indices.front();
        std::vector<FlexLineLayout> lines(rows_->lines.begin() + static_cast<std::ptrdiff_t>(from),
                                          rows_->lines.begin() + static_cast<std::ptrdiff_t>(to));
        for (FlexLineLayout& line : lines) {
            for (std::uint32_t& index : line.item_indices) index -= base;
        }
        FlexLayout layout;
        layout.line_count = static_cast<std::uint32_t>(lines.size());
        layout.shape = flex_unbounded_rows(fragment, std::move(lines));
        layout.available_width_milli = flex_cache_key_milli(w_);
        layout.available_height_milli = flex_cache_key_milli(canvas::kPtUnbounded);
        fragment.layout_cache->entry = std::make_shared<const FlexLayout>(std::move(layout));
    }

    const FlexFlowable& flex_;
    Pt w_;
    Pt h_;
    Pt gap_;
    // The cached layout of an auto-height container, and its rows.
    std::shared_ptr<const FlexLayout> layout_;
    const WrappedRows* rows_ = nullptr;
    std::optional<FlexLineContext> context_;
    std::vector<FlexLine> lines_;
    bool debug_;
    bool widths_settled_ = false;
    std::optional<std::vector<Pt>> widths_;
};

}  // namespace

std::unique_ptr<FlexFlowable> flex_copy_line_items(const FlexFlowable& source, std::vector<FlexItem> items,
                                                   bool first) {
    std::unique_ptr<FlexFlowable> fragment = FlexFlowable::from_parts(source, std::move(items));
    fragment->hints.break_before = BreakValue::Auto;
    if (first) fragment->hints.break_after = BreakValue::Auto;
    return fragment;
}

SplitResult flex_split(const FlexFlowable& flex, Pt avail_w, Pt avail_h) {
    if (!(Pt{} < avail_h)) return std::nullopt;
    if (flex.main_axis_vertical && flex.multi_line) return std::nullopt;
    const bool single_row = !flex.main_axis_vertical && !flex.multi_line;
    if (single_row) {
        if (flex.items.size() != 1) return std::nullopt;
        return split_single_item_row(flex, avail_w, avail_h);
    }
    if (flex.items.empty()) return std::nullopt;
    const Pt gap = flex_resolve_vertical_gap(flex, avail_h);
    if (flex.main_axis_vertical) return split_single_column(flex, avail_w, avail_h, gap);
    return RowSplitter(flex, avail_w, avail_h, gap).run();
}

}  // namespace qm::layout
