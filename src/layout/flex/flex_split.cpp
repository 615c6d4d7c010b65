#include "layout/flex/flex_split.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>

#include "base/numeric.h"
#include "base/panic.h"
#include "layout/debug_lines.h"
#include "layout/flex/flex_debug.h"
#include "layout/flex/flex_draw.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_line_layout.h"
#include "layout/flex/flex_measure.h"
#include "layout/flex/flex_row_split.h"
#include "layout/small_flowables.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_sub;

bool breaks_after(const Flowable& child) { return forces_page_break(child.break_hints().break_after); }
bool breaks_before(const Flowable& child) { return forces_page_break(child.break_hints().break_before); }
bool avoids_cut(const Flowable& child) { return avoids_break_inside_page(child.break_hints().break_inside); }

Pt less_floored(Pt value, Pt amount) { return pt_nonneg(pt_sub(value, amount)); }

// One of the two items made from a cut child: the item's fields, no basis.
FlexItem cut_item(const FlexItem& item, FlowableBox part) {
    FlexItem cut = item.with_child(std::move(part));
    cut.basis.reset();
    return cut;
}

SplitResult fragments(const FlexFlowable& flex, FlexItems first, FlexItems rest) {
    return SplitPair{flex_copy_line_items(flex, std::move(first), true),
                     flex_copy_line_items(flex, std::move(rest), false)};
}

// Items [0, k) and the first part of item k; the rest of item k and items k + 1 on.
SplitResult cut_at(const FlexFlowable& flex, std::size_t k, SplitPair parts) {
    const FlexItem& item = flex.items[k];
    const FlexItems first = flex.items.slice(0, k).followed_by(std::vector{cut_item(item, std::move(parts.first))});
    const FlexItems rest =
        FlexItems(std::vector{cut_item(item, std::move(parts.rest))}).followed_by(flex.items.slice(k + 1, flex.items.size()));
    return fragments(flex, first, rest);
}

// The cut of one item of a row too tall for the space: its grid-row fragment, or, at the top of a
// page too short for its first part, its cut there as it would be on its own.
FragmentSplit fragment_row_item(const Flowable& child, Pt w, Pt h, bool overflowing_first) {
    FragmentSplit fragment = child.split_grid_row_fragment(w, h);
    if (overflowing_first && fragment.state != FragmentState::Cut) {
        SplitResult parts = child.split_overflowing_first(w, h);
        if (parts && parts->first->wrap(w, h).height <= h) {
            return FragmentSplit{std::move(parts->first), std::move(parts->rest), FragmentState::Cut};
        }
    }
    // An empty cell (an empty slot, or an item whose content went to an earlier page) stands in
    // both parts; it would otherwise keep the row from ever being cut.
    if (fragment.state == FragmentState::NoCut && is_empty_cell(child, w)) {
        fragment = FragmentSplit{child.clone_box(), child.clone_box(), FragmentState::ContentMoved};
    }
    return fragment;
}

// The items of one flex line (indices `line`, laid out `widths` wide) at the top of a page too
// short for one of them: each is cut as it would be there on its own, the others keeping their
// content in the first parts, their boxes going on empty beside the rest. None when an item
// cannot be cut, or when no cut moves any content on.
std::optional<std::pair<std::vector<FlexItem>, std::vector<FlexItem>>> cut_line_overflowing_first(
    const FlexFlowable& flex, const FlexLine& line, const std::vector<Pt>& widths, Pt h) {
    if (widths.size() != line.size()) return std::nullopt;
    std::vector<FlexItem> firsts;
    std::vector<FlexItem> rests;
    bool content_goes_on = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const FlexItem& item = flex.items[line[k]];
        FragmentSplit fragment = fragment_row_item(*item.child, widths[k], h, true);
        // Content moved whole to the rest would come back as tall on the next page.
        if (fragment.state == FragmentState::NoCut ||
            (fragment.state == FragmentState::ContentMoved && !is_empty_cell(*item.child, widths[k]))) {
            return std::nullopt;
        }
        content_goes_on = content_goes_on || !is_empty_cell(*fragment.rest, widths[k]);
        firsts.push_back(item.with_child(std::move(fragment.first)));
        rests.push_back(item.with_child(std::move(fragment.rest)));
    }
    if (!content_goes_on) return std::nullopt;
    return std::pair{std::move(firsts), std::move(rests)};
}

