#include "layout/container_box_model.h"

#include <cmath>
#include <mutex>

#include "canvas/pt.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/container_margin_collapse.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_from_f32;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;
using Kind = CssLength::Kind;

// The content width an `auto` width takes from the aspect ratio and a definite height, when
// the ratio applies (positive, finite) and the height does not depend on the available height.
std::optional<Pt> aspect_ratio_width(const ContainerFlowable& c, Pt extras) {
    if (!c.record().aspect_ratio) return std::nullopt;
    const float ratio = *c.record().aspect_ratio;
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) return std::nullopt;
    if (!is_definite_height(c.record().height)) return std::nullopt;
    const Pt h = pt_nonneg(css::resolve_length_to_pt(c.record().height, canvas::kPtUnbounded, c.record().font_size,
                                                  c.record().root_font_size));
    const float product = ratio * canvas::pt_to_f32(h);
    const Pt w = pt_from_f32(product);  // an infinite product gives 0
    return c.record().box_sizing_border_box ? pt_nonneg(pt_sub(w, extras)) : w;
}

// min(max-content, max(min-content, space)), or none when a child has no answer.
std::optional<Pt> fit_content_width(const ContainerFlowable& c, Pt avail_w, Pt space) {
    const std::optional<Pt> min = widest_content_width(c, IntrinsicWidth::MinContent, avail_w);
    if (!min) return std::nullopt;
    const std::optional<Pt> max = widest_content_width(c, IntrinsicWidth::MaxContent, avail_w);
    if (!max) return std::nullopt;
    return pt_min(*max, pt_max(*min, space));
}

// The content width of the content-based way, before the limits.
Pt content_based_width(const ContainerFlowable& c, Pt avail_w, Pt fill, Pt extras) {
    std::optional<Pt> width;
    switch (c.record().width.kind()) {
        case Kind::Auto:
            width = aspect_ratio_width(c, extras);
            break;
        case Kind::MinContent:
            width = widest_content_width(c, IntrinsicWidth::MinContent, avail_w);
            break;
        case Kind::MaxContent:
            width = widest_content_width(c, IntrinsicWidth::MaxContent, avail_w);
            break;
        case Kind::FitContent:
            width = fit_content_width(c, avail_w, fill);
            break;
        default:
            // Content-box sizing of a length (Content, Inherit and Initial resolve to 0).
            return pt_nonneg(css::resolve_length_to_pt(c.record().width, avail_w, c.record().font_size,
                                                       c.record().root_font_size));
    }
    return width.value_or(fill);
}

ContainerBoxMetrics compute_box_model(const ContainerFlowable& c, Pt avail_w);

}  // namespace

std::optional<Pt> widest_content_width(const ContainerFlowable& c, IntrinsicWidth which, Pt avail_w) {
    return c.layout_cache->widest_child.answer(which, avail_w, [&]() -> std::optional<Pt> {
        auto width_of = [&](const Flowable& child) {
            switch (which) {
                case IntrinsicWidth::MinContent: return child.min_content_width(avail_w);
                case IntrinsicWidth::MaxContent: return child.max_content_width(avail_w);
                case IntrinsicWidth::Natural: break;
            }
            return child.natural_width();
        };
        Pt widest;
        Pt floats;  // the floats standing side by side since the last box that cleared them
        for (const SharedFlowable& child : c.children) {
            const bool floated = child->is_out_of_flow() && !child->is_positioned();
            if (child->is_out_of_flow() && !floated) continue;
            const std::optional<Pt> answer = width_of(*child);
            // A float whose width waits for its containing block adds nothing.
            if (!answer && floated) continue;
            if (!answer) return std::nullopt;
            if (which == IntrinsicWidth::MinContent) {
                widest = pt_max(widest, *answer);
                continue;
            }
            if (child->clear_side() != ClearSide::None) floats = Pt{};
            if (floated) {
                floats = pt_add(floats, pt_nonneg(*answer));
                widest = pt_max(widest, floats);
            } else {
                widest = pt_max(widest, pt_add(floats, *answer));
            }
        }
        return widest;
    });
}

std::optional<Pt> resolve_width_constraint(const ContainerFlowable& c, const CssLength& limit,
                                           Pt avail_w) {
    switch (limit.kind()) {
        case Kind::Auto:
        case Kind::Inherit:
        case Kind::Initial:
            return std::nullopt;
        case Kind::Content:
        case Kind::MaxContent:
            return widest_content_width(c, IntrinsicWidth::MaxContent, avail_w);
        case Kind::MinContent:
            return widest_content_width(c, IntrinsicWidth::MinContent, avail_w);
        case Kind::FitContent:
            return fit_content_width(c, avail_w, avail_w);
        default:
            return pt_nonneg(css::resolve_length_to_pt(limit, avail_w, c.record().font_size,
                                                       c.record().root_font_size));
    }
}

Pt resolve_padding(const ContainerFlowable& c, const CssLength& padding, Pt base) {
    return pt_nonneg(css::resolve_length_to_pt(padding, base, c.record().font_size, c.record().root_font_size));
}

std::optional<Pt> resolve_optional_length_nonneg(const CssLength& length, Pt base, Pt font_size,
                                                 Pt root_font_size) {
    if (is_auto_like(length)) return std::nullopt;
    if (needs_percentage_base(length) && !is_bounded(base)) return std::nullopt;
    return pt_nonneg(css::resolve_length_to_pt(length, base, font_size, root_font_size));
}

