#include "css/page_style_merge.h"

#include <algorithm>
#include <cstddef>

#include "css/margin_box_declarations.h"

namespace qm::css {

namespace {

bool footnote_area_set(const FootnoteAreaStyle& area) {
    return area.border_top_width || area.border_top_color || area.padding_top || area.max_height ||
           area.border_top_style != FootnoteRuleStyle::Unset;
}

bool any_margin_set(const PageStyle& style) {
    return std::any_of(style.margins.begin(), style.margins.end(), [](const PageMarginSlot& s) { return s.is_set(); });
}

// A pseudo-class style counts when it sets any of these.
bool pseudo_style_has_content(const PageStyle& style) {
    return style.size || any_margin_set(style) || style.background || !style.margin_boxes.empty() ||
           page_style_has_content(style);
}

}  // namespace

std::optional<PageMarginValues> compute_page_box_metrics(const PageStyle& style, const PageMarginValues& defaults,
                                                         Pt page_width, Pt page_height) {
    if (!any_margin_set(style)) return std::nullopt;
    PageMarginValues resolved{};
    for (std::size_t side = 0; side < 4; ++side) {
        const PageMarginSlot& slot = style.margins[side];
        if (slot.absolute) {
            resolved[side] = *slot.absolute;
        } else if (slot.fraction) {
            // Top and bottom are fractions of the height, right and left of the width.
            const Pt dimension = side % 2 == 0 ? page_height : page_width;
            resolved[side] = canvas::pt_mul_f32(dimension, *slot.fraction);
        } else {
            resolved[side] = defaults[side];
        }
    }
    return resolved;
}

PageStyle merge_page_styles(const PageStyle& base, const PageStyle& override_style) {
    PageStyle merged = base;
    take_if_set(merged.size, override_style.size);
    take_if_set(merged.bleed, override_style.bleed);
    take_if_set(merged.background, override_style.background);
    take_if_set(merged.color, override_style.color);
    take_if_set(merged.font_size, override_style.font_size);
    take_if_set(merged.page_counter_reset, override_style.page_counter_reset);
    take_if_set(merged.page_counter_increment, override_style.page_counter_increment);
    if (override_style.line_height.is_set()) merged.line_height = override_style.line_height;
    take_if_set(merged.font_family, override_style.font_family);
    take_if_set(merged.font_weight, override_style.font_weight);
    take_if_set(merged.marks, override_style.marks);
    take_if_set(merged.page_orientation, override_style.page_orientation);
    for (std::size_t side = 0; side < 4; ++side) {
        const PageMarginSlot& over = override_style.margins[side];
        if (over.absolute) {
            merged.margins[side] = PageMarginSlot{over.absolute, std::nullopt};
        } else if (over.fraction) {
            merged.margins[side] = PageMarginSlot{std::nullopt, over.fraction};
        }
    }
    merge_footnote_area_style(merged.footnote_area, override_style.footnote_area);
    for (const MarginBoxStyle& box : override_style.margin_boxes) {
        const auto existing = std::find_if(merged.margin_boxes.begin(), merged.margin_boxes.end(),
                                           [&](const MarginBoxStyle& m) { return m.box == box.box; });
        if (existing != merged.margin_boxes.end()) {
            *existing = merge_margin_box_style(*existing, box);
        } else {
            merged.margin_boxes.push_back(box);
        }
    }
    return merged;
}

bool page_rules_have_content(const PageRules& rules) {
    const PageStyle& all = rules.styles[static_cast<std::size_t>(PagePseudo::None)];
    if (!all.margin_boxes.empty() || all.bleed || all.marks || all.page_orientation) return true;
    for (const PagePseudo pseudo : {PagePseudo::First, PagePseudo::Left, PagePseudo::Right, PagePseudo::Blank}) {
        if (pseudo_style_has_content(rules.styles[static_cast<std::size_t>(pseudo)])) return true;
    }
    return !rules.named.empty();
}

bool page_style_has_content(const PageStyle& style) {
    return style.color || style.font_size || style.page_counter_reset || style.page_counter_increment ||
           footnote_area_set(style.footnote_area) || style.line_height.is_set() || style.font_family ||
           style.font_weight;
}

}  // namespace qm::css
