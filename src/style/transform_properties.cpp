#include "style/transform_properties.h"

#include <optional>
#include <string>

#include "base/keyword_text.h"
#include "css/value_transform.h"
#include "css/value_var.h"

namespace qm::style {
namespace {

using TransformParser = std::optional<TransformList> (*)(std::string_view);

// The value and raw-text slots of one property in a record, with its value parser.
template <typename Record, typename Value>
struct TransformSlots {
    Cow<Value> Record::*value;
    Cow<std::string> Record::*raw;
    TransformParser parse;
};

using SpecifiedSlots = TransformSlots<SpecifiedStyle, TransformSlot>;
using ComputedSlots = TransformSlots<ComputedStyle, TransformList>;

std::optional<SpecifiedSlots> specified_slots(std::string_view name) {
    if (name == "transform")
        return SpecifiedSlots{&SpecifiedStyle::transform, &SpecifiedStyle::transform_raw, css::parse_transform_list};
    if (name == "translate")
        return SpecifiedSlots{&SpecifiedStyle::translate, &SpecifiedStyle::translate_raw, css::parse_translate_property};
    if (name == "rotate")
        return SpecifiedSlots{&SpecifiedStyle::rotate, &SpecifiedStyle::rotate_raw, css::parse_rotate_property};
    if (name == "scale")
        return SpecifiedSlots{&SpecifiedStyle::scale, &SpecifiedStyle::scale_raw, css::parse_scale_property};
    return std::nullopt;
}

// The computed lists in the order the cascade resolves them.
constexpr ComputedSlots kComputedSlots[] = {
    {&ComputedStyle::translate, &ComputedStyle::translate_text, css::parse_translate_property},
    {&ComputedStyle::rotate, &ComputedStyle::rotate_text, css::parse_rotate_property},
    {&ComputedStyle::scale, &ComputedStyle::scale_text, css::parse_scale_property},
    {&ComputedStyle::transform_functions, &ComputedStyle::transform_functions_text, css::parse_transform_list},
};

// The state a CSS-wide keyword or "none" writes; nothing for other texts.
std::optional<TransformSlot> keyword_state(std::string_view lowered) {
    if (lowered == "none") return TransformSlot{TransformList{}};
    if (lowered == "inherit") return TransformSlot{InheritKeyword{}};
    // Transforms have no revert-layer flag: revert-layer is initial, like unset and revert.
    if (lowered == "initial" || lowered == "unset" || lowered == "revert" || lowered == "revert-layer")
        return TransformSlot{InitialKeyword{}};
    return std::nullopt;
}

}  // namespace

bool set_transform_property(std::string_view name, std::string_view value, SpecifiedStyle& style) {
    const auto slots = specified_slots(name);
    if (!slots) return false;
    const std::string_view trimmed = trim_white_space(value);
    std::string lowered = ascii_lowercase(trimmed);
    Cow<TransformSlot>& slot = style.*slots->value;
    Cow<std::string>& raw = style.*slots->raw;
    std::optional<TransformSlot> state = keyword_state(lowered);
    if (!state) {
        if (auto list = slots->parse(trimmed)) state = TransformSlot{std::move(*list)};
    }
    if (state) {
        slot.set(std::move(*state));
        raw.reset();
        return true;
    }
    if (lowered.find("var(") == std::string::npos) return false;
    slot.reset();
    raw.set(std::move(lowered));
    return true;
}

bool set_transform_style(std::string_view value, SpecifiedStyle& style) {
    const std::string t = ascii_lowercase(trim_white_space(value));
    TransformStyle code;
    if (t == "flat") code = TransformStyle::Flat;
    else if (t == "preserve-3d") code = TransformStyle::Preserve3d;
    else if (t == "inherit") code = TransformStyle::Inherit;
    else if (t == "initial" || t == "unset" || t == "revert" || t == "revert-layer") code = TransformStyle::Initial;
    else return false;
    style.transform_style = static_cast<std::uint8_t>(code);
    return true;
}

bool resolve_held_transform_texts(ComputedStyle& style) {
    bool replaced = false;
    for (const ComputedSlots& slots : kComputedSlots) {
        Cow<std::string>& raw = style.*slots.raw;
        if (!raw.has_value()) continue;
        const std::string text = *raw;
        raw.reset();
        auto substituted = css::substitute_var_text(css::custom_property_view(style), text, 0);
        if (!substituted) continue;
        auto list = slots.parse(*substituted);
        if (!list) continue;
        (style.*slots.value).set(std::move(*list));
        replaced = true;
    }
    return replaced;
}

}  // namespace qm::style
