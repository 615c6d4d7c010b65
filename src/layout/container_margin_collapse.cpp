#include "layout/container_margin_collapse.h"

#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::Pt;

bool blocks_collapsing_through(const ContainerFlowable& c) {
    return c.record().establishes_formatting_context || c.record().overflow_x != style::Overflow::Visible ||
           c.record().overflow_y != style::Overflow::Visible;
}

bool is_zero(Pt value) { return value.raw() == 0; }

bool has_float_before(const ContainerFlowable& c, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        if (c.children[i]->is_out_of_flow() && !c.children[i]->is_positioned()) return true;
    }
    return false;
}

// A length that resolves to 0 or less without depending on a percentage base.
bool zero_without_base(const ContainerFlowable& c, const CssLength& length) {
    if (is_auto_like(length) || needs_percentage_base(length)) return false;
    return css::resolve_length_to_pt(length, canvas::kPtUnbounded, c.record().font_size, c.record().root_font_size) <=
           Pt{};
}

// A min-height that lets the bottom margin through: automatic or zero.
bool min_height_lets_bottom_through(const ContainerFlowable& c) {
    return is_auto_like(c.record().min_height) || zero_without_base(c, c.record().min_height);
}

// The margin that the last in-flow child, `last`, gives the container's bottom: through empty
// boxes at the end it joins their margins and the bottom margin of the box before them. None
// when one of those empty boxes may have clearance (a float before it): the margins it joins
// then stay inside the container.
AdjoiningMargins trailing_margin(const ContainerFlowable& c, std::size_t last, Pt pct_base) {
    AdjoiningMargins joined;
    for (std::size_t i = last + 1; i-- > 0;) {
        const Flowable& child = *c.children[i];
        if (child.is_out_of_flow()) continue;
        const std::optional<VerticalMargins> margins = child.vertical_margins(pct_base);
        const bool may_clear = child.clear_side() != ClearSide::None && has_float_before(c, i);
        if (!margins) return may_clear ? AdjoiningMargins{} : joined;
        if (!margins->collapses_through) {
            joined = joined.joined(margins->bottom);
            break;
        }
        if (may_clear) return {};
        joined = joined.joined(own_margins(*margins));
    }
    return joined;
}

bool children_collapse_through(const ContainerFlowable& c, Pt pct_base) {
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const Flowable& child = *c.children[i];
        if (child.is_out_of_flow()) continue;
        const std::optional<VerticalMargins> margins = child.vertical_margins(pct_base);
        if (!margins || !margins->collapses_through) return false;
        if (child.clear_side() != ClearSide::None && has_float_before(c, i)) return false;
    }
    return true;
}

}  // namespace

CollapsedChildMargins collapsed_first_child_top_margin(const ContainerFlowable& c, Pt pct_base,
                                                       Pt border_top, Pt border_bottom,
                                                       Pt padding_top, Pt padding_bottom) {
    CollapsedChildMargins collapsed;
    if (blocks_collapsing_through(c)) return collapsed;
    const std::size_t count = c.children.size();

    if (is_zero(border_top) && is_zero(padding_top)) {
        // Only a float before the child can give it clearance, which separates it from the
        // container's top (CSS 2.1 §9.5.2); with nothing to clear its margin collapses.
        bool float_before = false;
        // The margins of the empty boxes that open the container, which collapse through them
        // into the top margin of the first box with content (CSS 2.1 §8.3.1).
        std::optional<AdjoiningMargins> leading_empty;
        for (std::size_t i = 0; i < count; ++i) {
            const Flowable& child = *c.children[i];
            if (child.is_out_of_flow()) {
                float_before = float_before || !child.is_positioned();
                // A float among the empty boxes stands below their margins.
                if (leading_empty && !child.is_positioned()) break;
                continue;
            }
            if (float_before && child.clear_side() != ClearSide::None) break;
            const std::optional<VerticalMargins> margins = child.vertical_margins(pct_base);
            if (!margins) break;
            const AdjoiningMargins top = leading_empty.value_or(AdjoiningMargins{}).joined(margins->top);
            if (!margins->collapses_through) {
                collapsed.first_child_top = CollapsedMargin{i, top};
                break;
            }
            // With no box of content after them, the first empty box alone joins the top.
            if (!leading_empty) collapsed.first_child_top = CollapsedMargin{i, margins->top};
            leading_empty = leading_empty.value_or(AdjoiningMargins{}).joined(own_margins(*margins));
        }
    }

    if (is_auto_like(c.record().height) && min_height_lets_bottom_through(c) && is_zero(border_bottom) &&
        is_zero(padding_bottom)) {
        for (std::size_t i = count; i-- > 0;) {
            const Flowable& child = *c.children[i];
            if (child.is_out_of_flow()) continue;
            if (child.vertical_margins(pct_base)) {
                collapsed.last_child_bottom = CollapsedMargin{i, trailing_margin(c, i, pct_base)};
            }
            break;
        }
    }
    collapsed.children_collapse_through = children_collapse_through(c, pct_base);
    // Empty children alone: their margins are one set, which joins the top margin as well as the
    // bottom one.
    if (collapsed.children_collapse_through && collapsed.first_child_top && collapsed.last_child_bottom) {
        collapsed.first_child_top->margin = collapsed.last_child_bottom->margin;
    }
    return collapsed;
}

Pt sibling_margin_overlap(const AdjoiningMargins& above, const AdjoiningMargins& below) {
    return pt_sub(pt_add(above.collapsed(), below.collapsed()), above.joined(below).collapsed());
}

AdjoiningMargins own_margins(const VerticalMargins& margins) { return margins.top.joined(margins.bottom); }

bool container_self_collapses(const ContainerFlowable& c, const SelfCollapseInputs& in) {
    // A zero height lets its margins meet as an automatic one does (CSS 2.1 §8.3.1).
    if (!is_auto_like(c.record().height) && !in.height_automatic && !zero_without_base(c, c.record().height)) {
        return false;
    }
    if (!is_auto_like(c.record().min_height)) {
        if (needs_percentage_base(c.record().min_height) && !is_bounded(in.avail_h)) return false;
        if (css::resolve_length_to_pt(c.record().min_height, in.avail_h, c.record().font_size,
                                      c.record().root_font_size) > Pt{}) {
            return false;
        }
    }
    // Its ratio gives it a height, content or not.
    if (c.record().aspect_ratio && width_gives_aspect_height(c.record().width)) return false;
    if (blocks_collapsing_through(c)) return false;
    if (!is_zero(in.border.top) || !is_zero(in.border.bottom) || !is_zero(in.padding.top) ||
        !is_zero(in.padding.bottom)) {
        return false;
    }
    if (!is_zero(in.border_box_height)) return false;
    return in.children_collapse_through;
}

}  // namespace qm::layout
