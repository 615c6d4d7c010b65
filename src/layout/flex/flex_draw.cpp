#include "layout/flex/flex_draw.h"

#include <algorithm>

#include "base/panic.h"
#include "layout/debug_lines.h"
#include "layout/flex/flex_debug.h"
#include "layout/flex/flex_measure.h"
#include "text/layout_timer.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_half_milli;
using canvas::pt_max;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;

bool grow_free(const FlexFlowable& flex, std::span<const std::uint32_t> indices) {
    float sum = -0.0f;
    for (std::uint32_t i : indices) sum += flex.items[i].grow;
    return sum == 0.0f;
}

// Absent main-axis margins over the listed items: left and right, or top and bottom.
std::int32_t auto_margin_count(const FlexFlowable& flex, std::span<const std::uint32_t> indices, Pt w,
                               bool vertical) {
    std::int32_t count = 0;
    for (std::uint32_t i : indices) {
        const std::optional<MarginSet> margins = flex.items[i].child->margins(w);
        if (!margins) continue;
        if (vertical) {
            count += !margins->top + !margins->bottom;
        } else {
            count += !margins->left + !margins->right;
        }
    }
    return count;
}

// justify-content over a line, unless auto margins take the free space.
FlexSpacing justify_line(const FlexFlowable& flex, std::span<const std::uint32_t> indices, Pt free, Pt gap,
                         bool space_allowed, std::int32_t auto_margins) {
    if (auto_margins > 0) return FlexSpacing{Pt{}, gap, pt_div_int(pt_nonneg(free), auto_margins)};
    return flex_distribute(flex.justify_content, free, static_cast<std::int32_t>(indices.size()), gap, space_allowed);
}

struct BaselineGroups {
    std::optional<Pt> first;
    std::optional<Pt> last;
};

bool margin_rows_present(const MarginSet& margins) { return margins.top && margins.bottom; }

// The draw of one layout; records are appended in placement order.
class Placer {
public:
    Placer(const FlexFlowable& flex, Pt x, Pt y, Pt w, Pt h, Pt hgap, Pt vgap, std::size_t item_end,
           std::vector<FlexDrawRecord>& records)
        : flex_(flex), x_(x), y_(y), w_(w), h_(h), hgap_(hgap), vgap_(vgap), item_end_(item_end), records_(records) {}

    void single_row(const SingleRow& row) {
        const HorizontalLineLayout& line = row.line;
        const Pt s = line.line_height;
        std::vector<std::uint32_t> in_flow;
        Pt used;
        for (std::uint32_t i = 0; i < flex_.items.size(); ++i) {
            used = pt_add(used, line.main_sizes[i]);
            if (!flex_.items[i].child->is_out_of_flow()) in_flow.push_back(i);
        }
        const Pt free = pt_sub(pt_sub(w_, used), flex_total_gap(hgap_, in_flow.size()));
        const FlexSpacing spacing = justify_line(flex_, in_flow, free, hgap_, grow_free(flex_, in_flow),
                                                 auto_margin_count(flex_, in_flow, w_, false));
        const BaselineGroups groups = baseline_groups(in_flow, line, true);
        Pt cursor = spacing.lead;
        for (std::uint32_t i = 0; i < flex_.items.size(); ++i) {
            if (flex_.items[i].child->is_out_of_flow()) {
                place_out_of_flow(i, s);
                continue;
            }
            const RowItem item{
                .index = i, .position = i, .s = s, .top = y_, .width_through_ratio = row.ratio_sizes[i].has_value()};
            place_row_item(item, line, groups, spacing, cursor);
        }
    }

