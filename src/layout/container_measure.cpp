// The container's measuring answers: natural and intrinsic widths, baselines, box extras and
// the outer limits of its width and height. None lays the children out as a flow; they combine
// the children's own answers with the container's box lengths.

#include <cmath>
#include <mutex>

#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/container_flowable.h"
#include "layout/container_margin_collapse.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;
using Kind = CssLength::Kind;

// The six horizontal lengths (margins, borders, paddings, left and right) at one base.
struct HorizontalEdges {
    Pt margin_left, margin_right, border_left, border_right, padding_left, padding_right;

    Pt margins() const { return pt_add(margin_left, margin_right); }
    Pt borders_and_paddings() const { return pt_sum({border_left, border_right, padding_left, padding_right}); }
    Pt total() const {
        return pt_sum({margin_left, margin_right, border_left, border_right, padding_left, padding_right});
    }
};

HorizontalEdges horizontal_edges(const ContainerFlowable& c, Pt base) {
    const auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, base, c.record().font_size, c.record().root_font_size);
    };
    return HorizontalEdges{resolve(c.record().margin[3]),        resolve(c.record().margin[1]),  resolve(c.record().border_widths[3]),
                           resolve(c.record().border_widths[1]), resolve_padding(c, c.record().padding[3], base),
                           resolve_padding(c, c.record().padding[1], base)};
}

// The width path of natural_width: a width fixed without a containing block.
bool is_fixed_natural_width(const CssLength& width) {
    switch (width.kind()) {
        case Kind::Absolute:
        case Kind::Em:
        case Kind::Rem:
            return true;
        case Kind::Calc:
        case Kind::FontRelative:
        case Kind::Math:
            return !has_percentage_part(width);
        default:
            return false;
    }
}

// The narrower test on `height` of the natural width's aspect-ratio path.
bool is_fixed_natural_height(const CssLength& height) {
    return height.is(Kind::Absolute) || height.is(Kind::Em) || height.is(Kind::Rem) ||
           (height.is(Kind::Calc) && !has_percentage_part(height));
}

// A width, min-width or max-width fixed without a containing block, as a content width.
std::optional<Pt> fixed_content_length(const ContainerFlowable& c, const CssLength& length, const HorizontalEdges& edges) {
    if (!is_fixed_natural_width(length)) return std::nullopt;
    const Pt value = pt_nonneg(css::resolve_length_to_pt(length, Pt{}, c.record().font_size, c.record().root_font_size));
    return c.record().box_sizing_border_box ? pt_nonneg(pt_sub(value, edges.borders_and_paddings())) : value;
}

// The outer width of a content width found without a containing block, within the box's fixed
// min-width and max-width (a percentage waits for that block and counts as none).
Pt outer_within_fixed_limits(const ContainerFlowable& c, Pt content, const HorizontalEdges& edges) {
    Pt width = content;
    if (const std::optional<Pt> max = fixed_content_length(c, c.record().max_width, edges)) width = pt_min(width, *max);
    if (const std::optional<Pt> min = fixed_content_length(c, c.record().min_width, edges)) width = pt_max(width, *min);
    return pt_add(width, edges.total());
}

// The width that an aspect ratio gives a fixed height; a negative ratio gives a negative width.
Pt ratio_width(float ratio, Pt height) {
    if (!std::isfinite(ratio)) return Pt{};
    return canvas::pt_from_f32(canvas::pt_to_f32(height) * ratio);
}

// The border-box size of a resolved style length along one axis, `edges` being that axis's
// borders and paddings: a border box never smaller than its borders and paddings.
Pt border_box_of_length(const ContainerFlowable& c, Pt value, Pt edges) {
    const Pt v = pt_nonneg(value);
    return c.record().box_sizing_border_box ? pt_max(v, edges) : pt_add(v, edges);
}

// The same with the axis's margins around it, `extras` holding the margins, borders and paddings.
Pt outer_size_of_length(const ContainerFlowable& c, Pt value, Pt extras, Pt margins) {
    return pt_add(border_box_of_length(c, value, pt_sub(extras, margins)), margins);
}

// The content keyword answers of outer_min_width and outer_max_width.
std::optional<Pt> keyword_outer_width(const ContainerFlowable& c, const CssLength& limit, Pt avail_w) {
    switch (limit.kind()) {
        case Kind::Content:
        case Kind::MaxContent:
            return c.max_content_width(avail_w);
        case Kind::MinContent:
            return c.min_content_width(avail_w);
        default: {
            const std::optional<Pt> min = c.min_content_width(avail_w);
            if (!min) return std::nullopt;
            const std::optional<Pt> max = c.max_content_width(avail_w);
            if (!max) return std::nullopt;
            return pt_min(*max, pt_max(*min, avail_w));
        }
    }
}

