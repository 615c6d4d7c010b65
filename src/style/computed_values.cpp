#include "style/computed_values.h"

#include <cmath>
#include <utility>
#include <variant>

#include "css/value_image.h"
#include "css/value_length.h"
#include "style/box_sides.h"
#include "style/computed_stages.h"
#include "style/font_relative_lengths.h"
#include "style/held_declarations.h"
#include "style/revert_layer.h"
#include "style/registered_properties.h"
#include "style/var_resolvers.h"

namespace qm::style {

namespace {

// --- Fonts -----------------------------------------------------------------------------------

void apply_font_size(const SpecifiedStyle& block, ComputedStyle& style, const ComputedValueContext& c) {
    if (block.font_size) {
        style.font_size_text.reset();
        // Only a size in ex, ch, cap, lh or rlh reads the parent's face.
        const FontRelativeMetrics parent_metrics =
            std::holds_alternative<css::FontRelativeLength>(block.font_size->value)
                ? font_relative_metrics(c.parent, c.registry)
                : FontRelativeMetrics{};
        const auto size = css::resolve_style_length(*block.font_size, Pt{c.parent_font_size}, Pt{c.root_font_size},
                                                    c.viewport_width, c.viewport_height, parent_metrics);
        style.font_size = size ? size->value : c.parent_font_size;
    } else if (block.font_size_raw.has_value()) {
        style.font_size = c.parent_font_size;
        style.font_size_text = block.font_size_raw;
    }
    switch (block.font_size_adjust.tag) {
        case 0: style.font_size_adjust.reset(); break;
        case 1: style.font_size_adjust = block.font_size_adjust.number; break;
        case 2: style.font_size_adjust = c.parent.font_size_adjust; break;
        case 3: style.font_size_adjust.reset(); break;
        default: break;
    }
}

void apply_line_height(const SpecifiedStyle& block, ComputedStyle& style, ComputedValueContext& c) {
    using L = LineHeightValue;
    if (block.line_height) {
        style.line_height_text.reset();
        if (std::holds_alternative<L::Inherit>(block.line_height->value)) {
            style.line_height = c.line_height_cell;
        } else if (std::holds_alternative<L::Initial>(block.line_height->value)) {
            c.line_height_cell = L{};
            style.line_height = L{};
        } else {
            c.line_height_cell = *block.line_height;
            style.line_height = *block.line_height;
        }
    } else if (block.line_height_raw.has_value()) {
        style.line_height = c.line_height_cell;
        style.line_height_text = block.line_height_raw;
    }
}

void apply_font_family_and_weight(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.font_family.has_value()) {
        const FontFamilyValue& family = *block.font_family;
        if (const auto* list = std::get_if<SharedStringList>(&family.value)) {
            // The stylesheet's names are shared by every thread that renders with it, and every
            // text run of the element and its descendants copies them again.
            SharedStringList own;
            own.reserve(list->size());
            for (const SharedString& name : *list) own.push_back(name.own_copy());
            style.replace_font_families(std::move(own));
        } else if (std::holds_alternative<FontFamilyValue::Inherit>(family.value)) {
            style.font_families = parent.font_families;
            style.font_name = parent.font_name;
            style.font_face_cache = parent.font_face_cache;
            style.font_face_selection = parent.font_face_selection;
        } else {
            style.replace_font_families({default_font_name()});
        }
        style.font_family_text.reset();
    } else if (block.font_family_raw.has_value()) {
        style.keep_font_family_text(*block.font_family_raw);
    }
    if (!block.font_weight.is_unset()) {
        style.font_weight = font_weight_from_value(block.font_weight, parent.font_weight);
        style.font_weight_text.reset();
    } else if (block.font_weight_raw.has_value()) {
        style.font_weight_text = block.font_weight_raw;
    }
}

void apply_font_features(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    flag_byte(block.font_kerning, style.font_kerning, parent.font_kerning, std::uint8_t{1});
    flag_byte(block.font_variant_ligatures, style.font_variant_ligatures, parent.font_variant_ligatures, std::uint8_t{1});
    flag_byte(block.font_variant_caps, style.font_variant_caps, parent.font_variant_caps, std::uint8_t{0});
    switch (block.font_stretch.tag) {
        case 0: style.font_stretch = block.font_stretch.width; break;
        case 1: style.font_stretch = parent.font_stretch; break;
        case 2: style.font_stretch = 1000; break;
        default: break;
    }
    if (block.font_synthesis != kUnsetTriState) style.font_synthesis = block.font_synthesis;
    if (!block.font_style.is_unset()) {
        style.font_style = FontStyle{static_cast<FontStyle::Kind>(block.font_style.kind), block.font_style.angle};
        style.font_style_text.reset();
    } else if (block.font_style_raw.has_value()) {
        style.font_style_text = block.font_style_raw;
    }
    keyword_byte(block.text_transform, 4, style.text_transform, parent.text_transform, TextTransform::None);
}

// --- Colour and background --------------------------------------------------------------------

void apply_color(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.color) {
        style.color_text.reset();
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, CssColorValue::Opaque>) style.color = v.rgb;
                if constexpr (std::is_same_v<T, CssColorValue::Translucent>) style.color = flatten_over_white(v.rgb, v.alpha);
                if constexpr (std::is_same_v<T, CssColorValue::Inherit>) style.color = parent.color;
                if constexpr (std::is_same_v<T, CssColorValue::Initial>) style.color = Color{};
            },
            block.color->value);
        style.color_transparent = paints_nothing(*block.color, parent.color_transparent);
    } else if (block.color_raw.has_value()) {
        style.color_text = block.color_raw;
    }
}


