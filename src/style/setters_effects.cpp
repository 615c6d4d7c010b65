#include "style/setters_effects.h"

#include "css/value_filter.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_shape.h"
#include "css/value_split.h"
#include "style/transform_properties.h"

namespace qm::style {
namespace {

using S = SpecifiedStyle;

constexpr KeywordCode kTransformBox[] = {{"border-box", 0}, {"fill-box", 0}, {"stroke-box", 0}, {"view-box", 0},
                                         {"content-box", 1}, {"inherit", 2}, {"initial", 3},   {"unset", 3},
                                         {"revert", 3},      {"revert-layer", 3}};
constexpr KeywordProperty kTransformBoxProperty{&S::transform_box, kTransformBox, std::nullopt};

// The properties whose animation makes the box a backdrop root.
constexpr std::string_view kBackdropRootProperties[] = {"mask",       "filter",      "opacity",        "clip-path",
                                                        "mask-image", "mask-border", "mix-blend-mode", "backdrop-filter"};

std::optional<std::uint8_t> parse_will_change(const DeclaredValue& value) {
    if (value.empty() || value.holds_var()) return std::nullopt;
    if (value.is("auto")) return 0;
    std::uint8_t root = 0;
    for (const auto& item : css::split_top_level_on(value.text(), U',')) {
        const DeclaredValue property(item);
        if (property.empty()) return std::nullopt;
        for (std::string_view name : kBackdropRootProperties) {
            if (property.is(name)) root = 1;
        }
    }
    // A leading, doubled or trailing comma leaves an empty item.
    if (value.text().back() == ',') return std::nullopt;
    return root;
}

// The default text size, 12 pt.
constexpr I32F32 kDefaultFontSize{std::int64_t{12} << 32};

std::optional<ClipValue> parse_clip_value(const DeclaredValue& value) {
    if (value.is_any_of({"auto", "none"})) return ClipValue{ClipValue::Kind::Auto, {}};
    if (value.is("inherit")) return ClipValue{ClipValue::Kind::Inherit, {}};
    if (value.is_any_of({"unset", "initial"})) return ClipValue{ClipValue::Kind::Initial, {}};
    // The whole value is one rect(), without rounding.
    const std::string_view t = value.text();
    if (t.size() < 6 || !ascii_equal_ignore_case(t.substr(0, 5), "rect(") || t.back() != ')') return std::nullopt;
    auto rect = css::parse_rect_shape_function(t);
    if (!rect || rect->round) return std::nullopt;
    return ClipValue{ClipValue::Kind::Rect, {rect->top, rect->right, rect->bottom, rect->left}};
}

}  // namespace

std::optional<canvas::PaintFilterSpec> parse_block_filter_list(std::string_view text) {
    return css::parse_filter_list(text, kDefaultFontSize, kDefaultFontSize);
}

bool set_filter(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool backdrop = name == "backdrop-filter";
    Cow<canvas::PaintFilterSpec>& chain = backdrop ? s.backdrop_filter : s.filter;
    Cow<std::string>& text = backdrop ? s.backdrop_filter_text : s.filter_text;
    const RevertLayerFlag flag = backdrop ? kFlagBackdropFilter : kFlagFilter;
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        chain.reset();
        text.reset();
        s.set_revert_layer(flag, true);
        return true;
    }
    auto parsed = parse_block_filter_list(value.text());
    if (!parsed) return false;
    chain.set(std::move(*parsed));
    text.set(std::string(value.text()));
    clear_flag(s, flag);
    return true;
}

bool set_clip(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.clip.reset();
        s.set_revert_layer(kFlagClip, true);
        return true;
    }
    auto clip = parse_clip_value(value);
    if (!clip) return false;
    s.clip = std::move(*clip);
    clear_flag(s, kFlagClip);
    return true;
}

bool set_clip_path(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.clip_path.reset();
        s.set_revert_layer(kFlagClipPath, true);
        return true;
    }
    auto shape = css::parse_basic_shape(value.text());
    if (!shape) return false;
    s.clip_path.set(std::move(*shape));
    clear_flag(s, kFlagClipPath);
    return true;
}

bool set_mix_blend_mode(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.mix_blend_mode = kUnsetKeyword;
        s.set_revert_layer(kFlagMixBlendMode, true);
        return true;
    }
    const std::uint8_t mode = css::parse_blend_mode(value.text());
    if (mode == kNoCode) return false;
    s.mix_blend_mode = mode;
    clear_flag(s, kFlagMixBlendMode);
    return true;
}

bool set_transform(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_transform_property(name, value, s);
}

bool set_transform_style_property(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_transform_style(value, s);
}

bool set_will_change(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.will_change = kUnsetTriState;
        s.set_revert_layer(kFlagWillChange, true);
        return true;
    }
    auto root = parse_will_change(value);
    if (!root) return false;
    s.will_change = *root;
    clear_flag(s, kFlagWillChange);
    return true;
}

bool set_transform_box(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTransformBoxProperty>(name, value, s);
}

bool set_origin(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool perspective = name == "perspective-origin";
    const DeclaredValue value(declared);
    std::optional<TransformOriginValue> origin;
    if (value.is("inherit")) {
        origin = InheritKeyword{};
    } else if (value.is_any_of({"unset", "revert", "initial", "revert-layer"})) {
        origin = InitialKeyword{};
    } else if (auto position = css::parse_transform_origin(value.text())) {
        // A perspective origin lies in the plane of the box.
        if (perspective && !(position->z == CssLength::absolute(Pt{}))) return false;
        origin = *position;
    } else {
        return false;
    }
    (perspective ? s.perspective_origin : s.transform_origin) = std::move(*origin);
    return true;
}

bool set_perspective(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.perspective.reset();
        s.set_revert_layer(kFlagPerspective, true);
        return true;
    }
    std::optional<PerspectiveValue> perspective;
    if (value.is_any_of({"none", "unset", "initial"})) {
        perspective = NoneKeyword{};
    } else if (value.is("inherit")) {
        perspective = InheritKeyword{};
    } else if (auto length = css::parse_css_length_strict(value.text())) {
        perspective = *length;
    } else {
        return false;
    }
    s.perspective = std::move(*perspective);
    clear_flag(s, kFlagPerspective);
    return true;
}

}  // namespace qm::style
