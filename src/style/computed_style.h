#pragma once
// ComputedStyle: the resolved style of one element or pseudo-element, as layout, painting and
// the story builders read it. It is seeded from the initial style or the parent's record and
// written by the cascade; no field has an unset state. A few values wait as raw text (the
// `*_text` fields) until the computed-value passes resolve their var() references.
//
// The fields are generated from style/properties.def; a default-constructed record holds the
// initial value of every field except the font sizes, which root_computed_style sets from the
// engine's default font size. Lists, texts and maps live in shared copy-on-write storage:
// copying a record is cheap and a copy shares them until one side writes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "style/record_aliases.h"

namespace qm::style {

struct ComputedStyle {
#define QM_COMPUTED(name, Type, initial) Type name = initial;
#define QM_COMPUTED_COW(name, Type) Cow<Type> name;
#define QM_CUSTOM_MAP(name, Value) Cow<CustomMap<Value>> name;
#include "style/properties.def"

    // Gives `font_face_cache` one empty slot per entry of `font_families` and no resolved face.
    void reset_font_face_cache();
    // A non-empty list becomes `font_families`, its first entry `font_name`, the face cache
    // starts over and no font-face selection is held; an empty list changes nothing.
    void replace_font_families(SharedStringList families);
    // Keeps a family value that still holds var(); the faces resolved so far no longer apply.
    void keep_font_family_text(std::string text);

    // Files `value` as the custom property `name` (lower-cased), replacing whatever the name
    // held: its declared text plus the one typed reading that applies. The cascade calls it for
    // the element's effective custom properties, e.g. a registered property's initial value.
    void set_custom_property(std::string_view name, std::string_view value);
    // Removes the custom property `name` (matched ASCII-case-insensitively, as every custom
    // property name is stored lower-cased) from all six custom-property maps.
    void remove_custom_property(std::string_view name);

    friend bool operator==(const ComputedStyle&, const ComputedStyle&) = default;
};

// Whether a colour that, when absent, is the element's colour paints nothing; `transparent` tells
// it of a present one.
[[nodiscard]] inline bool paints_nothing(const std::optional<Color>& color, bool transparent, const ComputedStyle& style) {
    return color ? transparent : style.color_transparent;
}

// The style in which every property holds its initial value: the parent style of the root
// element and the source of `all: initial`. `default_font_size` is the engine's default font
// size in points; the root line height is 1.2 times it. Registered custom properties are
// applied to the result by the cascade.
ComputedStyle root_computed_style(I32F32 default_font_size);

// One pair: a straight double quote (U+0022) as the opening and the closing quote.
std::vector<QuotePair> initial_quotes();

}  // namespace qm::style