SplitResult split_single_item_row(const FlexFlowable& flex, Pt w, Pt h, bool overflowing_first) {
    const Flowable& item = *flex.items.front().child;
    SplitResult parts = overflowing_first ? item.split_overflowing_first(w, h) : item.split(w, h);
    if (!parts) return std::nullopt;
    return cut_at(flex, 0, std::move(*parts));
}

// A row of several items at the top of a page too short for the first part of one of them.
SplitResult split_row_overflowing_first(const FlexFlowable& flex, Pt w, Pt h) {
    const std::shared_ptr<const FlexLayout> layout = flex_layout_cached(flex, w, canvas::kPtUnbounded);
    const SingleRow* row = std::get_if<SingleRow>(&layout->shape);
    if (row == nullptr || row->line.main_sizes.size() != flex.items.size()) return std::nullopt;
    FlexLine all(flex.items.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::uint32_t>(k);
    auto parts = cut_line_overflowing_first(flex, all, row->line.main_sizes, h);
    if (!parts) return std::nullopt;
    return fragments(flex, FlexItems(std::move(parts->first)), FlexItems(std::move(parts->second)));
}

// An item whose content overflows it past the space h, cut where h ends below its top: whole in
// the first part, its overflow in the rest. None when it cannot be cut there.
std::optional<std::pair<FlexItem, FlexItem>> cut_overflowing_item(const FlexFlowable& flex,
                                                                  const FlexItemOverflow& overflow, Pt h) {
    const FlexItem& item = flex.items[overflow.item_index];
    SplitResult parts = item.child->split(overflow.width, pt_sub(h, overflow.top));
    if (!parts) return std::nullopt;
    return std::pair{item.with_child(std::move(parts->first)), cut_item(item, std::move(parts->rest))};
}

// The first `limit` lines of a row laid out in (w, h): each line's item indices with its layout.
std::vector<std::pair<FlexLine, const HorizontalLineLayout*>> row_lines(const FlexLayout& layout, std::size_t limit) {
    std::vector<std::pair<FlexLine, const HorizontalLineLayout*>> lines;
    if (const auto* row = std::get_if<SingleRow>(&layout.shape)) {
        FlexLine all(row->line.main_sizes.size());
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::uint32_t>(k);
        lines.emplace_back(std::move(all), &row->line);
    } else if (const auto* rows = std::get_if<WrappedRows>(&layout.shape)) {
        for (std::size_t k = 0; k < std::min(rows->size(), limit); ++k)
            lines.emplace_back(rows->items(k), &rows->line(k));
    }
    return lines;
}

// The lines of a row or grid before `line_end` (all of them when it has no more) fit the space
// while content overflowing items of them reaches below: each such item is cut there, whole in
// the first fragment, which keeps those lines' items where they stand. The second goes on from the
// first line of a cut item with the lines after it, each item's overflow in its place and the
// others of those lines left empty as wide as they stood, so that the overflow goes on where its
// item stood.
SplitResult split_overflowing_row_items(const FlexFlowable& flex, Pt w, Pt h, std::size_t line_end) {
    const std::shared_ptr<const FlexLayout> layout = flex_layout_cached(flex, w, h);
    // The lines up to line_end and the one after them, which tells where their items end: each
    // page of a long grid looks at its own lines, not at all those still to come.
    const auto lines = row_lines(*layout, line_end < SIZE_MAX ? line_end + 1 : SIZE_MAX);
    line_end = std::min(line_end, lines.size());
    const std::size_t count = line_end < lines.size() ? lines[line_end].first.front() : flex.items.size();
    std::vector<FlexItem> firsts;
    for (std::size_t i = 0; i < count; ++i) firsts.push_back(flex.items[i]);
    std::vector<std::optional<FlexItem>> rests(count);
    for (const FlexItemOverflow& overflow : flex_item_overflows(flex, w, h, count)) {
        if (overflow.end <= h) continue;
        auto parts = cut_overflowing_item(flex, overflow, h);
        if (!parts) return std::nullopt;
        firsts[overflow.item_index] = std::move(parts->first);
        rests[overflow.item_index] = std::move(parts->second);
    }
    const auto cut_in = [&](std::size_t k) {
        return std::ranges::any_of(lines[k].first, [&](std::uint32_t i) { return rests[i].has_value(); });
    };
    std::size_t first_cut = 0;
    while (first_cut < line_end && !cut_in(first_cut)) ++first_cut;
    if (first_cut == line_end) return std::nullopt;
    // With no lines after them, the lines of cut items end the second fragment.
    std::size_t carried_end = line_end;
    while (count == flex.items.size() && !cut_in(carried_end - 1)) --carried_end;
    std::vector<FlexItem> carried;
    for (std::size_t k = first_cut; k < carried_end; ++k) {
        const auto& [indices, line] = lines[k];
        for (std::size_t position = 0; position < indices.size(); ++position) {
            const std::uint32_t i = indices[position];
            if (rests[i]) {
                carried.push_back(std::move(*rests[i]));
                continue;
            }
            FlexItem place = flex.items[i].with_child(std::make_unique<Spacer>(BreakHints{}, Pt{}));
            place.basis = CssLength::absolute(line->main_sizes[position]);
            place.grow = 0.0f;
            place.shrink = 0.0f;
            carried.push_back(std::move(place));
        }
    }
    const FlexItems rest_items = FlexItems(std::move(carried)).followed_by(flex.items.slice(count, flex.items.size()));
    SplitResult parts = fragments(flex, FlexItems(std::move(firsts)), rest_items);
    auto& first = static_cast<FlexFlowable&>(*parts->first);
    auto& rest = static_cast<FlexFlowable&>(*parts->rest);
    rest.row_track_offset = saturating_u32(std::uint64_t{flex.row_track_offset} + first_cut);
    if (flex.is_grid()) {
        const std::optional<std::vector<Pt>> widths = flex_line_context(flex, w).grid_widths;
        first.column_widths = widths;
        rest.column_widths = widths;
    }
    return parts;
}

// The items of a column placed while they fit, and the first that does not, cut where it can be.
// Placed items whose content overflows them past the space are cut there: their overflow begins
// the second fragment, as what follows them stays in the first. An item that avoids breaks
// inside goes on whole below the others; as the first, it is cut only at the top of a page
// (overflowing_first), so that elsewhere the whole container moves on.
SplitResult split_single_column(const FlexFlowable& flex, Pt w, Pt h, Pt gap, bool overflowing_first) {
    const std::size_t n = flex.items.size();
    Pt remaining = h;
    std::size_t k = 0;
    SplitResult cut;
    for (; k < n; ++k) {
        const FlexItem& item = flex.items[k];
        if (k > 0 && breaks_before(*item.child)) break;
        const Pt height = flex_column_content_height(flex, static_cast<std::uint32_t>(k), w, remaining);
        if (height <= remaining) {
            remaining = less_floored(remaining, height);
            if (k + 1 == n) continue;
            if (breaks_after(*item.child)) {
                ++k;
                break;
            }
            remaining = less_floored(remaining, gap);
            continue;
        }
        if (!avoids_cut(*item.child) || (k == 0 && overflowing_first)) cut = item.child->split(w, remaining);
        break;
    }
    std::vector<FlexItem> first;
    for (std::size_t i = 0; i < k; ++i) first.push_back(flex.items[i]);
    std::vector<FlexItem> rest;
    for (const FlexItemOverflow& overflow : flex_item_overflows(flex, w, h, k)) {
        if (overflow.end <= h) continue;
        // One that cannot be cut stays whole, as it would in a block.
        if (auto parts = cut_overflowing_item(flex, overflow, h)) {
            first[overflow.item_index] = std::move(parts->first);
            rest.push_back(std::move(parts->second));
        }
    }
    std::size_t next = k;
    if (cut) {
        first.push_back(cut_item(flex.items[k], std::move(cut->first)));
        rest.push_back(cut_item(flex.items[k], std::move(cut->rest)));
        ++next;
    }
    if (first.empty() || (next >= n && rest.empty())) return std::nullopt;
    return fragments(flex, FlexItems(std::move(first)), FlexItems(std::move(rest)).followed_by(flex.items.slice(next, n)));
}

// The rows of the container as an unbounded height gives them, sized as its layout sizes them
// (a row-spanning item shares its height among the rows it spans): an auto-height container's
// cached layout holds them already (its wrap has just made it); a definite one's are laid out
// for the walk.
std::shared_ptr<const FlexLayout> unbounded_rows_layout(const FlexFlowable& flex, Pt w, Pt h) {
    if (!flex.definite_height) return flex_layout_cached(flex, w, h);
    return std::make_shared<const FlexLayout>(flex_layout_uncached(flex, w, canvas::kPtUnbounded, false));
}

// The multi-line row walk; one per split call, over the rows of unbounded_rows_layout.
class RowSplitter {
public:
    // overflowing_first: at the top of a page too short for the first row's first part.
    RowSplitter(const FlexFlowable& flex, Pt w, Pt h, Pt gap, bool overflowing_first)
        : flex_(flex),
          w_(w),
          h_(h),
          gap_(gap),
          overflowing_first_(overflowing_first),
          layout_(unbounded_rows_layout(flex, w, h)),
          rows_(std::get_if<WrappedRows>(&layout_->shape)),
          debug_(split_debug_enabled()) {
        QM_VERIFY(rows_ != nullptr);
    }

    SplitResult run() {
        const std::size_t count = line_count();
        if (debug_) {
            write_debug_line("flex row split items=" + std::to_string(flex_.items.size()) + " lines=" +
                             std::to_string(count) + " columns=" + debug_optional(flex_.grid_columns) +
                             " avail=(" + canvas::debug_text(w_) + "," + canvas::debug_text(h_) +
                             ") row_tracks=" + std::to_string(flex_.row_tracks.size()));
        }
        Pt remaining = h_;
        FlexLine previous;
        for (std::size_t i = 0; i < count; ++i) {
            const FlexLine current = line(i);
            if (i > 0 && flex_lines_break_between(flex_, previous, current)) return split_before(i);
            const std::optional<Pt> fixed = fixed_row_height(i);
            std::optional<HorizontalLineLayout> layout;
            if (!fixed) layout = line_layout(i);
            Pt height = fixed ? *fixed : layout->line_height;
            // Rows that an item spanning them sizes go together: a block that does not fit moves
            // on whole, or, at the top, its first row is cut with the item in it.
            const std::optional<Pt> block = spanning_block_height(i, current, height);
            if (block && remaining < *block) {
                if (i > 0) return split_before(i);
                height = *block;
            }
            if (debug_) {
                write_debug_line("flex row split line=" + std::to_string(i) + " items=" + debug_list(current) +
                                 " height=" + canvas::debug_text(height) + " remaining=" + canvas::debug_text(remaining));
            }
            if (std::optional<SplitResult> spanning = split_spanning_block(i, current, remaining))
                return std::move(*spanning);
            if (height <= remaining) {
                remaining = less_floored(less_floored(remaining, height), gap_);
                previous = current;
                continue;
            }
            return split_line(i, current, remaining, fixed, layout);
        }
        return std::nullopt;
    }

private:
    std::size_t line_count() const { return rows_->size(); }

    // The indices of line i's items.
    FlexLine line(std::size_t i) const { return rows_->items(i); }

    const FlexLineContext& context() {
        if (!context_) context_ = flex_line_context(flex_, w_);
        return *context_;
    }

    // Line i laid out at the width and an unbounded height.
    const HorizontalLineLayout& line_layout(std::size_t i) const { return rows_->line(i); }

    // The height row track row_track_offset + line fixes; a percentage never fixes one here,
    // since the rows are measured against an unbounded height.
    std::optional<Pt> fixed_row_height(std::size_t line) const {
        const std::uint64_t index = std::uint64_t{flex_.row_track_offset} + line;
        if (index >= flex_.row_tracks.size()) return std::nullopt;
        return row_track_fixed_height(flex_.row_tracks[index], canvas::kPtUnbounded, flex_.lengths());
    }

    // The height of line i (`height`) and the lines after it that an item of line i spans and
    // sizes, with the gaps between them; none when no item of line i does.
    std::optional<Pt> spanning_block_height(std::size_t i, const FlexLine& current, Pt height) {
        std::size_t end = i + 1;
        for (std::uint32_t index : current) {
            const std::uint32_t span =
                flex_auto_row_span(flex_, *flex_.items[index].child, i, line_count(), canvas::kPtUnbounded);
            end = std::max<std::size_t>(end, i + span);
        }
        if (end == i + 1) return std::nullopt;
        Pt block = pt_add(height, flex_total_gap(gap_, end - i));
        for (std::size_t k = i + 1; k < end; ++k) {
            const std::optional<Pt> fixed = fixed_row_height(k);
            block = pt_add(block, fixed ? *fixed : line_layout(k).line_height);
        }
        return block;
    }

    // A one-column grid's item spanning s rows of fixed heights (its places below held by
    // spacers) is cut as one block when the block does not fit; a block the item cannot be cut
    // with moves on whole. None when line i starts no such block.
    std::optional<SplitResult> split_spanning_block(std::size_t i, const FlexLine& line, Pt remaining) {
        if (!flex_.grid_columns || *flex_.grid_columns != 1 || line.size() != 1) return std::nullopt;
        const std::uint32_t index = line.front();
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
        SplitResult parts = child.split_spanning_item(w_, remaining, overflowing_first_);
        if (!parts) return split_before(i);
        return flex_split_row_items(flex_, w_, index, static_cast<std::uint32_t>(i), span, std::move(parts->first),
                                    std::move(parts->rest), remaining, pt_sub(block, remaining));
    }

    SplitResult split_line(std::size_t i, const FlexLine& line, Pt remaining, std::optional<Pt> fixed,
                           const std::optional<HorizontalLineLayout>& layout) {
        if (!(Pt{} < remaining)) return split_before(i);
        // Overflow of the lines above reaching past the space goes on first; the line follows it.
        if (i > 0) {
            if (SplitResult cut = split_overflowing_row_items(flex_, w_, h_, i)) return cut;
        }
        // A line with an item that avoids breaks inside goes on whole, unless it starts the page.
        if (!(overflowing_first_ && i == 0) &&
            std::ranges::any_of(line, [&](std::uint32_t index) { return avoids_cut(*flex_.items[index].child); })) {
            return split_before(i);
        }
        if (line.size() == 1) return split_single_item_line(i, line, remaining, fixed, layout);
        if (flex_.is_grid() && !fixed) return fragment_grid_row(i, line, remaining, *layout);
        if (overflowing_first_ && i == 0 && !fixed) return split_first_line(line, remaining, *layout);
        return split_before(i);
    }

    // The first line of a wrapping flex row, too tall for the page it starts: its items are cut
    // in parallel, the rest of them making the first line of the second fragment.
    SplitResult split_first_line(const FlexLine& line, Pt remaining, const HorizontalLineLayout& layout) const {
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] != k) return std::nullopt;
        }
        auto parts = cut_line_overflowing_first(flex_, line, layout.main_sizes, remaining);
        if (!parts) return std::nullopt;
        const FlexItems rest = FlexItems(std::move(parts->second))
                                   .followed_by(flex_.items.slice(line.size(), flex_.items.size()));
        return fragments(flex_, FlexItems(std::move(parts->first)), rest);
    }

    SplitResult split_single_item_line(std::size_t i, const FlexLine& line, Pt remaining, std::optional<Pt> fixed,
                                       const std::optional<HorizontalLineLayout>& layout) {
        const std::uint32_t index = line.front();
        const FlexItem& item = flex_.items[index];
        // Cut at the width the line gives it, so that its parts keep the lines it was laid out in.
        const Pt width = item_width(line, 0, line_layout(i));
        SplitResult parts = item.child->split(width, remaining);
        if (!parts && overflowing_first_ && i == 0) parts = item.child->split_overflowing_first(width, remaining);
        if (!parts && debug_) {
            write_debug_line("flex row split unsplittable line=" + std::to_string(i) + " natural=" +
                             debug_text(item.child->wrap(width, canvas::kPtUnbounded)) +
                             " fixed_track=" + (fixed ? "true" : "false"));
        }
        if (!parts && fixed) parts = cut_fixed_row_item(*item.child, width, remaining, overflowing_first_ && i == 0);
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
            return cut_row(i, line, widths_or(layout->main_sizes), std::move(firsts), std::move(rests), remaining);
        }
        if (i > 0) return split_before(i);
        // Line 0 holds item 0 alone: the rest of it goes first in the second fragment.
        return cut_at(flex_, index, std::move(*parts));
    }

    // Every item of a grid row asked for a grid-row fragment: one that cannot fragment abandons
    // the row, and the row counts as cut only when at least one item was really cut.
    SplitResult fragment_grid_row(std::size_t i, const FlexLine& line, Pt remaining, const HorizontalLineLayout& layout) {
        std::vector<FlowableBox> firsts;
        std::vector<FlowableBox> rests;
        bool cut = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const Flowable& child = *flex_.items[line[k]].child;
            const Pt width = item_width(line, k, layout);
            if (debug_) {
                write_debug_line("flex grid-row fragment item=" + std::to_string(line[k]) + " width=" +
                                 canvas::debug_text(width) + " basis=" + canvas::debug_text(layout.outer_sizes[k]) +
                                 " remaining=" + canvas::debug_text(remaining));
            }
            FragmentSplit fragment = fragment_row_item(child, width, remaining, overflowing_first_ && i == 0);
            if (fragment.state == FragmentState::NoCut) return split_before(i);
            cut = cut || fragment.state == FragmentState::Cut;
            firsts.push_back(std::move(fragment.first));
            rests.push_back(std::move(fragment.rest));
        }
        if (cut) {
            if (SplitResult result =
                    cut_row(i, line, widths_or(layout.main_sizes), std::move(firsts), std::move(rests), remaining)) {
                return result;
            }
        }
        return split_before(i);
    }

    // The width entry k of a line is laid out at: a flex item's main size; a grid item's column
    // width, or the width an item spanning columns is measured at.
    Pt item_width(const FlexLine& line, std::size_t k, const HorizontalLineLayout& layout) {
        if (!flex_.is_grid()) return layout.main_sizes[k];
        if (flex_.items[line[k]].child->grid_column_span() >= 2) return layout.outer_sizes[k];
        const std::optional<std::vector<Pt>>& widths = column_widths();
        return widths ? (*widths)[line[k] % widths->size()] : layout.main_sizes[k];
    }

    // The column widths of a grid with columns: the fragment's own when it has one per column,
    // else those of the full row whose inflexible columns are widest (the first of equals).
    // Worked out on first need; for lines that run to the end of the laid-out ones, the store
    // keeps the answer for every first line, so each page of a long grid does not walk the rest.
    const std::optional<std::vector<Pt>>& column_widths() {
        if (widths_settled_) return widths_;
        widths_settled_ = true;
        if (!flex_.grid_columns || *flex_.grid_columns == 0) return widths_;
        const std::uint32_t columns = *flex_.grid_columns;
        if (flex_.column_widths) {
            if (flex_.column_widths->size() == columns) widths_ = flex_.column_widths;
            return widths_;
        }
        const FlexRowLines& store = *rows_->store;
        std::optional<std::size_t> widest;
        if (std::size_t{rows_->first} + rows_->count == store.lines.size()) {
            std::call_once(store.widest_found, [&] { store.widest_from = widest_lines_from(store.lines); });
            if (rows_->count > 0) widest = store.widest_from[rows_->first];
        } else {
            std::optional<Pt> width;
            for (std::size_t k = rows_->first; k < std::size_t{rows_->first} + rows_->count; ++k) {
                const std::optional<Pt> measured = inflexible_width(store.lines[k]);
                if (measured && (!width || *width < *measured)) {
                    width = measured;
                    widest = k;
                }
            }
        }
        if (widest) widths_ = store.lines[*widest].line.main_sizes;
        return widths_;
    }

    // The widths of a full row's inflexible columns; none for a row without an entry per column.
    std::optional<Pt> inflexible_width(const FlexLineLayout& row) const {
        const std::uint32_t columns = *flex_.grid_columns;
        if (row.item_indices.size() != columns || row.line.main_sizes.size() != columns) return std::nullopt;
        Pt inflexible;
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (c >= flex_.column_tracks.size() || !track_fr(flex_.column_tracks[c])) {
                inflexible = pt_add(inflexible, row.line.main_sizes[c]);
            }
        }
        return inflexible;
    }

    // For each line, the first widest (inflexible_width) of it and the lines after it.
    std::vector<std::optional<std::uint32_t>> widest_lines_from(const std::vector<FlexLineLayout>& lines) const {
        std::vector<std::optional<std::uint32_t>> widest(lines.size());
        std::optional<Pt> width;
        std::optional<std::uint32_t> at;
        for (std::size_t k = lines.size(); k-- > 0;) {
            const std::optional<Pt> measured = inflexible_width(lines[k]);
            if (measured && (!width || !(*measured < *width))) {
                width = measured;
                at = static_cast<std::uint32_t>(k);
            }
            widest[k] = at;
        }
        return widest;
    }

    std::vector<Pt> widths_or(const std::vector<Pt>& main_sizes) {
        const std::optional<std::vector<Pt>>& widths = column_widths();
        return widths ? *widths : main_sizes;
    }

    // Lines before i in the first fragment, the others in the second, whose line 0 takes the row
    // track of line i. Columns that the whole grid sizes are pinned in both fragments: sized
    // again from the fragment's own items they would move between pages.
    SplitResult split_before(std::size_t i) {
        if (i == 0) return std::nullopt;
        if (SplitResult cut = split_overflowing_row_items(flex_, w_, h_, i)) return cut;
        const std::size_t at = line(i).front();
        SplitResult parts =
            fragments(flex_, flex_.items.slice(0, at), flex_.items.slice(at, flex_.items.size()));
        auto& first = static_cast<FlexFlowable&>(*parts->first);
        auto& second = static_cast<FlexFlowable&>(*parts->rest);
        second.row_track_offset = saturating_u32(std::uint64_t{flex_.row_track_offset} + i);
        if (flex_.is_grid() && context().grid_widths) {
            first.column_widths = context().grid_widths;
            second.column_widths = context().grid_widths;
        }
        seed_layout(first, 0, i);
        seed_layout(second, i, line_count());
        return parts;
    }

    // A fragment of whole lines laid out at an unbounded height (as an auto-height container always
    // is) lays out as those lines did, unless a grid's column sizing makes a row depend on the
    // others: its cache starts with a view of those lines, so paginating a long container neither
    // lays out nor copies its remaining lines on every page.
    void seed_layout(FlexFlowable& fragment, std::size_t from, std::size_t to) const {
        if (flex_rows_depend_on_each_other(fragment)) return;
        keep_rows(fragment, rows_->lines(from, to));
    }

    // Row i cut across the page, its items' first parts and rests given.
    SplitResult cut_row(std::size_t i, const FlexLine& line, std::vector<Pt> widths, std::vector<FlowableBox> firsts,
                        std::vector<FlowableBox> rests, Pt remaining) {
        SplitResult parts = flex_split_rows(flex_, w_, line, static_cast<std::uint32_t>(i), std::move(widths),
                                            std::move(firsts), std::move(rests), remaining);
        if (parts) seed_layout_after_cut_row(static_cast<FlexFlowable&>(*parts->rest), i, line.size());
        return parts;
    }

    // The second fragment of a grid cut across row i begins with the rests of that row's items, a
    // line laid out on its own, and goes on with the lines after it, which lay out as they did
    // where its columns are pinned: a full row (a shorter one would take in items of the next)
    // above which no item spans rows, whose share of their heights would be lost.
    void seed_layout_after_cut_row(FlexFlowable& fragment, std::size_t i, std::size_t lead_items) const {
        if (!flex_.is_grid() || flex_rows_depend_on_each_other(fragment)) return;
        if (i + 1 < line_count() && lead_items != *flex_.grid_columns) return;
        for (std::size_t k = 0; k <= i; ++k)
            for (const std::uint32_t index : line(k))
                if (flex_.items[index].child->grid_row_span() >= 2) return;
        FlexLine lead_line(lead_items);
        for (std::size_t k = 0; k < lead_items; ++k) lead_line[k] = static_cast<std::uint32_t>(k);
        HorizontalLineLayout laid_out =
            flex_layout_lines(fragment, flex_line_context(fragment, w_), lead_line, w_, canvas::kPtUnbounded);
        if (const std::optional<Pt> fixed = flex_fixed_row_height(fragment, 0, canvas::kPtUnbounded))
            laid_out.line_height = *fixed;
        WrappedRows rows = rows_->lines(i + 1, line_count());
        if (!rows.empty()) rows.item_base -= static_cast<std::uint32_t>(lead_items);
        auto lead = std::make_shared<WrappedRows::Lead>(WrappedRows::Lead{FlexLineLayout{lead_line, std::move(laid_out)}});
        rows.lead = lead;
        if (rows.size() > 1) lead->break_after = flex_lines_break_between(fragment, rows.items(0), rows.items(1));
        keep_rows(fragment, std::move(rows));
    }

    // The fragment's cache starts with its layout at an unbounded height made of these rows.
    void keep_rows(FlexFlowable& fragment, WrappedRows rows) const {
        rows.height = flex_unbounded_rows_height(fragment, rows);
        FlexLayout layout;
        layout.line_count = static_cast<std::uint32_t>(rows.size());
        layout.shape = std::move(rows);
        layout.available_width_milli = flex_cache_key_milli(w_);
        layout.available_height_milli = flex_cache_key_milli(canvas::kPtUnbounded);
        const std::int64_t key_w = layout.available_width_milli;
        const std::int64_t key_h = layout.available_height_milli;
        fragment.layout_cache->entries.insert(key_w, key_h, std::make_shared<const FlexLayout>(std::move(layout)));
    }

    const FlexFlowable& flex_;
    Pt w_;
    Pt h_;
    Pt gap_;
    bool overflowing_first_;
    // The layout of unbounded_rows_layout, and its rows.
    std::shared_ptr<const FlexLayout> layout_;
    const WrappedRows* rows_;
    std::optional<FlexLineContext> context_;
    bool debug_;
    bool widths_settled_ = false;
    std::optional<std::vector<Pt>> widths_;
};

}  // namespace

