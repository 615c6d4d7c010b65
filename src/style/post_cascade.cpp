#include "style/post_cascade.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "css/value_length.h"
#include "css/value_list_style.h"
#include "fonts/font_runs.h"
#include "fonts/unit_metrics.h"
#include "style/var_resolvers.h"

namespace qm::style {

namespace {

bool near_zero(float value) { return std::fabs(value) <= css::kZeroDivisor; }

// An absolute length or calc() sum whose every component is within the tolerance of zero.
bool is_zero_width(const CssLength& length) {
    if (length.is(CssLength::Kind::Absolute)) return near_zero(canvas::pt_to_f32(length.absolute_value()));
    if (!length.is(CssLength::Kind::Calc)) return false;
    const css::CalcLength& sum = length.calc_value();
    return near_zero(canvas::pt_to_f32(sum.abs)) && near_zero(sum.percent) && near_zero(sum.em) && near_zero(sum.rem);
}

bool hides_border(BorderStyle style) { return style == BorderStyle::None || style == BorderStyle::Hidden; }

// The colour shared by the sides that have a width: nothing when a side lacks one, two differ,
// or no side has a width.
std::optional<Color> shared_side_color(const ComputedStyle& style) {
    const std::optional<Color>* colors[] = {&style.border_top_color, &style.border_right_color,
                                            &style.border_bottom_color, &style.border_left_color};
    std::optional<Color> shared;
    for (std::size_t side = 0; side < 4; ++side) {
        if (is_zero_width(style.border_width[side])) continue;
        const std::optional<Color>& color = *colors[side];
        if (!color || (shared && !(*shared == *color))) return std::nullopt;
        shared = color;
    }
    return shared;
}

// The document's counter style for a list style: the one its name names, or the rule that
// redefines the predefined keyword written.
const CounterStyleMap::value_type* document_counter_style(ListStyleKind kind, const std::string* marker,
                                                               const CounterStyleMap& counter_styles) {
    std::optional<std::string_view> name = css::predefined_list_style_name(kind);
    if (kind != ListStyleKind::CustomString && marker) name = *marker;
    if (!name) return nullptr;
    const auto found = counter_styles.find(std::string(*name));
    return found == counter_styles.end() ? nullptr : &*found;
}

void attach_definition(ListStyleType& type, const CounterStyleMap& counter_styles) {
    if (const auto* style = document_counter_style(type.kind, type.marker ? &*type.marker : nullptr, counter_styles))
        type = ListStyleType{ListStyleKind::CustomCounterStyleName, style->first, style->second};
}

void attach_page_style_definitions(css::PageStyles& styles, const CounterStyleMap& counter_styles) {
    for (css::PageStyle& style : styles)
        for (css::MarginBoxStyle& box : style.margin_boxes)
            if (box.content)
                for (css::MarginContentItem& item : *box.content) attach_definition(item.counter_style, counter_styles);
}

}  // namespace

void resolve_pending_font_size(ComputedStyle& style, Pt viewport_width, Pt viewport_height) {
    if (!style.font_size_text.has_value()) return;
    const auto size = resolve_font_size_var(*style.font_size_text, style, 0, viewport_width, viewport_height);
    if (!size) return;
    style.font_size = *size;
    style.font_size_text.reset();
}

void resolve_pending_line_height(ComputedStyle& style) {
    if (!style.line_height_text.has_value()) return;
    const auto line_height = resolve_line_height_var(*style.line_height_text, style, 0);
    if (!line_height) return;
    style.line_height = *line_height;
    style.line_height_text.reset();
}

void absolutize_line_height(ComputedStyle& style, Pt viewport_width, Pt viewport_height) {
    using L = LineHeightValue;
    std::optional<Pt> absolute;
    if (const auto* scale = std::get_if<L::FontScale>(&style.line_height.value)) {
        if (scale->factor.raw >= 0) absolute = Pt{canvas::i32f32_mul_floor(scale->factor, style.font_size)};
    } else if (const auto* sum = std::get_if<canvas::LinearLength>(&style.line_height.value)) {
        const Pt resolved = canvas::resolve_calc_length(*sum, Pt{style.font_size}, Pt{style.root_font_size},
                                                        viewport_width, viewport_height);
        if (resolved.raw() >= 0) absolute = resolved;
    } else if (const auto* length = std::get_if<css::CssLength>(&style.line_height.value)) {
        const Pt resolved = css::resolve_length_to_pt(*length, Pt{style.font_size}, Pt{style.font_size},
                                                      Pt{style.root_font_size});
        if (resolved.raw() >= 0) absolute = resolved;
    }
    if (absolute) style.line_height = L{L::Length{*absolute}};
}

void select_available_font_family(ComputedStyle& style, const fonts::FontRegistry* registry) {
    const SharedStringList& families = style.font_families.value_or_default();
    auto available = families.end();
    if (registry != nullptr) {
        available = std::find_if(families.begin(), families.end(), [registry](const SharedString& family) {
            return family && fonts::font_registry_lookup(*registry, *family) != nullptr;
        });
    }
    // With no family registered, text falls back to the base-14 face of the first family that
    // names one ("serif" and "monospace" lists end in Times-Roman and Courier); the first family
    // stays when it falls back to the same face, so that what was asked for is still reported.
    if (available == families.end() && !families.empty() && families.front()) {
        const auto names_base14 = [](const SharedString& family) {
            return family && (fonts::standard14_font_name_match(*family) ||
                              fonts::base14_family_of(*family) != fonts::Base14Family::Helvetica);
        };
        const auto base14 = std::find_if(families.begin(), families.end(), names_base14);
        if (base14 != families.end() &&
            fonts::base14_family_of(**base14) != fonts::base14_family_of(*families.front()))
            available = base14;
    }
    if (available != families.end()) style.font_name = *available;
}

void apply_font_size_adjust(ComputedStyle& style, const fonts::FontRegistry* registry) {
    style.font_size_adjust_factor = kUnitFactor;
    if (!style.font_size_adjust) return;
    const I32F32 size = canvas::i32f32_mul_floor(style.font_scale, style.font_size);
    if (size.raw <= 0) return;
    I32F32 x_height{size.raw / 2};
    if (registry != nullptr && style.font_name) {
        if (const auto metrics = fonts::font_relative_unit_metrics(*registry, *style.font_name, Pt{size}))
            x_height = metrics->x_height.value;
    }
    if (x_height.raw <= 0) return;
    const float ratio = canvas::pt_to_f32(Pt{style.font_size}) * canvas::pt_to_f32(Pt{*style.font_size_adjust}) /
                        canvas::pt_to_f32(Pt{x_height});
    if (!std::isfinite(ratio) || ratio < 0.0f) return;
    style.font_size_adjust_factor = css::i32f32_from_f32(std::fmin(ratio, 1024.0f));
}

I32F32 used_font_size(const ComputedStyle& style) {
    return canvas::i32f32_mul_floor(canvas::i32f32_mul_floor(style.font_size, style.font_scale),
                                    style.font_size_adjust_factor);
}

void reconcile_white_space_with_wrap_mode(ComputedStyle& style) {
    if (style.text_wrap_mode != TextWrapMode::Wrap) return;
    if (style.white_space == WhiteSpace::Pre) style.white_space = WhiteSpace::PreWrap;
    else if (style.white_space == WhiteSpace::NoWrap) style.white_space = WhiteSpace::Normal;
}

void normalize_border_widths(ComputedStyle& style) {
    for (std::size_t side = 0; side < 4; ++side)
        if (hides_border(style.border_style[side])) style.border_width[side] = zero_length();
    if (!style.outline_visible) style.outline_width = zero_length();
    if (!style.border_color) style.border_color = shared_side_color(style);
}

void attach_counter_styles(ComputedStyle& style, const CounterStyleMap& counter_styles) {
    if (counter_styles.empty()) return;
    const std::string* marker = style.list_style_marker.has_value() ? &*style.list_style_marker : nullptr;
    if (const auto* found = document_counter_style(style.list_style_type, marker, counter_styles)) {
        style.list_style_type = ListStyleKind::CustomCounterStyleName;
        // An inherited name is kept shared with the parent's; the definition is the document's own.
        if (!style.list_style_marker.has_value() || *style.list_style_marker != found->first)
            style.list_style_marker.set(found->first);
        style.list_style_symbols = found->second;
    }
    if (!style.content.has_value()) return;
    const bool names_defined_style = std::any_of(style.content->begin(), style.content->end(), [&](const ContentItem& item) {
        return item.style && document_counter_style(item.style->kind, item.style->marker ? &*item.style->marker : nullptr,
                                                    counter_styles) != nullptr;
    });
    if (!names_defined_style) return;
    for (ContentItem& item : style.content.mut())
        if ((item.kind == ContentItem::Kind::Counter || item.kind == ContentItem::Kind::Counters) && item.style)
            attach_definition(*item.style, counter_styles);
}

void attach_margin_counter_styles(css::PageRules& rules, const CounterStyleMap& counter_styles) {
    if (counter_styles.empty()) return;
    attach_page_style_definitions(rules.styles, counter_styles);
    for (css::NamedPageRules& named : rules.named) attach_page_style_definitions(named.styles, counter_styles);
}

}  // namespace qm::style