    void wrapped_rows(const WrappedRows& rows) {
        if (rows.empty()) return;
        const Pt free =
            pt_nonneg(pt_sub(rows.height, pt_add(rows.line_heights(), flex_total_gap(vgap_, rows.size()))));
        const FlexSpacing lines_spacing = align_lines(free, rows.size(), vgap_);
        const bool snap = flex_.is_grid() && flex_.row_tracks.all_auto();
        const bool reversed = flex_.wrap_reverse != flex_.cross_reversed;
        Pt top = pt_add(y_, lines_spacing.lead);
        const auto cross_size = [&](Pt top_edge, Pt height) {
            return snap ? pt_nonneg(pt_sub(pt_snap_to_css_pixel(pt_add(top_edge, height)), pt_snap_to_css_pixel(top_edge)))
                        : height;
        };
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const FlexLine indices = rows.items(n);
            // Lines hold ascending runs of items, so no later line holds one before item_end_.
            if (!indices.empty() && indices.front() >= item_end_) break;
            const HorizontalLineLayout& line = rows.line(n);
            const Pt height = line.line_height;
            const Pt s = cross_size(top, height);
            Pt used;
            for (Pt size : line.main_sizes) used = pt_add(used, size);
            const Pt free_main = pt_sub(pt_sub(w_, used), flex_total_gap(hgap_, indices.size()));
            const std::int32_t margins = flex_.is_grid() ? 0 : auto_margin_count(flex_, indices, w_, false);
            const FlexSpacing spacing = justify_line(flex_, indices, free_main, hgap_, true, margins);
            const BaselineGroups groups = baseline_groups(indices, line, false);
            Pt cursor = spacing.lead;
            for (std::uint32_t k = 0; k < indices.size(); ++k) {
                // An item spanning rows that it sizes is drawn over all of them.
                const std::uint32_t span =
                    flex_auto_row_span(flex_, *flex_.items[indices[k]].child, n, rows.size(), h_);
                Pt spanned = height;
                for (std::size_t r = n + 1; r < n + span; ++r)
                    spanned = pt_add(pt_add(spanned, lines_spacing.spacing), rows.line(r).line_height);
                const RowItem item{.index = indices[k],
                                   .position = k,
                                   .s = span > 1 ? cross_size(top, spanned) : s,
                                   .top = top,
                                   .line_height = spanned,
                                   .wrapping = true,
                                   .reversed = reversed,
                                   .content_height = rows.height};
                place_row_item(item, line, groups, spacing, cursor);
            }
            top = pt_add(pt_add(top, height), lines_spacing.spacing);
        }
    }

    void single_column(const SingleColumn& column) {
        std::vector<std::uint32_t> all(flex_.items.size());
        for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
        const FlexSpacing spacing = column_spacing(all, column.item_sizes, column.height, true);
        Pt cursor = spacing.lead;
        for (std::uint32_t i = 0; i < all.size(); ++i) {
            const WrapSize size = column.item_sizes[i];
            const MarginSet margins = flex_item_margins(*flex_.items[i].child, w_);
            const FlexPlacement placement =
                flex_item_offset(w_, size.width, margins.left.has_value(), margins.right.has_value(), flex_.item_alignment(i));
            const Pt width = placement.stretch ? w_ : size.width;
            const Pt x = flex_.cross_reversed ? pt_sub(pt_sub(pt_add(x_, w_), placement.offset), width)
                                              : pt_add(x_, placement.offset);
            const Pt y = column_main_position(margins, size.height, column.height, spacing, cursor);
            const bool through_ratio = flex_stretched_ratio_size(flex_, i, w_, h_).has_value();
            records_.push_back({i, x, y, width, size.height, through_ratio, false});
        }
    }

    void wrapped_columns(const WrappedColumns& columns) {
        if (columns.columns.empty()) return;
        std::vector<Pt> widths;
        Pt used;
        for (const FlexColumnLayout& column : columns.columns) {
            widths.push_back(column.line.line_width);
            used = pt_add(used, column.line.line_width);
        }
        const std::size_t count = widths.size();
        const Pt free = pt_nonneg(pt_sub(w_, pt_add(used, flex_total_gap(hgap_, count))));
        FlexSpacing lines_spacing;
        if (flex_.align_content == kDistributeSafeCenterOrStretch) {
            const Pt extra = pt_div_int(free, static_cast<std::int32_t>(count));
            for (Pt& width : widths) width = pt_add(width, extra);
            lines_spacing = FlexSpacing{Pt{}, hgap_, Pt{}};
        } else {
            lines_spacing = flex_distribute(flex_.align_content, free, static_cast<std::int32_t>(count), hgap_, true);
        }
        const bool reversed = flex_.cross_reversed != flex_.wrap_reverse;
        Pt offset = lines_spacing.lead;
        for (std::size_t c = 0; c < count; ++c) {
            const FlexColumnLayout& column = columns.columns[c];
            const Pt line_width = widths[c];
            const FlexSpacing spacing = column_spacing(column.item_indices, column.line.item_sizes, columns.height,
                                                       grow_free(flex_, column.item_indices));
            Pt cursor = spacing.lead;
            for (std::uint32_t k = 0; k < column.item_indices.size(); ++k) {
                const std::uint32_t i = column.item_indices[k];
                const WrapSize size = column.line.item_sizes[k];
                const MarginSet margins = flex_item_margins(*flex_.items[i].child, w_);
                const FlexPlacement placement = flex_item_offset(line_width, size.width, margins.left.has_value(),
                                                                 margins.right.has_value(), flex_.item_alignment(i));
                const Pt width = placement.stretch ? line_width : size.width;
                const Pt x = reversed ? pt_sub(pt_add(x_, w_), pt_add(pt_add(offset, placement.offset), width))
                                      : pt_add(pt_add(x_, offset), placement.offset);
                const Pt y = column_main_position(margins, size.height, columns.height, spacing, cursor);
                records_.push_back({i, x, y, width, size.height, false, false});
            }
            offset = pt_add(pt_add(offset, line_width), lines_spacing.spacing);
        }
    }