void clear_background(ComputedStyle& style) {
    style.background.reset();
    style.background_color_source.reset();
    style.background_alpha = 1.0f;
    style.background_paint.reset();
    style.background_layers.reset();
    style.background_positions.reset();
    style.background_sizes.reset();
    style.background_repeats.reset();
    style.background_attachments.reset();
    style.background_origins.reset();
    style.background_clips.reset();
    style.background_blend_modes.reset();
    style.background_text.reset();
}

void inherit_background(ComputedStyle& style, const ComputedStyle& parent) {
    style.background = parent.background;
    style.background_color_source = parent.background_color_source;
    style.background_alpha = parent.background_alpha;
    style.background_paint = parent.background_paint;
    style.background_layers = parent.background_layers;
    style.background_positions = parent.background_positions;
    style.background_sizes = parent.background_sizes;
    style.background_repeats = parent.background_repeats;
    style.background_attachments = parent.background_attachments;
    style.background_origins = parent.background_origins;
    style.background_clips = parent.background_clips;
    style.background_blend_modes = parent.background_blend_modes;
    style.background_text = parent.background_text;
}

void set_computed_background(ComputedStyle& style, const std::optional<Color>& shown, const std::optional<Color>& source,
                          float alpha) {
    style.background = shown;
    style.background_color_source = source;
    style.background_alpha = alpha;
}

void apply_background_color(const BackgroundColorValue& declared, ComputedStyle& style, const ComputedStyle& parent) {
    switch (declared.kind) {
        case 0: {
            const float alpha = std::fmin(std::fmax(declared.alpha, 0.0f), 1.0f);
            // A fully transparent colour paints nothing.
            if (!(alpha > 0.0f)) set_computed_background(style, std::nullopt, std::nullopt, alpha);
            else set_computed_background(style, flatten_over_white(declared.rgb, alpha), declared.rgb, alpha);
            break;
        }
        case 1: set_computed_background(style, std::nullopt, std::nullopt, 0.0f); break;
        case 2:
            set_computed_background(style, parent.background, parent.background_color_source, parent.background_alpha);
            break;
        case 3: set_computed_background(style, std::nullopt, std::nullopt, 1.0f); break;
        case 4:
            if (style.color_transparent) set_computed_background(style, std::nullopt, std::nullopt, 0.0f);
            else set_computed_background(style, style.color, style.color, 1.0f);
            break;
        default: break;
    }
}

