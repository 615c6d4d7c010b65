#include "layout/flex/flex_measure.h"

#include "base/panic.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_line_layout.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;
using Kind = CssLength::Kind;

const FlexItem& item_at(const FlexItems& items, std::uint32_t i) {
    QM_VERIFY(i < items.size());
    return items[i];
}

// Right + left margins at base_w, absent ones and "no margin information" as 0.
Pt side_margins(const Flowable& child, Pt base_w) {
    const std::optional<MarginSet> margins = child.margins(base_w);
    if (!margins) return Pt{};
    return pt_add(margins->right.value_or(Pt{}), margins->left.value_or(Pt{}));
}

}  // namespace

Pt flex_resolve_horizontal_gap(const FlexFlowable& flex, Pt avail_w) {
    return pt_nonneg(flex.lengths().resolve(flex.horizontal_gap, avail_w));
}

Pt flex_resolve_vertical_gap(const FlexFlowable& flex, Pt avail_h) {
    const CssLength& gap = flex.vertical_gap;
    if (!is_bounded(avail_h)) {
        if (gap.is(Kind::Percent)) return Pt{};
        if (gap.is(Kind::Calc) && has_percentage_part(gap)) {
            css::CalcLength without_percentage = gap.calc_value();
            without_percentage.percent = 0.0f;
            return pt_nonneg(flex.lengths().resolve(CssLength::calc(without_percentage), avail_h));
        }
    }
    return pt_nonneg(flex.lengths().resolve(gap, avail_h));
}

Pt flex_total_gap(Pt gap, std::size_t n) {
    if (n <= 1) return Pt{};
    return canvas::pt_mul_int(gap, static_cast<std::int64_t>(n - 1));
}

Pt flex_span_width(std::span<const Pt> widths, std::size_t first, std::uint32_t span, Pt gap) {
    Pt sum;
    for (std::size_t c = first; c < first + span; ++c) sum = pt_add(sum, widths[c]);
    return pt_add(sum, flex_total_gap(gap, span));
}

std::optional<Pt> flex_fit_content_width(const Flowable& child, Pt avail) {
    const std::optional<Pt> min = child.min_content_width(avail);
    const std::optional<Pt> max = child.max_content_width(avail);
    if (!min || !max) return std::nullopt;
    return pt_min(*max, pt_max(*min, avail));
}

std::optional<Pt> flex_base_size(const FlexFlowable& flex, std::uint32_t i, const CssLength& basis, Pt w) {
    const Flowable& child = *item_at(flex.items, i).child;
    std::optional<Pt> size;
    switch (basis.kind()) {
        case Kind::Auto:
        case Kind::Inherit:
        case Kind::Initial:
            return std::nullopt;
        case Kind::Content:
        case Kind::MaxContent:
            size = child.max_content_width(w);
            if (size) size = pt_snap_to_css_pixel(*size);
            break;
        case Kind::MinContent:
            size = child.min_content_width(w);
            if (size) size = pt_snap_to_css_pixel(*size);
            break;
        case Kind::FitContent:
            size = flex_fit_content_width(child, w);
            break;
        default: {
            size = child.outer_width(flex.lengths().resolve(basis, w), w);
            break;
        }
    }
    if (!size) return std::nullopt;
    return pt_nonneg(*size);
}

std::optional<RatioSize> flex_stretched_ratio_size(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h) {
    const Pt cross = flex.main_axis_vertical ? w : h;
    if (flex.is_grid() || flex.multi_line || !is_fillable(cross)) return std::nullopt;
    if (flex.item_alignment(i) != kAlignStretch) return std::nullopt;
    const Flowable& child = *item_at(flex.items, i).child;
    const MarginSet margins = flex_item_margins(child, w);
    if (flex.main_axis_vertical ? !margins.left || !margins.right : !margins.top || !margins.bottom) return std::nullopt;
    return child.size_through_ratio(
        flex.main_axis_vertical ? RatioTransfer::HeightFromWidth : RatioTransfer::WidthFromHeight, cross, w);
}

std::optional<Pt> flex_item_base_size(const FlexFlowable& flex, std::uint32_t i, Pt w) {
    const FlexItem& item = item_at(flex.items, i);
    if (!item.basis) return std::nullopt;
    return flex_base_size(flex, i, *item.basis, w);
}

Pt flex_content_width(const Flowable& child, Pt w, Pt h) {
    const std::optional<Pt> natural = child.natural_width();
    return natural ? *natural : child.wrap_width(w, h);
}

Pt flex_unflexed_content_width(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h) {
    const FlexItem& item = item_at(flex.items, i);
    const Pt fitted = pt_nonneg(pt_min(flex_content_width(*item.child, w, h), w));
    if (flex.is_grid() || item.shrink > 0.0f) return fitted;
    const std::optional<Pt> max_content = item.child->max_content_width(w);
    return max_content && fitted < *max_content ? *max_content : fitted;
}