// Vertical margins (M) and edges (E) of the outer height answers.
struct VerticalBox {
    Pt margins;
    Pt edges;
};

VerticalBox vertical_box(const ContainerBoxMetrics& box) {
    return VerticalBox{pt_add(box.margin.top, box.margin.bottom),
                       pt_sum({box.border.top, box.border.bottom, box.padding.top, box.padding.bottom})};
}

// What the box gives its parent's intrinsic width. A fixed width stands for its content's widest
// line. The narrowest is the content's, raised to that width when `fixed_width_counts`, as the box
// keeps it however narrow its content, unless the width came from the content itself or a
// percentage max-width lets the box shrink with its containing block.
std::optional<Pt> intrinsic_width(const ContainerFlowable& c, IntrinsicWidth which, Pt avail_w,
                                  bool fixed_width_counts = true) {
    const HorizontalEdges edges = horizontal_edges(c, avail_w);
    const std::optional<Pt> fixed = fixed_content_length(c, c.record().width, edges);
    std::optional<Pt> content = which == IntrinsicWidth::MaxContent ? fixed : std::nullopt;
    if (!content) content = widest_content_width(c, which, avail_w);
    if (!content) return std::nullopt;
    const bool holds_narrowest = fixed_width_counts && !c.record().width_from_content && !needs_percentage_base(c.record().max_width);
    if (fixed && holds_narrowest) content = pt_max(*content, *fixed);
    return pt_nonneg(outer_within_fixed_limits(c, *content, edges));
}

}  // namespace

std::optional<Pt> ContainerFlowable::natural_width() const {
    Pt result;
    if (is_fixed_natural_width(record().width)) {
        const Pt w = pt_nonneg(css::resolve_length_to_pt(record().width, Pt{}, record().font_size,
                                                         record().root_font_size));
        const HorizontalEdges edges = horizontal_edges(*this, w);
        result = outer_within_fixed_limits(*this, *fixed_content_length(*this, record().width, edges), edges);
    } else if (needs_percentage_base(record().width) || has_percentage_part(record().width)) {
        return std::nullopt;
    } else if (record().aspect_ratio && is_fixed_natural_height(record().height)) {
        const Pt h = pt_nonneg(css::resolve_length_to_pt(record().height, Pt{}, record().font_size,
                                                         record().root_font_size));
        result = outer_width(ratio_width(*record().aspect_ratio, h), Pt{});
    } else {
        const std::optional<Pt> widest = widest_content_width(*this, IntrinsicWidth::Natural, Pt{});
        if (!widest) return std::nullopt;
        result = outer_within_fixed_limits(*this, *widest, horizontal_edges(*this, *widest));
    }
    return pt_nonneg(result);
}

std::optional<Pt> ContainerFlowable::first_baseline(Pt avail_w) const { return first_baseline_from(avail_w, 0); }

std::optional<Pt> ContainerFlowable::first_baseline_from(Pt avail_w, std::size_t first) const {
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    Pt y = pt_sum({box.margin.top, box.padding.top, box.border.top});
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SharedFlowable& child = children[i];
        if (child->is_out_of_flow()) continue;
        if (i >= first) {
            if (const std::optional<Pt> baseline = child->first_baseline(box.content_width))
                return pt_add(y, *baseline);
        }
        y = pt_add(y, child->wrap(box.content_width, canvas::kPtUnbounded).height);
    }
    return std::nullopt;
}

std::optional<Pt> ContainerFlowable::last_baseline(Pt avail_w) const {
    if (record().line_baseline == LineBaseline::First) return first_baseline_from(avail_w,
                                                                                  record().first_baseline_child);
    if (record().line_baseline == LineBaseline::MarginBottom) return std::nullopt;
    const std::int64_t width_milli = canvas::pt_to_milli(avail_w);
    const std::uint64_t search = running_balanced_search();
    {
        std::lock_guard<std::mutex> guard(layout_cache->lock);
        const auto& kept = layout_cache->last_baseline;
        if (kept && kept->width_milli == width_milli && kept->search == search) return kept->baseline;
    }
    // Found without the lock, which a child's answer never waits for.
    const std::optional<Pt> baseline = last_baseline_uncached(avail_w);
    std::lock_guard<std::mutex> guard(layout_cache->lock);
    layout_cache->last_baseline = ContainerLayoutCache::LastBaseline{width_milli, search, baseline};
    return baseline;
}