void apply_background(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    // The shorthand's keyword first; the colour and layers a block declares still apply after
    // its reset, so "background: red" paints red.
    if (block.background_keyword == 0) inherit_background(style, parent);
    if (block.background_keyword == 1 || block.background_keyword == 2) clear_background(style);
    apply_background_color(block.background_color, style, parent);
    if (block.background_image.has_value() && !block.background_image->empty()) {
        style.background_layers = block.background_image;
        style.background_paint.set(block.background_image->front());
    }
    copy_if_declared(block.background_size, style.background_sizes);
    copy_if_declared(block.background_position, style.background_positions);
    if (block.background_position_x.has_value())
        merge_background_position_axis(style.background_positions.mut(), *block.background_position_x, PositionAxis::X);
    if (block.background_position_y.has_value())
        merge_background_position_axis(style.background_positions.mut(), *block.background_position_y, PositionAxis::Y);
    copy_if_declared(block.background_repeat, style.background_repeats);
    copy_if_declared(block.background_attachment, style.background_attachments);
    copy_if_declared(block.background_blend_mode, style.background_blend_modes);
    copy_if_declared(block.background_origin, style.background_origins);
    copy_if_declared(block.background_clip, style.background_clips);
    copy_if_declared(block.mask_image, style.mask_images);
    copy_if_declared(block.mask_size, style.mask_sizes);
    copy_if_declared(block.mask_position, style.mask_positions);
    copy_if_declared(block.mask_repeat, style.mask_repeats);
    copy_if_declared(block.mask_origin, style.mask_origins);
    copy_if_declared(block.mask_clip, style.mask_clips);
    copy_if_declared(block.mask_mode, style.mask_modes);
    copy_if_declared(block.mask_composite, style.mask_composites);
    if (block.mask_border.has_value()) {
        if (block.mask_border->shorthand == 1) style.mask_border = BorderImageStyle{};
        apply_border_image_parts(*block.mask_border, style.mask_border);
    }
    if (block.background_color_raw.has_value()) style.background_text = block.background_color_raw;
}

// --- Transforms ----------------------------------------------------------------------------

void apply_transform_slot(const Cow<TransformSlot>& declared, const Cow<std::string>& raw, Cow<TransformList>& field,
                          Cow<std::string>& text, const Cow<TransformList>& parent_field) {
    if (declared.has_value()) {
        text.reset();
        if (const auto* list = std::get_if<TransformList>(&declared->value)) {
            field.set(*list);
        } else if (std::holds_alternative<InheritKeyword>(declared->value)) {
            field = parent_field;
        } else {
            field.reset();
        }
    } else if (raw.has_value()) {
        text = raw;
    }
}

void apply_origin(const std::optional<TransformOriginValue>& declared, TransformOrigin& field,
                  const TransformOrigin& parent_field) {
    if (!declared) return;
    if (const auto* origin = std::get_if<TransformOrigin>(&*declared)) field = *origin;
    else if (std::holds_alternative<InheritKeyword>(*declared)) field = parent_field;
    else field = TransformOrigin{};
}

void apply_transforms(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    apply_transform_slot(block.translate, block.translate_raw, style.translate, style.translate_text, parent.translate);
    apply_transform_slot(block.rotate, block.rotate_raw, style.rotate, style.rotate_text, parent.rotate);
    apply_transform_slot(block.scale, block.scale_raw, style.scale, style.scale_text, parent.scale);
    apply_transform_slot(block.transform, block.transform_raw, style.transform_functions, style.transform_functions_text,
                         parent.transform_functions);
    rebuild_effective_transform(style);
    apply_origin(block.transform_origin, style.transform_origin, parent.transform_origin);
    flag_byte(block.transform_box, style.transform_box, parent.transform_box, std::uint8_t{0});
    flag_byte(block.transform_style, style.transform_style, parent.transform_style, std::uint8_t{0});
    apply_origin(block.perspective_origin, style.perspective_origin, parent.perspective_origin);
}

// --- Text decoration, emphasis and shadows ----------------------------------------------------

void apply_decoration_thickness(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (!block.text_decoration_thickness) {
        if (block.text_decoration_thickness_raw.has_value())
            style.text_decoration_thickness_text = block.text_decoration_thickness_raw;
        return;
    }
    style.text_decoration_thickness_text.reset();
    const DecorationThickness& declared = *block.text_decoration_thickness;
    if (std::holds_alternative<InheritKeyword>(declared)) {
        style.text_decoration_thickness = parent.text_decoration_thickness;
    } else if (const auto* length = std::get_if<CssLength>(&declared)) {
        style.text_decoration_thickness = usable_thickness(*length);
    } else if (std::holds_alternative<FromFontKeyword>(declared)) {
        style.text_decoration_thickness = FromFontKeyword{};
    } else {
        style.text_decoration_thickness = AutoKeyword{};
    }
}