private:
    // One in-flow item of a horizontal line.
    struct RowItem {
        std::uint32_t index = 0;
        // Its place in the line's lists.
        std::uint32_t position = 0;
        // The line's cross size and top.
        Pt s{};
        Pt top{};
        bool width_through_ratio = false;
        // A line of a wrapping row: its unsnapped height, whether the lines are mirrored, and
        // the content height they are mirrored in.
        Pt line_height{};
        bool wrapping = false;
        bool reversed = false;
        Pt content_height{};
    };

    FlexSpacing align_lines(Pt free, std::size_t count, Pt gap) const {
        if (flex_.align_content == kDistributeSafeCenterOrStretch) return FlexSpacing{Pt{}, gap, Pt{}};
        return flex_distribute(flex_.align_content, free, static_cast<std::int32_t>(count), gap, true);
    }

    FlexSpacing column_spacing(std::span<const std::uint32_t> indices, std::span<const WrapSize> sizes, Pt extent,
                               bool space_allowed) const {
        Pt used;
        for (const WrapSize& size : sizes) used = pt_add(used, size.height);
        const Pt free = pt_sub(pt_sub(extent, used), flex_total_gap(vgap_, indices.size()));
        return justify_line(flex_, indices, free, vgap_, space_allowed, auto_margin_count(flex_, indices, w_, true));
    }

    Pt column_main_position(const MarginSet& margins, Pt h, Pt extent, const FlexSpacing& spacing, Pt& cursor) const {
        const bool start_auto = flex_.main_reversed ? !margins.bottom : !margins.top;
        const bool end_auto = flex_.main_reversed ? !margins.top : !margins.bottom;
        if (start_auto) cursor = pt_add(cursor, spacing.share);
        const Pt y = flex_.main_reversed ? pt_sub(pt_add(y_, extent), pt_add(cursor, h)) : pt_add(y_, cursor);
        cursor = pt_add(pt_add(cursor, h), spacing.spacing);
        if (end_auto) cursor = pt_add(cursor, spacing.share);
        return y;
    }

    // The largest first baseline and the largest depth below a last baseline of the line's
    // baseline-aligned items; the line's lists are read at the item index or at the position.
    BaselineGroups baseline_groups(std::span<const std::uint32_t> indices, const HorizontalLineLayout& line,
                                   bool by_item_index) const {
        BaselineGroups groups;
        for (std::uint32_t n = 0; n < indices.size(); ++n) {
            const std::uint32_t i = indices[n];
            const std::uint8_t a = flex_.item_alignment(i);
            if (a != kAlignBaseline && a != kAlignLastBaseline) continue;
            if (!margin_rows_present(flex_item_margins(*flex_.items[i].child, w_))) continue;
            const std::uint32_t k = by_item_index ? i : n;
            const Pt r = baseline_of(i, k, line, a == kAlignLastBaseline);
            if (a == kAlignBaseline) {
                groups.first = groups.first ? pt_max(*groups.first, r) : r;
            } else {
                const Pt below = pt_sub(line.item_sizes[k].height, r);
                groups.last = groups.last ? pt_max(*groups.last, below) : below;
            }
        }
        return groups;
    }

    Pt baseline_of(std::uint32_t i, std::uint32_t k, const HorizontalLineLayout& line, bool last) const {
        return flex_place_item_for_draw(flex_, i, line.item_sizes[k], line.main_sizes[k], line.outer_sizes[k], w_, last);
    }

    void place_row_item(const RowItem& item, const HorizontalLineLayout& line, const BaselineGroups& groups,
                        const FlexSpacing& spacing, Pt& cursor) {
        const std::uint32_t i = item.index;
        const std::uint32_t k = item.position;
        const Flowable& child = *flex_.items[i].child;
        const WrapSize size = line.item_sizes[k];
        const Pt m = line.main_sizes[k];
        const Pt o = line.outer_sizes[k];
        const MarginSet margins = flex_item_margins(child, w_);
        const std::uint8_t a = flex_.item_alignment(i);

        // Cross offset.
        Pt offset;
        bool stretched = false;
        const Pt room = pt_sub(item.s, size.height);
        if (!margins.top || !margins.bottom) {
            if (!margins.top && !margins.bottom) {
                offset = pt_half_milli(pt_nonneg(room));
            } else if (!margins.top) {
                offset = pt_nonneg(room);
            }
        } else if (a == kAlignEnd) {
            offset = room;
        } else if (a == kAlignCenter) {
            offset = pt_half_milli(room);
        } else if (a == kAlignStretch) {
            stretched = true;
        } else if (a == kAlignBaseline) {
            offset = pt_sub(groups.first.value_or(Pt{}), baseline_of(i, k, line, false));
        } else if (a == kAlignLastBaseline) {
            offset = pt_nonneg(pt_sub(pt_sub(item.s, groups.last.value_or(Pt{})), baseline_of(i, k, line, true)));
        }
        Pt y = pt_add(item.top, offset);
        const bool fill = stretched && child.has_auto_height();
        if (!item.wrapping && flex_.cross_reversed) {
            const Pt extent = fill ? item.s : size.height;
            y = pt_sub(pt_add(y_, pt_sub(item.s, extent)), offset);
        } else if (item.wrapping && item.reversed) {
            const Pt extent = fill ? item.line_height : size.height;
            y = pt_sub(pt_add(y_, item.content_height), pt_add(pt_add(pt_sub(item.top, y_), offset), extent));
        }

        // Main position.
        const bool start_auto = flex_.main_reversed ? !margins.right : !margins.left;
        const bool end_auto = flex_.main_reversed ? !margins.left : !margins.right;
        if (start_auto) cursor = pt_add(cursor, spacing.share);
        const bool grid_slot = item.wrapping && flex_.is_grid();
        const Pt slot = grid_slot ? grid_slot_width(child, i, line.main_sizes, k) : m;
        const Pt slot_offset = grid_slot ? grid_slot_offset(i, margins, slot, size.width) : Pt{};
        const Pt x = flex_.main_reversed ? pt_add(pt_sub(pt_add(x_, w_), pt_add(cursor, slot)), slot_offset)
                                         : pt_add(pt_add(x_, cursor), slot_offset);
        cursor = pt_add(cursor, m);
        if (end_auto) cursor = pt_add(cursor, spacing.share);
        cursor = pt_add(cursor, spacing.spacing);

        // Width and flag.
        bool flexed;
        if (!item.wrapping) {
            flexed = flex_item_width_changed(flex_, i, size.width, o, w_, item.width_through_ratio);
            records_.push_back({i, x, y, flexed ? m : o, item.s, stretched, flexed});
            return;
        }
        if (flex_.is_grid()) {
            flexed = flex_grid_item_stretches(flex_, i, w_) && m <= size.width;
        } else {
            flexed = flex_item_width_changed(flex_, i, size.width, o, w_, item.width_through_ratio);
        }
        const Pt width = flexed && child.grid_column_span() <= 1 ? m : o;
        records_.push_back({i, x, y, width, item.s, stretched, flexed});
    }

    // The width of an item's grid slot: its column's, or for an item spanning columns those it
    // covers and the gaps between them, so that it is aligned within all of them and, reversed,
    // reaches over the columns to its left.
    Pt grid_slot_width(const Flowable& child, std::uint32_t i, std::span<const Pt> main_sizes,
                       std::uint32_t k) const {
        const std::uint32_t span = child.grid_column_span();
        const std::uint32_t columns = flex_.column_count();
        if (span < 2 || std::uint64_t{i % columns} + span > columns || std::size_t{k} + span > main_sizes.size()) {
            return main_sizes[k];
        }
        return flex_span_width(main_sizes, k, span, hgap_);
    }

    // The item's offset in its grid slot of width m, from the slot's left edge. Auto margins
    // push physically; start and end follow the inline direction, so right to left the start
    // is the slot's right edge.
    Pt grid_slot_offset(std::uint32_t i, const MarginSet& margins, Pt m, Pt w) const {
        const Pt room = pt_sub(m, w);
        if (!margins.left && !margins.right) return pt_half_milli(pt_nonneg(room));
        if (!margins.left) return pt_nonneg(room);
        if (!margins.right) return Pt{};
        switch (flex_.item_justification(i)) {
            case kAlignCenter:
                return pt_half_milli(room);
            case kAlignEnd:
            case kAlignLastBaseline:
                return flex_.main_reversed ? Pt{} : room;
            case kAlignStart:
            case kAlignBaseline:
                return flex_.main_reversed ? room : Pt{};
            default:
                return Pt{};
        }
    }

    void place_out_of_flow(std::uint32_t i, Pt s) {
        const Flowable& child = *flex_.items[i].child;
        const WrapSize size = child.positioned_size(w_, s).value_or(WrapSize{});
        const Pt f = pt_sub(w_, size.width);
        Pt offset;
        switch (flex_.justify_content) {
            case kDistributeEnd:
                offset = f;
                break;
            case kDistributeCenter:
                offset = pt_half_milli(f);
                break;
            case kDistributeSafeCenterOrStretch:
            case kDistributeSpaceAround:
            case kDistributeSpaceEvenly:
                offset = pt_half_milli(pt_nonneg(f));
                break;
            default:
                break;
        }
        const Pt x = flex_.main_reversed ? pt_sub(pt_sub(pt_add(x_, w_), offset), size.width) : pt_add(x_, offset);
        const MarginSet margins = flex_item_margins(child, w_);
        const FlexPlacement cross = flex_item_offset(s, size.height, margins.top.has_value(), margins.bottom.has_value(),
                                                     flex_.item_alignment(i));
        const Pt y = flex_.cross_reversed ? pt_sub(pt_add(y_, pt_sub(s, size.height)), cross.offset)
                                          : pt_add(y_, cross.offset);
        records_.push_back({i, x, y, size.width, size.height, false, false});
    }

    const FlexFlowable& flex_;
    Pt x_;
    Pt y_;
    Pt w_;
    // The height the layout was made for.
    Pt h_;
    Pt hgap_;
    Pt vgap_;
    // Lines from the first without an item before it are left out.
    std::size_t item_end_;
    std::vector<FlexDrawRecord>& records_;
};