std::optional<Pt> ContainerFlowable::last_baseline_uncached(Pt avail_w) const {
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    Pt y = pt_sum({box.margin.top, box.padding.top, box.border.top});
    std::optional<Pt> candidate;
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow()) continue;
        if (const std::optional<Pt> baseline = child->last_baseline(box.content_width)) {
            candidate = pt_add(y, *baseline);
        }
        y = pt_add(y, child->wrap(box.content_width, canvas::kPtUnbounded).height);
    }
    return candidate;
}

std::optional<Pt> ContainerFlowable::min_content_width(Pt avail_w) const {
    return intrinsic_width(*this, IntrinsicWidth::MinContent, avail_w);
}

std::optional<Pt> ContainerFlowable::max_content_width(Pt avail_w) const {
    return intrinsic_width(*this, IntrinsicWidth::MaxContent, avail_w);
}

std::optional<Pt> ContainerFlowable::widest_unbreakable_width(Pt avail_w) const {
    std::optional<Pt> widest;
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow()) continue;
        if (const std::optional<Pt> answer = child->widest_unbreakable_width(avail_w)) {
            widest = widest ? pt_max(*widest, *answer) : *answer;
        }
    }
    return widest;
}

Pt ContainerFlowable::horizontal_extras(Pt avail_w) const {
    const std::optional<MarginSet> set = margins(avail_w);
    const HorizontalEdges edges = horizontal_edges(*this, avail_w);
    return pt_sum({set->right.value_or(Pt{}), set->left.value_or(Pt{}), edges.border_right, edges.border_left,
                   edges.padding_right, edges.padding_left});
}

// The inner size is a box width or height as the box sizing reads it, so a border-box basis
// already holds the borders and paddings.
Pt ContainerFlowable::outer_width(Pt inner, Pt avail_w) const {
    const HorizontalEdges edges = horizontal_edges(*this, avail_w);
    return pt_add(border_box_of_length(*this, inner, edges.borders_and_paddings()), edges.margins());
}

// The base of the vertical lengths is the available width; the available height plays no part.
Pt ContainerFlowable::outer_height(Pt inner, Pt avail_w, Pt) const {
    const auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, avail_w, record().font_size, record().root_font_size);
    };
    const Pt edges = pt_sum({resolve(record().border_widths[0]), resolve(record().border_widths[2]),
                             resolve_padding(*this, record().padding[0], avail_w),
                             resolve_padding(*this, record().padding[2], avail_w)});
    return pt_add(border_box_of_length(*this, inner, edges), pt_add(resolve(record().margin[0]), resolve(record().margin[2])));
}

std::optional<VerticalMargins> ContainerFlowable::vertical_margins(Pt avail_w) const {
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    // With only empty children the border box has no height but a minimum one.
    const SelfCollapseInputs empty{canvas::kPtUnbounded, false, box.border, box.padding,
                                   record().min_border_box_height.value_or(Pt{}),
                                   box.collapsed_children.children_collapse_through};
    return VerticalMargins{box.top_margins, box.bottom_margins, container_self_collapses(*this, empty)};
}

std::optional<Pt> ContainerFlowable::outer_max_width(Pt avail_w) const {
    const Pt margins_sum = horizontal_edges(*this, avail_w).margins();
    const Pt extras = horizontal_extras(avail_w);
    if (is_auto_like(record().max_width)) return std::nullopt;
    if (is_intrinsic_keyword(record().max_width)) return keyword_outer_width(*this, record().max_width, avail_w);
    const Pt value = css::resolve_length_to_pt(record().max_width, avail_w, record().font_size,
                                               record().root_font_size);
    return outer_size_of_length(*this, value, extras, margins_sum);
}