void apply_text_decoration(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    const auto& lines = block.text_decoration_line.lines;
    if (lines[0] == 2) {
        style.text_decoration = parent.text_decoration;
    } else if (lines[0] == 3) {
        style.text_decoration = TextDecorationLines{};
    } else if (!block.text_decoration_line.is_unset()) {
        style.text_decoration = TextDecorationLines{lines[0] != 0, lines[1] != 0, lines[2] != 0};
    }
    if (const auto color = decoration_color(block.text_decoration_color, parent.text_decoration_color, style.color)) {
        style.text_decoration_color = color->rgb;
        style.text_decoration_color_is_current = color->follows_color;
        style.text_decoration_color_transparent =
            paints_nothing(*block.text_decoration_color, parent.text_decoration_color_transparent);
        style.text_decoration_color_text.reset();
    } else if (block.text_decoration_color_raw.has_value()) {
        style.text_decoration_color_text = block.text_decoration_color_raw;
    }
    apply_decoration_thickness(block, style, parent);
    keyword_byte(block.text_decoration_style, 5, style.text_decoration_style, parent.text_decoration_style,
                 TextDecorationStyle::Solid);
    keyword_byte(block.text_decoration_skip_ink, 3, style.text_decoration_skip_ink, parent.text_decoration_skip_ink,
                 TextDecorationSkipInk::Auto);
    flag_byte(block.text_emphasis_style, style.text_emphasis_style, parent.text_emphasis_style, std::uint8_t{0});
    if (const auto color = decoration_color(block.text_emphasis_color, parent.text_emphasis_color, style.color)) {
        style.text_emphasis_color = color->rgb;
        style.text_emphasis_color_is_current = color->follows_color;
    }
    flag_byte(block.text_emphasis_position, style.text_emphasis_position, parent.text_emphasis_position, std::uint8_t{0});
    switch (block.initial_letter.mode) {
        case 0: style.initial_letter = InitialLetter{block.initial_letter.size, block.initial_letter.sink}; break;
        case 1: style.initial_letter = parent.initial_letter; break;
        case 2: style.initial_letter.reset(); break;
        default: break;
    }
}

void apply_underline_and_shadow(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.text_underline_offset) {
        style.text_underline_offset_text.reset();
        const UnderlineOffset& declared = *block.text_underline_offset;
        if (const auto* length = std::get_if<CssLength>(&declared)) style.text_underline_offset = *length;
        else if (std::holds_alternative<InheritKeyword>(declared)) style.text_underline_offset = parent.text_underline_offset;
        else style.text_underline_offset.reset();
    } else if (block.text_underline_offset_raw.has_value()) {
        style.text_underline_offset_text = block.text_underline_offset_raw;
    }
    const TextUnderlinePositionValue& position = block.text_underline_position;
    if (!position.is_unset()) {
        style.text_underline_position_text.reset();
        if (position.vertical == 3) style.text_underline_position = parent.text_underline_position;
        else if (position.vertical == 4) style.text_underline_position = UnderlinePosition{0, 2};
        else style.text_underline_position = UnderlinePosition{position.vertical, position.side};
    } else if (block.text_underline_position_raw.has_value()) {
        style.text_underline_position_text = block.text_underline_position_raw;
    }
    if (block.text_shadow.has_value()) {
        style.text_shadow_text.reset();
        if (const auto* list = std::get_if<ShadowList>(&*block.text_shadow)) style.text_shadow.set(*list);
        else if (std::holds_alternative<InheritKeyword>(*block.text_shadow)) style.text_shadow = parent.text_shadow;
        else style.text_shadow.reset();
    } else if (block.text_shadow_raw.has_value()) {
        style.text_shadow_text = block.text_shadow_raw;
    }
    flag_byte(block.text_overflow, style.text_overflow, parent.text_overflow, TextOverflow::Clip);
}

void apply_indent_and_quotes(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.text_indent) {
        if (block.text_indent->is(CssLength::Kind::Inherit)) {
            style.text_indent = inherited_length(parent.text_indent, parent);
            style.text_indent_hanging = parent.text_indent_hanging;
            style.text_indent_each_line = parent.text_indent_each_line;
        } else if (block.text_indent->is(CssLength::Kind::Initial)) {
            style.text_indent = zero_length();
            style.text_indent_hanging = false;
            style.text_indent_each_line = false;
        } else {
            style.text_indent = *block.text_indent;
            style.text_indent_hanging = block.text_indent_hanging;
            style.text_indent_each_line = block.text_indent_each_line;
        }
    }
    if (block.quotes.has_value()) {
        if (const auto* pairs = std::get_if<QuotePairList>(&*block.quotes)) style.quotes.set(*pairs);
        else if (std::holds_alternative<InheritKeyword>(*block.quotes)) style.quotes = parent.quotes;
        else style.quotes = shared_initial_quotes();
    }
}