void paint_record(const FlexFlowable& flex, Canvas& canvas, const FlexDrawRecord& record, Pt w) {
    const bool grid = flex.is_grid();
    const Flowable* current = flex.items[record.item_index].child.get();
    FlowableBox grid_copy;
    if (grid && !flex.definite_height && !flex.column_widths && !flex.row_tracks.empty() && flex.row_tracks.all_auto()) {
        grid_copy = current->variant_copy_a();
    } else if (grid && flex.definite_height) {
        grid_copy = current->variant_copy_b();
    }
    if (grid_copy) current = grid_copy.get();
    FlowableBox snapped_y;
    if (grid && flex.row_tracks.all_auto()) {
        snapped_y = current->pixel_snapped_copy_b();
        if (snapped_y) current = snapped_y.get();
    }
    const bool span_one = grid && record.flexed_width && current->grid_column_span() == 1;
    const bool centred_inline = flex.inline_level && !flex.main_axis_vertical &&
                                (flex.justify_content == kDistributeCenter ||
                                 flex.justify_content == kDistributeSafeCenterOrStretch);
    FlowableBox snapped_x;
    if (span_one || centred_inline) {
        snapped_x = current->pixel_snapped_copy_a();
        if (snapped_x) current = snapped_x.get();
    }
    if (record.flexed_width) {
        current->draw_stretched_with_basis(canvas, record.x, record.y, record.width, grid ? record.width : w,
                                           record.height, record.stretched);
    } else if (flex.main_axis_vertical && record.stretched) {
        current->draw_stretched(canvas, record.x, record.y, record.width, record.height, true);
    } else if (flex.main_axis_vertical) {
        current->draw_fixed_height(canvas, record.x, record.y, record.width, record.height);
    } else if (record.stretched) {
        current->draw_stretched_height(canvas, record.x, record.y, record.width, record.height);
    } else {
        current->draw(canvas, record.x, record.y, record.width, record.height);
    }
    snapped_x.reset();
    snapped_y.reset();
    grid_copy.reset();
}

}  // namespace