std::optional<RatioSize> ContainerFlowable::size_through_ratio(RatioTransfer transfer, Pt outer, Pt avail_w) const {
    if (!record().width_follows_ratio || !record().aspect_ratio || !has_auto_height()) return std::nullopt;
    if (!(*record().aspect_ratio > 0.0f) || !std::isfinite(*record().aspect_ratio)) return std::nullopt;
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    const Pt vertical_edges = pt_sum({box.margin.top, box.margin.bottom, box.border.top, box.border.bottom,
                                      box.padding.top, box.padding.bottom});
    const Pt side_edges = horizontal_edges(*this, avail_w).total();
    const bool to_width = transfer == RatioTransfer::WidthFromHeight;
    // A natural ratio is the content box's, whatever the box sizing.
    const Pt given = pt_nonneg(pt_sub(outer, to_width ? vertical_edges : side_edges));
    const float ratio = to_width ? *record().aspect_ratio : 1.0f / *record().aspect_ratio;
    const Pt content = pt_nonneg(canvas::pt_from_f32(ratio * canvas::pt_to_f32(given)));
    // Its automatic minimum is the length the ratio transfers, not its content's.
    return RatioSize{pt_add(content, to_width ? side_edges : vertical_edges),
                     is_auto_like(to_width ? record().min_width : record().min_height)};
}

std::optional<Pt> ContainerFlowable::outer_min_width(Pt avail_w) const {
    const std::optional<MarginSet> set = margins(avail_w);
    const Pt margins_sum = pt_add(set->right.value_or(Pt{}), set->left.value_or(Pt{}));
    const Pt extras = horizontal_extras(avail_w);
    if (is_intrinsic_keyword(record().min_width)) return keyword_outer_width(*this, record().min_width, avail_w);
    if (!is_auto_like(record().min_width)) {
        const Pt value = css::resolve_length_to_pt(record().min_width, avail_w, record().font_size,
                                                   record().root_font_size);
        return outer_size_of_length(*this, value, extras, margins_sum);
    }
    // The automatic minimum: no content under clipping, else the content's own min-content (which
    // the box's width does not raise) lowered by a definite width.
    if (record().overflow_x != style::Overflow::Visible) return extras;
    const std::optional<Pt> min_content = intrinsic_width(*this, IntrinsicWidth::MinContent, avail_w, false);
    if (!min_content) return std::nullopt;
    const bool definite_width = record().width.is(Kind::Absolute) || record().width.is(Kind::Percent) || record().width.is(Kind::Em) ||
                                record().width.is(Kind::Rem) || record().width.is(Kind::Calc);
    if (!definite_width) return min_content;
    const Pt value = css::resolve_length_to_pt(record().width, avail_w, record().font_size, record().root_font_size);
    return pt_min(outer_size_of_length(*this, value, extras, margins_sum), *min_content);
}

std::optional<Pt> ContainerFlowable::outer_max_height(Pt avail_w, Pt avail_h) const {
    const VerticalBox box = vertical_box(resolve_container_box_model(*this, avail_w));
    if (is_auto_like(record().max_height)) return std::nullopt;
    const Pt value = css::resolve_length_to_pt(record().max_height, avail_h, record().font_size,
                                               record().root_font_size);
    return pt_add(border_box_of_length(*this, value, box.edges), box.margins);
}

std::optional<Pt> ContainerFlowable::outer_min_height(Pt avail_w, Pt avail_h) const {
    const ContainerBoxMetrics metrics = resolve_container_box_model(*this, avail_w);
    const VerticalBox box = vertical_box(metrics);
    if (!is_auto_like(record().min_height)) {
        // A percentage of a height yet unknown counts as 0.
        const bool unknown_base = !is_bounded(avail_h) && needs_percentage_base(record().min_height);
        const Pt value = unknown_base ? Pt{}
                                      : css::resolve_length_to_pt(record().min_height, avail_h, record().font_size,
                                                                  record().root_font_size);
        return pt_add(border_box_of_length(*this, value, box.edges), box.margins);
    }
    if (record().overflow_y != style::Overflow::Visible) return pt_add(box.edges, box.margins);
    const Pt content_width = metrics.content_width;
    Pt content;
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow()) continue;
        content = pt_add(content, child->wrap(content_width, canvas::kPtUnbounded).height);
    }
    const bool definite_height = record().height.is(Kind::Absolute) || record().height.is(Kind::Percent) ||
                                 record().height.is(Kind::Em) || record().height.is(Kind::Rem) || record().height.is(Kind::Calc);
    Pt outer = pt_add(content, box.edges);
    if (definite_height) {
        const Pt value = css::resolve_length_to_pt(record().height, avail_h, record().font_size,
                                                   record().root_font_size);
        outer = pt_min(border_box_of_length(*this, value, box.edges), outer);
    }
    return pt_add(outer, box.margins);
}

}  // namespace qm::layout