// --- Generated content, counters and lists ----------------------------------------------------

// attr() items take the element's attribute value as text, or are dropped without it; the
// target of target-text() and target-counter(), named by an attr() reference, becomes the
// attribute's value (the URL), empty without it.
ContentItemList converted_content(const ContentItemList& items, const ComputedValueContext& c) {
    ContentItemList out;
    out.reserve(items.size());
    for (const ContentItem& item : items) {
        if (item.kind == ContentItem::Kind::TargetText || item.kind == ContentItem::Kind::TargetCounter) {
            ContentItem target = item;
            target.text.clear();
            if (c.attributes != nullptr) {
                if (const auto found = c.attributes->find(item.text); found != c.attributes->end()) {
                    target.text = found->second;
                }
            }
            out.push_back(std::move(target));
            continue;
        }
        if (item.kind != ContentItem::Kind::Attr) {
            out.push_back(item);
            continue;
        }
        if (c.attributes == nullptr) continue;
        const auto found = c.attributes->find(item.text);
        if (found == c.attributes->end()) continue;
        ContentItem text;
        text.text = found->second;
        out.push_back(std::move(text));
    }
    return out;
}

void apply_content_and_counters(const SpecifiedStyle& block, ComputedStyle& style, const ComputedValueContext& c) {
    if (block.content.has_value()) {
        const ContentValue& content = *block.content;
        switch (content.kind) {
            case 2: {
                ContentItem text;
                text.text = content.text;
                style.content.set(ContentItemList{std::move(text)});
                style.content_text.set(content.text);
                break;
            }
            case 3:
                style.content.set(converted_content(content.items, c));
                style.content_text.reset();
                break;
            case 4:
                style.content = c.parent.content;
                style.content_text = c.parent.content_text;
                break;
            default:
                style.content.reset();
                style.content_text.reset();
                break;
        }
    }
    copy_if_declared(block.counter_reset, style.counter_reset);
    copy_if_declared(block.counter_increment, style.counter_increment);
    copy_if_declared(block.counter_set, style.counter_set);
}

void apply_list_style(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.list_style_type.has_value()) {
        const ListStyleType& type = *block.list_style_type;
        style.list_style_type = type.kind;
        if (type.marker) style.list_style_marker.set(*type.marker);
        else style.list_style_marker.reset();
        style.list_style_symbols = type.symbols;
    }
    if (block.list_style_image.has_value()) {
        const ListStyleImage& image = *block.list_style_image;
        using Kind = ListStyleImage::Kind;
        switch (image.kind) {
            case Kind::Image:
                style.list_style_image.set(image.text);
                if (image.image) style.list_style_image_value.set(*image.image);
                else style.list_style_image_value.reset();
                break;
            case Kind::UrlText:
            case Kind::GradientText: {
                style.list_style_image.set(image.text);
                const auto layers = css::parse_image_value(image.text);
                if (layers.empty()) style.list_style_image_value.reset();
                else style.list_style_image_value.set(layers.front());
                break;
            }
            case Kind::Inherit:
                style.list_style_image = parent.list_style_image;
                style.list_style_image_value = parent.list_style_image_value;
                break;
            case Kind::None:
            case Kind::Initial:
                style.list_style_image.reset();
                style.list_style_image_value.reset();
                break;
        }
    }
    flag_byte(block.list_style_position, style.list_style_position, parent.list_style_position, ListStylePosition::Outside);
}

// --- Spacing, breaks and writing modes --------------------------------------------------------

void apply_spacing(const std::optional<CssLength>& declared, I32F32& field, Cow<CssLength>& relative,
                   I32F32 parent_value) {
    if (!declared) return;
    relative.reset();
    if (declared->is(CssLength::Kind::Inherit)) field = parent_value;
    else if (declared->is(CssLength::Kind::Initial)) field = I32F32{};
    else if (declared->is(CssLength::Kind::Absolute)) field = declared->absolute_value().value;
    else relative.set(*declared);
}

void apply_spacing_and_tabs(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    apply_spacing(block.letter_spacing, style.letter_spacing, style.letter_spacing_relative, parent.letter_spacing);
    apply_spacing(block.word_spacing, style.word_spacing, style.word_spacing_relative, parent.word_spacing);
    if (!block.tab_size) return;
    if (const auto* number = std::get_if<TabSizeNumber>(&*block.tab_size)) {
        const float spaces = std::isfinite(number->spaces) ? std::fmax(number->spaces, 0.0f) : 8.0f;
        style.tab_size = TabSizeNumber{spaces};
    } else if (std::holds_alternative<CssLength>(*block.tab_size)) {
        style.tab_size = *block.tab_size;
    } else if (std::holds_alternative<InheritKeyword>(*block.tab_size)) {
        style.tab_size = parent.tab_size;
    } else {
        style.tab_size = TabSizeNumber{8.0f};
    }
}