FlexSpacing flex_distribute(std::uint8_t value, Pt free, std::int32_t n, Pt gap, bool space_allowed) {
    const Pt positive = pt_nonneg(free);
    switch (value) {
        case kDistributeEnd:
            return {free, gap, Pt{}};
        case kDistributeCenter:
            return {pt_half_milli(free), gap, Pt{}};
        case kDistributeSafeCenterOrStretch:
            return {pt_half_milli(positive), gap, Pt{}};
        case kDistributeSpaceBetween:
            if (n >= 2 && space_allowed) return {Pt{}, pt_add(gap, pt_div_int(positive, n - 1)), Pt{}};
            return {Pt{}, gap, Pt{}};
        case kDistributeSpaceAround:
            if (n >= 1 && space_allowed) {
                const Pt share = pt_div_int(positive, n);
                return {pt_half_milli(share), pt_add(gap, share), Pt{}};
            }
            return {Pt{}, gap, Pt{}};
        case kDistributeSpaceEvenly:
            if (n >= 1 && space_allowed) {
                const Pt share = pt_div_int(positive, n + 1);
                return {share, pt_add(gap, share), Pt{}};
            }
            return {Pt{}, gap, Pt{}};
        default:
            return {Pt{}, gap, Pt{}};
    }
}

FlexPlacement flex_item_offset(Pt avail, Pt item, bool start_present, bool end_present, std::uint8_t align) {
    const Pt free = pt_sub(avail, item);
    if (start_present && end_present) {
        switch (align) {
            case kAlignEnd:
            case kAlignLastBaseline:
                return {free, false};
            case kAlignCenter:
                return {pt_half_milli(free), false};
            case kAlignStretch:
                return {Pt{}, true};
            default:
                return {Pt{}, false};
        }
    }
    if (!start_present && end_present) return {pt_nonneg(free), false};
    if (!start_present && !end_present) return {pt_half_milli(pt_nonneg(free)), false};
    return {Pt{}, false};
}