std::unique_ptr<FlexFlowable> flex_copy_line_items(const FlexFlowable& source, FlexItems items,
                                                   bool first) {
    std::unique_ptr<FlexFlowable> fragment = FlexFlowable::from_parts(source, std::move(items));
    fragment->hints.break_before = BreakValue::Auto;
    if (first) fragment->hints.break_after = BreakValue::Auto;
    return fragment;
}

SplitResult flex_split(const FlexFlowable& flex, Pt avail_w, Pt avail_h) {
    if (!(Pt{} < avail_h)) return std::nullopt;
    if (flex.main_axis_vertical) {
        if (flex.multi_line || flex.items.empty()) return std::nullopt;
        return split_single_column(flex, avail_w, avail_h, flex_resolve_vertical_gap(flex, avail_h), false);
    }
    if (!flex.multi_line && flex.items.size() == 1) return split_single_item_row(flex, avail_w, avail_h, false);
    if (flex.wrap(avail_w, avail_h).height <= avail_h) {
        if (SplitResult cut = split_overflowing_row_items(flex, avail_w, avail_h, SIZE_MAX)) return cut;
    }
    if (!flex.multi_line || flex.items.empty()) return std::nullopt;
    const Pt gap = flex_resolve_vertical_gap(flex, avail_h);
    return RowSplitter(flex, avail_w, avail_h, gap, false).run();
}

SplitResult flex_split_overflowing_first(const FlexFlowable& flex, Pt avail_w, Pt avail_h) {
    if (!(Pt{} < avail_h) || flex.items.empty()) return std::nullopt;
    if (flex.main_axis_vertical) {
        if (flex.multi_line) return std::nullopt;
        return split_single_column(flex, avail_w, avail_h, flex_resolve_vertical_gap(flex, avail_h), true);
    }
    if (flex.multi_line) {
        return RowSplitter(flex, avail_w, avail_h, flex_resolve_vertical_gap(flex, avail_h), true).run();
    }
    if (flex.items.size() == 1) return split_single_item_row(flex, avail_w, avail_h, true);
    return split_row_overflowing_first(flex, avail_w, avail_h);
}

}  // namespace qm::layout