void apply_count(const CountValue& declared, std::uint32_t& field, std::uint32_t parent_value) {
    switch (declared.mode) {
        case 0: field = declared.count; break;
        case 1: field = parent_value; break;
        case 2: field = 2; break;
        default: break;
    }
}

void apply_breaks_and_writing(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    plain_byte(block.break_before, style.break_before);
    plain_byte(block.break_after, style.break_after);
    plain_byte(block.break_inside, style.break_inside);
    if (!block.page.is_unset()) style.page = block.page;
    apply_count(block.orphans, style.orphans, parent.orphans);
    apply_count(block.widows, style.widows, parent.widows);
    flag_byte(block.direction, style.direction, parent.direction, Direction::Ltr);
    keyword_byte(block.unicode_bidi, 6, style.unicode_bidi, parent.unicode_bidi, std::uint8_t{0});
    keyword_byte(block.writing_mode, 5, style.writing_mode, parent.writing_mode, WritingMode::HorizontalTb);
    keyword_byte(block.text_orientation, 3, style.text_orientation, parent.text_orientation, TextOrientation::Mixed);
}

// --- Sizes -----------------------------------------------------------------------------------

struct SizeFields {
    std::optional<CssLength> SpecifiedStyle::*declared;
    Cow<std::string> SpecifiedStyle::*raw;
    CssLength ComputedStyle::*field;
    Cow<std::string> ComputedStyle::*text;
};

void apply_size_value(const CssLength& value, CssLength& field, const CssLength& parent_value) {
    if (value.is(CssLength::Kind::Inherit)) field = parent_value;
    else if (value.is(CssLength::Kind::Initial)) field = CssLength{};
    else field = value;
}

void apply_sizes(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    using S = SpecifiedStyle;
    using C = ComputedStyle;
    static constexpr SizeFields kPhysical[] = {
        {&S::width, &S::width_raw, &C::width, &C::width_text},
        {&S::height, &S::height_raw, &C::height, &C::height_text},
        {&S::min_width, &S::min_width_raw, &C::min_width, &C::min_width_text},
        {&S::max_width, &S::max_width_raw, &C::max_width, &C::max_width_text},
        {&S::min_height, &S::min_height_raw, &C::min_height, &C::min_height_text},
        {&S::max_height, &S::max_height_raw, &C::max_height, &C::max_height_text},
    };
    for (const SizeFields& size : kPhysical) {
        if (!(block.*size.declared)) continue;
        apply_size_value(*(block.*size.declared), style.*size.field, parent.*size.field);
        (style.*size.text).reset();
    }
    switch (block.aspect_ratio.kind) {
        case 0: style.aspect_ratio.reset(); break;
        case 1: style.aspect_ratio = block.aspect_ratio.ratio; break;
        case 2: style.aspect_ratio = parent.aspect_ratio; break;
        case 3: style.aspect_ratio.reset(); break;
        default: break;
    }
    // Logical sizes land on the physical size the writing mode gives.
    const bool horizontal = style.writing_mode == WritingMode::HorizontalTb;
    const SizeFields kLogical[] = {
        {&S::inline_size, &S::inline_size_raw, horizontal ? &C::width : &C::height, horizontal ? &C::width_text : &C::height_text},
        {&S::block_size, &S::block_size_raw, horizontal ? &C::height : &C::width, horizontal ? &C::height_text : &C::width_text},
        {&S::min_inline_size, &S::min_inline_size_raw, horizontal ? &C::min_width : &C::min_height,
         horizontal ? &C::min_width_text : &C::min_height_text},
        {&S::max_inline_size, &S::max_inline_size_raw, horizontal ? &C::max_width : &C::max_height,
         horizontal ? &C::max_width_text : &C::max_height_text},
        {&S::min_block_size, &S::min_block_size_raw, horizontal ? &C::min_height : &C::min_width,
         horizontal ? &C::min_height_text : &C::min_width_text},
        {&S::max_block_size, &S::max_block_size_raw, horizontal ? &C::max_height : &C::max_width,
         horizontal ? &C::max_height_text : &C::max_width_text},
    };
    for (const SizeFields& size : kLogical) {
        if (!(block.*size.declared)) continue;
        apply_size_value(*(block.*size.declared), style.*size.field, parent.*size.field);
        (style.*size.text).reset();
    }
    for (const SizeFields& size : kPhysical) {
        if (!(block.*size.raw).has_value() || (block.*size.declared)) continue;
        style.*size.field = CssLength{};
        style.*size.text = block.*size.raw;
    }
    for (const SizeFields& size : kLogical)
        if ((block.*size.raw).has_value() && !(block.*size.declared)) style.*size.text = block.*size.raw;
}

