#include "text/computed_text_style.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "canvas/calc_length.h"
#include "css/value_length.h"
#include "style/post_cascade.h"

namespace qm::text {
namespace {

using style::LineHeightValue;

bool is_normal_line_height(const LineHeightValue& value) {
    return std::holds_alternative<LineHeightValue::Normal>(value.value) ||
           std::holds_alternative<LineHeightValue::Inherit>(value.value) ||
           std::holds_alternative<LineHeightValue::Initial>(value.value);
}

// The used line height for the unscaled font size. A calc() sum takes the root font size as
// its rem base; the text style has no viewport, so vw, vh, vmin and vmax add nothing.
Pt used_line_height(const LineHeightValue& value, Pt font_size, Pt root_font_size) {
    if (const auto* linear = std::get_if<canvas::LinearLength>(&value.value)) {
        return canvas::resolve_calc_length(*linear, font_size, root_font_size, Pt{}, Pt{});
    }
    return css::line_height_to_pt(value, font_size);
}

// The family the cascade chose as the font name (the first the registry holds); the first
// family when the name is not in the list.
std::size_t primary_family_index(const style::SharedStringList& families, const SharedString& font_name) {
    const auto found = std::find(families.begin(), families.end(), font_name);
    return found == families.end() ? 0 : static_cast<std::size_t>(found - families.begin());
}

// The primary family leads and the others keep their order; slot lists follow the families.
template <typename T>
void move_to_front(std::vector<T>& items, std::size_t index) {
    if (index < items.size())
        std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(index),
                    items.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

}  // namespace

ParagraphStyle text_style_from_computed(const style::ComputedStyle& c) {
    ParagraphStyle p;

    const style::SharedStringList& families = c.font_families.value_or_default();
    const std::size_t primary = primary_family_index(families, c.font_name);
    if (families.empty()) {
        p.font_name = SharedString(std::string("Helvetica"));
    } else {
        style::SharedStringList ordered = families;
        move_to_front(ordered, primary);
        p.font_name = ordered.front();
        p.font_fallbacks.assign(ordered.begin() + 1, ordered.end());
    }
    if (c.font_face_cache.has_value()) {
        p.resolved_faces = c.font_face_cache->slots;
        p.resolved_face_ranges = c.font_face_cache->slot_ranges;
        move_to_front(p.resolved_faces, primary);
        move_to_front(p.resolved_face_ranges, primary);
    }
    p.face_weight_matched = c.font_face_selection.face_weight_matched;
    p.face_style_matched = c.font_face_selection.face_style_matched;

    const Pt unscaled{c.font_size};
    p.font_size = Pt{style::used_font_size(c)};
    p.line_height = used_line_height(c.line_height, unscaled, Pt{c.root_font_size});
    p.line_height_normal = is_normal_line_height(c.line_height);
    p.root_font_size = Pt{c.root_font_size};
    p.visible = c.visibility == style::Visibility::Visible;

    p.font_style = c.font_style;
    p.font_weight = c.font_weight;
    p.color = c.color;
    p.color_transparent = c.color_transparent;
    p.letter_spacing = Pt{c.letter_spacing};
    p.word_spacing = Pt{c.word_spacing};
    p.text_indent = c.text_indent;
    p.text_indent_hanging = c.text_indent_hanging;
    p.text_indent_each_line = c.text_indent_each_line;
    p.tab_size = c.tab_size;

    if (!c.text_decoration_color_transparent) {
        p.underline = c.text_decoration.underline;
        p.overline = c.text_decoration.overline;
        p.line_through = c.text_decoration.line_through;
    }
    p.text_decoration_color = c.text_decoration_color;
    p.text_decoration_style = c.text_decoration_style;
    p.text_decoration_thickness = c.text_decoration_thickness;
    // The chain starts with the element's own lines, or one drawn alike, which the fields above draw.
    const bool own_lines = p.underline || p.overline || p.line_through;
    p.outer_decorations = own_lines && c.text_decorations ? c.text_decorations->outer : c.text_decorations;
    p.text_underline_offset = c.text_underline_offset;
    p.text_underline_position = c.text_underline_position;
    p.text_decoration_skip_ink = c.text_decoration_skip_ink;
    p.text_shadows = c.text_shadow.value_or_default();
    p.text_emphasis_style = c.text_emphasis_style;
    p.text_emphasis_position = c.text_emphasis_position;
    p.text_emphasis_color = c.text_emphasis_color;

    p.text_overflow = c.text_overflow;
    p.direction = c.direction;
    p.bidi_mode = c.unicode_bidi;
    p.text_align = c.text_align;
    p.text_justify = c.text_justify;
    p.word_break = c.word_break;
    p.overflow_wrap = c.overflow_wrap;
    p.line_break = c.line_break;
    p.hyphens = c.hyphens;
    if (c.hyphenate_character.has_value()) p.hyphenate_character = *c.hyphenate_character;
    p.writing_mode = c.writing_mode;
    p.text_orientation = c.text_orientation;

    p.kerning = c.font_kerning;
    p.ligatures = c.font_variant_ligatures;
    p.small_caps = c.font_variant_caps;
    p.font_synthesis_weight = c.font_synthesis;
    p.css_derived = true;
    return p;
}

}  // namespace qm::text
