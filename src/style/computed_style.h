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

    // Removes the custom property `name` (matched ASCII-case-insensitively, as every custom
    // property name is stored lower-cased) from all six custom-property maps.
    void remove_custom_property(std::string_view name);

    friend bool operator==(const ComputedStyle&, const ComputedStyle&) = default;
};

// The style in which every property holds its initial value: the parent style of the root
// element and the source of `all: initial`. `default_font_size` is the engine's default font
// size in points; the root line height is 1.2 times it. Registered custom properties are
// applied to the result by the cascade.
ComputedStyle root_computed_style(I32F32 default_font_size);

// One pair: a straight double quote (U+0022) as the opening and the closing quote.
std::vector<QuotePair> initial_quotes();

}  // namespace qm::style