// --- Alignment, hyphenation and wrapping --------------------------------------------------------

template <typename E>
void keyword_with_text(std::uint8_t declared, std::uint8_t count, const Cow<std::string>& raw, E& field,
                       Cow<std::string>& text, E parent_value, E initial) {
    if (declared != kUnsetKeyword) {
        keyword_byte(declared, count, field, parent_value, initial);
        text.reset();
    } else if (raw.has_value()) {
        text = raw;
    }
}

void apply_alignment_and_hyphenation(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    // match-parent (also what inherit stores) takes the parent's alignment.
    if (block.text_align == static_cast<std::uint8_t>(TextAlign::MatchParent)) {
        style.text_align = parent.text_align;
    } else {
        plain_byte(block.text_align, style.text_align);
    }
    keyword_byte(block.text_align_last, 7, style.text_align_last, parent.text_align_last, TextAlignLast::Auto);
    keyword_with_text(block.text_justify, 4, block.text_justify_raw, style.text_justify, style.text_justify_text,
                      parent.text_justify, TextJustify::Auto);
    keyword_with_text(block.hyphens, 3, block.hyphens_raw, style.hyphens, style.hyphens_text, parent.hyphens,
                      Hyphens::Manual);
    if (block.hyphenate_character.has_value()) {
        style.hyphenate_character_text.reset();
        const HyphenateCharacter& declared = *block.hyphenate_character;
        if (const auto* text = std::get_if<std::string>(&declared)) style.hyphenate_character.set(*text);
        else if (std::holds_alternative<InheritKeyword>(declared)) style.hyphenate_character = parent.hyphenate_character;
        else style.hyphenate_character.reset();
    } else if (block.hyphenate_character_raw.has_value()) {
        style.hyphenate_character_text = block.hyphenate_character_raw;
    }
    keyword_with_text(block.text_wrap_mode, 2, block.text_wrap_mode_raw, style.text_wrap_mode, style.text_wrap_mode_text,
                      parent.text_wrap_mode, TextWrapMode::Wrap);
    keyword_with_text(block.text_wrap_style, 5, block.text_wrap_style_raw, style.text_wrap_style,
                      style.text_wrap_style_text, parent.text_wrap_style, TextWrapStyle::Auto);
    if (block.vertical_align) {
        style.vertical_align = *block.vertical_align;
        style.vertical_align_text.reset();
    } else if (block.vertical_align_raw.has_value()) {
        style.vertical_align_text = block.vertical_align_raw;
    }
    keyword_byte(block.word_break, 5, style.word_break, parent.word_break, WordBreak::Normal);
    keyword_byte(block.overflow_wrap, 3, style.overflow_wrap, parent.overflow_wrap, OverflowWrap::Normal);
    keyword_with_text(block.line_break, 5, block.line_break_raw, style.line_break, style.line_break_text,
                      parent.line_break, LineBreak::Auto);
}

}  // namespace

// Colours that follow currentcolor take the element's colour, whichever block set it.
void follow_current_color(ComputedStyle& style) {
    if (style.text_decoration_color_is_current) {
        style.text_decoration_color = style.color;
        style.text_decoration_color_transparent = style.color_transparent;
    }
    if (style.text_emphasis_color_is_current) style.text_emphasis_color = style.color;
    const std::uint8_t current = style.border_colors_current;
    const bool general_follows = !style.border_color || (current & kCurrentGeneralBorderColor);
    if (current & kCurrentGeneralBorderColor) style.border_color = style.color;
    for (Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left}) {
        const bool own = current & (1u << side_index(side));
        if (own) border_color_of(style, side) = style.color;
        // A side in the element's colour paints as that colour does.
        if (own || (!border_color_of(style, side) && general_follows))
            style.border_side_alpha[side_index(side)] = style.color_transparent ? 0.0f : 1.0f;
    }
}