WrapSize FlexItemMeasure::take(const Flowable& child, Pt h) const {
    switch (kind) {
        case Kind::Empty: return WrapSize{};
        case Kind::Wrap: return child.wrap(size, h);
        case Kind::StretchedWithBasis: return child.wrap_stretched_with_basis(size, percent_base, h);
    }
    return WrapSize{};
}

std::vector<FlexLine> flex_measure_items(const FlexFlowable& flex, Pt w, Pt h) {
    std::vector<FlexLine> lines;
    const std::size_t n = flex.items.size();
    if (n == 0) return lines;
    if (!flex.multi_line) {
        FlexLine all(n);
        for (std::uint32_t i = 0; i < n; ++i) all[i] = i;
        lines.push_back(std::move(all));
        return lines;
    }
    if (flex.is_grid()) {
        const std::uint32_t k = flex.column_count();
        lines.reserve(n / k + 1);
        for (std::size_t start = 0; start < n; start += k) {
            FlexLine line;
            const std::size_t end = std::min(n, start + k);
            line.reserve(end - start);
            for (std::size_t i = start; i < end; ++i) line.push_back(static_cast<std::uint32_t>(i));
            lines.push_back(std::move(line));
        }
        return lines;
    }
    const Pt gap = flex_resolve_horizontal_gap(flex, w);
    FlexLine current;
    Pt length;
    for (std::uint32_t i = 0; i < n; ++i) {
        const FlexItem& item = flex.items[i];
        Pt size;
        if (std::optional<Pt> base = flex_item_base_size(flex, i, w)) {
            size = *base;
        } else if (item.grow > 0.0f) {
            size = Pt{};
        } else {
            size = flex_unflexed_content_width(flex, i, w, h);
        }
        if (!current.empty()) {
            const Pt candidate = pt_add(length, gap);
            if (pt_add(candidate, size) > w) {
                lines.push_back(std::move(current));
                current = {};
                length = Pt{};
            } else {
                length = candidate;
            }
        }
        current.push_back(i);
        length = pt_add(length, size);
    }
    lines.push_back(std::move(current));
    return lines;
}

std::optional<Pt> flex_intrinsic_width(const FlexFlowable& flex, Pt w, IntrinsicWidth kind) {
    const std::size_t n = flex.items.size();
    if (n == 0) return Pt{};
    // A fragment of a grid whose columns the whole grid sized is laid out in those columns, and
    // measuring its items would walk all the rows still to come on every page.
    if (const std::vector<Pt>* pinned = flex_pinned_column_widths(flex)) {
        Pt columns;
        for (const Pt width : *pinned) columns = pt_add(columns, width);
        return pt_add(columns, flex_total_gap(flex_resolve_horizontal_gap(flex, w), pinned->size()));
    }
    QM_VERIFY(flex.layout_cache != nullptr);
    return flex.layout_cache->intrinsic_widths.answer(kind, w, [&]() -> std::optional<Pt> {
        const bool summed =
            !flex.main_axis_vertical && (kind == IntrinsicWidth::MaxContent || !flex.multi_line);
        Pt sum;
        Pt widest;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Along a vertical main axis the basis is a height, with no part in the width.
            std::optional<Pt> width = flex.main_axis_vertical ? std::nullopt : flex_item_base_size(flex, i, w);
            if (!width) {
                const Flowable& child = *flex.items[i].child;
                width = kind == IntrinsicWidth::MinContent ? child.min_content_width(w) : child.max_content_width(w);
                if (!width) return std::nullopt;
            }
            sum = pt_add(sum, *width);
            widest = pt_max(widest, *width);
        }
        if (!summed) return widest;
        return pt_add(sum, flex_total_gap(flex_resolve_horizontal_gap(flex, w), n));
    });
}

MarginSet flex_item_margins(const Flowable& child, Pt avail_w) {
    if (std::optional<MarginSet> margins = child.margins(avail_w)) return *margins;
    return MarginSet{Pt{}, Pt{}, Pt{}, Pt{}};
}

bool flex_grid_item_stretches(const FlexFlowable& flex, std::uint32_t i, Pt avail_w) {
    const MarginSet margins = flex_item_margins(*item_at(flex.items, i).child, avail_w);
    return flex.item_justification(i) == kAlignStretch && margins.left && margins.right;
}

Pt flex_item_outer_width(const FlexItems& items, std::uint32_t i, Pt main, Pt w) {
    return pt_nonneg(pt_add(main, side_margins(*item_at(items, i).child, w)));
}

Pt flex_item_inner_width(const FlexItems& items, std::uint32_t i, Pt size, Pt base_w) {
    return pt_nonneg(pt_sub(size, side_margins(*item_at(items, i).child, base_w)));
}

bool flex_item_width_changed(const FlexFlowable& flex, std::uint32_t i, Pt size, Pt current, Pt base_w,
                             bool width_through_ratio) {
    const FlexItem& item = item_at(flex.items, i);
    if (item.basis && !is_auto_like(*item.basis)) return true;
    if (item.grow > 0.0f || item.shrink > 0.0f) return true;
    if (width_through_ratio) return true;
    return pt_sub(size, side_margins(*item.child, base_w)) != current;
}

}  // namespace qm::layout