Pt flex_place_item_for_draw(const FlexFlowable& flex, std::uint32_t i, WrapSize size, Pt main, Pt outer, Pt w,
                            bool last) {
    QM_VERIFY(i < flex.items.size());
    const Flowable& child = *flex.items[i].child;
    // An item aligned by its baseline does not stretch: no row height gives it a width.
    const Pt reference =
        flex_item_width_changed(flex, i, size.width, outer, w, false) ? main : outer;
    const std::optional<Pt> baseline = last ? child.last_baseline(reference) : child.first_baseline(reference);
    if (baseline) return *baseline;
    const std::optional<MarginSet> margins = child.margins(w);
    const Pt bottom = margins && margins->bottom ? *margins->bottom : Pt{};
    return pt_nonneg(pt_sub(size.height, bottom));
}

int compare_flex_order(const FlexFlowable& flex, const FlexDrawRecord& a, const FlexDrawRecord& b) {
    QM_VERIFY(a.item_index < flex.items.size() && b.item_index < flex.items.size());
    const FlexItem& first = flex.items[a.item_index];
    const FlexItem& second = flex.items[b.item_index];
    if (first.order != second.order) return first.order < second.order ? -1 : 1;
    const bool first_positioned = first.child->is_positioned();
    const bool second_positioned = second.child->is_positioned();
    if (first_positioned != second_positioned) return first_positioned ? 1 : -1;
    if (a.item_index != b.item_index) return a.item_index < b.item_index ? -1 : 1;
    return 0;
}

