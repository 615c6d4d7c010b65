#include "style/setters_effects.h"

#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_split.h"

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

}  // namespace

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
    if (value.is_any_of({"none", "unset", "revert", "initial"})) {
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
