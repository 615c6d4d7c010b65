#include "paginate/page_style_merge.h"

#include <algorithm>
#include <cmath>

#include "css/margin_box_declarations.h"

namespace qm::paginate {

namespace {

using css::take_if_set;

Pt resolve_side(const css::PageMarginSlot& slot, Pt dimension, Pt fallback) {
    if (slot.absolute) return *slot.absolute;
    if (!slot.fraction) return fallback;
    const float product = *slot.fraction * canvas::pt_to_f32(dimension);
    return std::isfinite(product) ? canvas::pt_from_f32(product) : Pt{};
}

bool footnote_area_set(const css::FootnoteAreaStyle& area) {
    return area.border_top_width || area.border_top_color || area.padding_top || area.max_height ||
           area.border_top_style != css::FootnoteRuleStyle::Unset;
}

template <class Visit>
void for_each_style(css::PageRules& rules, Visit visit) {
    for (css::PageStyle& style : rules.styles) visit(style);
    for (css::NamedPageRules& named : rules.named) {
        for (css::PageStyle& style : named.styles) visit(style);
    }
}

}  // namespace

std::optional<EdgeInsets> compute_page_box_metrics(const css::PageStyle& style, const EdgeInsets& default_margins,
                                                   Pt page_width, Pt page_height) {
    const auto& m = style.margins;
    if (std::none_of(m.begin(), m.end(), [](const css::PageMarginSlot& slot) { return slot.is_set(); })) {
        return std::nullopt;
    }
    return EdgeInsets{resolve_side(m[0], page_height, default_margins.top),
                      resolve_side(m[1], page_width, default_margins.right),
                      resolve_side(m[2], page_height, default_margins.bottom),
                      resolve_side(m[3], page_width, default_margins.left)};
}

css::PageStyle merge_page_styles(const css::PageStyle& base, const css::PageStyle& override_style) {
    css::PageStyle merged = base;
    const css::PageStyle& o = override_style;
    take_if_set(merged.size, o.size);
    take_if_set(merged.bleed, o.bleed);
    take_if_set(merged.background, o.background);
    take_if_set(merged.color, o.color);
    take_if_set(merged.font_size, o.font_size);
    take_if_set(merged.page_counter_reset, o.page_counter_reset);
    take_if_set(merged.page_counter_increment, o.page_counter_increment);
    if (o.line_height.is_set()) merged.line_height = o.line_height;
    take_if_set(merged.font_family, o.font_family);
    take_if_set(merged.font_weight, o.font_weight);
    take_if_set(merged.marks, o.marks);
    take_if_set(merged.page_orientation, o.page_orientation);
    for (std::size_t side = 0; side < merged.margins.size(); ++side) {
        if (o.margins[side].absolute) {
            merged.margins[side] = {o.margins[side].absolute, std::nullopt};
        } else if (o.margins[side].fraction) {
            merged.margins[side] = {std::nullopt, o.margins[side].fraction};
        }
    }
    css::merge_footnote_area_style(merged.footnote_area, o.footnote_area);
    for (const css::MarginBoxStyle& box : o.margin_boxes) {
        auto existing = std::find_if(merged.margin_boxes.begin(), merged.margin_boxes.end(),
                                     [&](const css::MarginBoxStyle& held) { return held.box == box.box; });
        if (existing != merged.margin_boxes.end()) {
            *existing = css::merge_margin_box_style(*existing, box);
        } else {
            merged.margin_boxes.push_back(box);
        }
    }
    return merged;
}

bool page_style_has_content(const css::PageStyle& style) {
    return style.color || style.font_size || style.page_counter_reset || style.page_counter_increment ||
           footnote_area_set(style.footnote_area) || style.line_height.is_set() || style.font_family ||
           style.font_weight;
}

bool page_rules_have_content(const css::PageRules& rules) {
    const css::PageStyle& all = rules.styles[static_cast<std::size_t>(css::PagePseudo::None)];
    if (!all.margin_boxes.empty() || all.bleed || all.marks || all.page_orientation) return true;
    for (std::size_t pseudo = 1; pseudo < rules.styles.size(); ++pseudo) {
        const css::PageStyle& style = rules.styles[pseudo];
        const bool margin_set = std::any_of(style.margins.begin(), style.margins.end(),
                                            [](const css::PageMarginSlot& slot) { return slot.is_set(); });
        if (style.size || margin_set || style.background || !style.margin_boxes.empty() ||
            page_style_has_content(style)) {
            return true;
        }
    }
    return !rules.named.empty();
}

void clear_page_sizes(css::PageRules& rules) {
    for_each_style(rules, [](css::PageStyle& style) { style.size.reset(); });
}

void clear_page_margins(css::PageRules& rules) {
    for_each_style(rules, [](css::PageStyle& style) { style.margins = {}; });
}

}  // namespace qm::paginate