std::vector<FlexDrawRecord> flex_draw_records(const FlexFlowable& flex, const FlexLayout& layout, Pt x, Pt y,
                                              Pt w, Pt h, std::size_t item_end) {
    std::vector<FlexDrawRecord> records;
    records.reserve(std::min(flex.items.size(), item_end));
    Placer placer(flex, x, y, w, h, flex_resolve_horizontal_gap(flex, w), flex_resolve_vertical_gap(flex, h), item_end,
                  records);
    std::visit(
        [&](const auto& shape) {
            using Shape = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<Shape, SingleRow>) {
                QM_VERIFY(shape.line.item_sizes.size() == flex.items.size() &&
                          shape.ratio_sizes.size() == flex.items.size());
                placer.single_row(shape);
            } else if constexpr (std::is_same_v<Shape, WrappedRows>) {
                placer.wrapped_rows(shape);
            } else if constexpr (std::is_same_v<Shape, SingleColumn>) {
                QM_VERIFY(shape.item_sizes.size() == flex.items.size());
                placer.single_column(shape);
            } else {
                placer.wrapped_columns(shape);
            }
        },
        layout.shape);
    return records;
}

std::optional<Pt> flex_first_baseline(const FlexFlowable& flex, Pt w) {
    const Pt h = flex_effective_height(flex, canvas::kPtUnbounded);
    const std::shared_ptr<const FlexLayout> layout = flex_layout_cached(flex, w, h);
    const std::vector<FlexDrawRecord> records = flex_draw_records(flex, *layout, Pt{}, Pt{}, w, h);
    const FlexDrawRecord* first = nullptr;
    for (const FlexDrawRecord& record : records) {
        if (flex.items[record.item_index].child->is_out_of_flow()) continue;
        if (first == nullptr || compare_flex_order(flex, record, *first) < 0) first = &record;
    }
    if (first == nullptr) return std::nullopt;
    const std::optional<Pt> baseline = flex.items[first->item_index].child->first_baseline(first->width);
    return pt_add(first->y, baseline.value_or(first->height));
}