ContainerBoxMetrics resolve_container_box_model(const ContainerFlowable& c, Pt avail_w) {
    // A parent's layout asks each child for its margins: the answer is kept per width, so that
    // nested boxes whose margins collapse through each other are resolved once per level.
    const std::int64_t key = canvas::pt_to_milli(avail_w);
    ContainerLayoutCache& cache = *c.layout_cache;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (const ContainerBoxMetrics* kept = cache.box_entries.find(key)) return *kept;
    }
    const ContainerBoxMetrics box = compute_box_model(c, avail_w);
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.box_entries.insert(key, box);
    return box;
}

namespace {

ContainerBoxMetrics compute_box_model(const ContainerFlowable& c, Pt avail_w) {
    const auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, avail_w, c.record().font_size, c.record().root_font_size);
    };
    const auto edges = [&](const std::array<CssLength, 4>& lengths) {
        return EdgeInsets{resolve(lengths[0]), resolve(lengths[1]), resolve(lengths[2]),
                          resolve(lengths[3])};
    };
    ContainerBoxMetrics box;
    box.margin = edges(c.record().margin);
    box.border = edges(c.record().border_widths);
    const std::array<CssLength, 4>& paddings = c.record().padding;
    const EdgeInsets padding{resolve_padding(c, paddings[0], avail_w), resolve_padding(c, paddings[1], avail_w),
                             resolve_padding(c, paddings[2], avail_w), resolve_padding(c, paddings[3], avail_w)};
    const EdgeInsets gutter = edges(c.record().gutters());
    box.padding = EdgeInsets{pt_add(padding.top, gutter.top), pt_add(padding.right, gutter.right),
                             pt_add(padding.bottom, gutter.bottom), pt_add(padding.left, gutter.left)};

    const Pt extras = pt_sum({box.border.left, box.border.right, box.padding.left, box.padding.right});
    const Pt fill = pt_nonneg(pt_sub(pt_sub(pt_sub(avail_w, box.margin.left), box.margin.right), extras));

    const std::optional<Pt> max_limit = resolve_width_constraint(c, c.record().max_width, avail_w);
    const std::optional<Pt> min_limit = resolve_width_constraint(c, c.record().min_width, avail_w);
    const bool content_based = !c.record().box_sizing_border_box || c.record().width.is(Kind::Auto) ||
                               c.record().width.is(Kind::MinContent) || c.record().width.is(Kind::MaxContent) ||
                               c.record().width.is(Kind::FitContent);
    if (content_based) {
        // A limit measures the border box under border-box sizing.
        const auto content_limit = [&](Pt limit) {
            return c.record().box_sizing_border_box ? pt_nonneg(pt_sub(limit, extras)) : limit;
        };
        Pt width = content_based_width(c, avail_w, fill, extras);
        if (max_limit) width = pt_min(width, content_limit(*max_limit));
        if (min_limit) width = pt_max(width, content_limit(*min_limit));
        box.content_width = width;
        box.border_box_width = pt_add(width, extras);
    } else {
        Pt border_box = pt_max(pt_max(resolve(c.record().width), extras), Pt{});
        if (max_limit) border_box = pt_min(border_box, *max_limit);
        if (min_limit) border_box = pt_max(border_box, *min_limit);
        box.border_box_width = border_box;
        box.content_width = pt_nonneg(pt_sub(border_box, extras));
    }

    // Only `auto` makes a horizontal margin share the free space.
    const bool auto_left = c.record().margin[3].is(Kind::Auto);
    const bool auto_right = c.record().margin[1].is(Kind::Auto);
    if (auto_left || auto_right) {
        Pt free = pt_sub(avail_w, box.border_box_width);
        if (!auto_left) free = pt_sub(free, box.margin.left);
        if (!auto_right) free = pt_sub(free, box.margin.right);
        free = pt_nonneg(free);
        if (auto_left && auto_right) {
            box.margin.left = canvas::pt_half_milli(free);
            box.margin.right = pt_sub(free, box.margin.left);
        } else if (auto_left) {
            box.margin.left = free;
        } else {
            box.margin.right = free;
        }
    } else if (c.record().rtl_containing_block && is_bounded(avail_w)) {
        // Over-constrained (CSS 2.1 §10.3.3): the margin at the end of the containing block's
        // direction gives way.
        box.margin.left = pt_sub(pt_sub(avail_w, box.border_box_width), box.margin.right);
    }

    box.collapsed_children = collapsed_first_child_top_margin(
        c, box.content_width, box.border.top, box.border.bottom, box.padding.top, box.padding.bottom);
    const CollapsedChildMargins& collapsed = box.collapsed_children;
    box.top_margins = box.margin.top;
    box.bottom_margins = box.margin.bottom;
    if (collapsed.first_child_top) box.top_margins = box.top_margins.joined(collapsed.first_child_top->margin);
    if (collapsed.last_child_bottom) box.bottom_margins = box.bottom_margins.joined(collapsed.last_child_bottom->margin);
    box.margin.top = box.top_margins.collapsed();
    box.margin.bottom = box.bottom_margins.collapsed();
    return box;
}

}  // namespace

}  // namespace qm::layout