DecorationThickness usable_thickness(const CssLength& length) {
    switch (length.kind()) {
        case CssLength::Kind::Absolute:
            if (length.absolute_value().raw() >= 0) return length;
            break;
        case CssLength::Kind::Percent:
        case CssLength::Kind::Em:
        case CssLength::Kind::Rem:
            if (length.factor() >= 0.0f) return length;
            break;
        case CssLength::Kind::Calc: return length;
        default: break;
    }
    return AutoKeyword{};
}

Color flatten_over_white(const Color& color, float alpha) {
    const float a = std::fmin(std::fmax(alpha, 0.0f), 1.0f);
    if (a == 1.0f) return color;
    return Color{color.r * a + (1.0f - a), color.g * a + (1.0f - a), color.b * a + (1.0f - a)};
}

void rebuild_effective_transform(ComputedStyle& style) {
    TransformList effective;
    for (const Cow<TransformList>* part : {&style.translate, &style.rotate, &style.scale, &style.transform_functions}) {
        const TransformList& list = part->value_or_default();
        effective.insert(effective.end(), list.begin(), list.end());
    }
    if (effective.empty() && !style.transform.has_value()) return;
    style.transform.set(std::move(effective));
}

void apply_text_and_font_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                ComputedValueContext& context) {
    const ComputedStyle& parent = context.parent;
    if (stages & kStageFontSize) apply_font_size(block, style, context);
    if (stages & kStageLineHeight) apply_line_height(block, style, context);
    if (stages & kStageColor) apply_color(block, style, parent);
    follow_current_color(style);
    if (stages & kStageBackground) apply_background(block, style, parent);
    if (stages & kStageFontFamilyAndWeight) apply_font_family_and_weight(block, style, parent);
    if (stages & kStageFontFeatures) apply_font_features(block, style, parent);
    if (stages & kStageTransforms) apply_transforms(block, style, parent);
    if (stages & kStageTextDecoration) apply_text_decoration(block, style, parent);
    if (stages & kStageUnderlineAndShadow) apply_underline_and_shadow(block, style, parent);
    if (stages & kStageIndentAndQuotes) apply_indent_and_quotes(block, style, parent);
    if (stages & kStageContentAndCounters) apply_content_and_counters(block, style, context);
    if (stages & kStageListStyle) apply_list_style(block, style, parent);
    if (stages & kStageSpacingAndTabs) apply_spacing_and_tabs(block, style, parent);
    if (stages & kStageBreaksAndWriting) apply_breaks_and_writing(block, style, parent);
    if (stages & kStageMarginPaddingValues) apply_margin_padding_values(block, style, parent);
    if (stages & kStageSizes) apply_sizes(block, style, parent);
    if (stages & kStageAlignmentAndHyphenation) apply_alignment_and_hyphenation(block, style, parent);
}

ComputedStages declared_stages(const SpecifiedStyle& block) {
    if (block.all_keyword != kUnsetKeyword) return kEveryComputedStage;
    static const SpecifiedStyle kUnset;
    ComputedStages stages = 0;
#define QM_STAGE_FIELD(field, stage) \
    if (!(block.field == kUnset.field)) stages |= kStage##stage;
#include "style/computed_stages.def"
    return stages;
}

void resolve_element_computed_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                     ComputedValueContext& context) {
    apply_text_and_font_values(block, stages, style, context);
    apply_box_effect_layout_values(block, stages, style, context);
    if (stages & kStageCustomProperties)
        merge_custom_properties(block, style, validate_registered_custom_properties(block, context.registrations),
                                context.registrations);
    if (stages & kStageSideVarTexts) hold_side_var_texts(block, style);
    if ((stages & kStageHeldDeclarations) && block.held_declarations.has_value() && context.held_substitution) {
        const SpecifiedStyle held = substituted_held_block(*block.held_declarations, *context.held_substitution);
        context.line_height_cell = context.parent.line_height;
        resolve_element_computed_values(held, declared_stages(held), style, context);
        if (context.held_revert_snapshot != nullptr)
            apply_revert_requests(style, held.revert_layer, kRevertOrigin, *context.held_revert_snapshot);
    }
    if (style.orphans == 0) style.orphans = 1;
    if (style.widows == 0) style.widows = 1;
    if (style.font_size.raw < 0) style.font_size = style.root_font_size;
}

}  // namespace qm::style