std::vector<FlexItemOverflow> flex_item_overflows(const FlexFlowable& flex, Pt w, Pt avail_h, std::size_t count) {
    const std::shared_ptr<const FlexLayout> layout = flex_layout_cached(flex, w, avail_h);
    std::vector<FlexItemOverflow> overflows;
    for (const FlexDrawRecord& record :
         flex_draw_records(flex, *layout, Pt{}, Pt{}, w, flex_effective_height(flex, avail_h), count)) {
        const Flowable& child = *flex.items[record.item_index].child;
        if (record.item_index >= count || child.is_out_of_flow()) continue;
        if (const std::optional<Pt> end = child.overflow_end(record.width, avail_h)) {
            overflows.push_back({record.item_index, record.y, record.width, pt_add(record.y, *end)});
        }
    }
    return overflows;
}

void flex_draw(const FlexFlowable& flex, Canvas& canvas, Pt x, Pt y, Pt w, Pt h) {
    const text::LayoutTimerStart start = text::start_layout_timer();
    if (flex.items.empty()) {
        text::finish_layout_timer("layout.flex.draw", start);
        return;
    }
    // A grid or column of auto height with a min-height or max-height fills the height it is
    // drawn in: its items flex into the clamped height.
    const bool limited = (flex.is_grid() || flex.main_axis_vertical) && !flex.definite_height && flex.height_limited;
    const std::shared_ptr<const FlexLayout> shared =
        limited ? std::make_shared<const FlexLayout>(flex_layout_uncached(flex, w, h, true))
                : flex_layout_cached(flex, w, h);
    const FlexLayout& layout = *shared;
    if (const auto* rows = std::get_if<WrappedRows>(&layout.shape); rows && split_debug_enabled()) {
        std::vector<Pt> heights;
        heights.reserve(rows->size());
        for (std::size_t k = 0; k < rows->size(); ++k) heights.push_back(rows->line(k).line_height);
        write_debug_line("flex row draw items=" + std::to_string(flex.items.size()) + " lines=" +
                         std::to_string(rows->size()) + " container=" + canvas::debug_text(rows->height) +
                         " heights=" + debug_list(heights));
    }
    // The gaps resolve against the height the layout was made for.
    const Pt laid_out_h = limited ? h : flex_effective_height(flex, h);
    std::vector<FlexDrawRecord> records = flex_draw_records(flex, layout, x, y, w, laid_out_h);
    std::stable_sort(records.begin(), records.end(), [&](const FlexDrawRecord& a, const FlexDrawRecord& b) {
        return compare_flex_order(flex, a, b) < 0;
    });
    // Readers follow the document, whatever order the items are painted in; an empty grid slot
    // has no place in it.
    const auto document_position = [&](const FlexDrawRecord& record) {
        return flex.items[record.item_index].document_position;
    };
    std::optional<std::uint32_t> previous;
    bool reordered = false;
    for (const FlexDrawRecord& record : records) {
        const std::optional<std::uint32_t> position = document_position(record);
        if (!position) continue;
        reordered = reordered || (previous && *position < *previous);
        previous = position;
    }
    for (const FlexDrawRecord& record : records) {
        std::optional<canvas::DocumentIndexGuard> document_index;
        if (reordered)
            if (const std::optional<std::uint32_t> position = document_position(record))
                document_index.emplace(canvas, *position);
        paint_record(flex, canvas, record, w);
    }
    text::finish_layout_timer("layout.flex.draw", start);
}

}  // namespace qm::layout
