#pragma once
// The entry of every declaration into a declaration block: the property name finds its setter
// in the closed property table (custom properties, "--name", go to the custom-property maps),
// and the setter parses the value and fills the block.

#include <span>
#include <string_view>

#include "canvas/pt.h"
#include "css/declarations.h"
#include "style/specified_style.h"

namespace qm::style {

// Names in the property table are 3 to 28 bytes long.
inline constexpr std::size_t kMinPropertyNameLength = 3;
inline constexpr std::size_t kMaxPropertyNameLength = 28;

// Applies one declaration (its important flag is the caller's business) after writing its
// viewport lengths as points for a viewport of `width` by `height`. True when the block took it.
bool dispatch_declaration(SpecifiedStyle& s, const css::Declaration& declaration, canvas::Pt width,
                          canvas::Pt height);

// Applies a property name (matched after ASCII lower-casing, not trimmed) and its value. False
// for an unknown name and for a value the property refuses; either way the block is unchanged.
// A value with var() that the property cannot take before substitution is held in the block
// (`held_declarations`), and so is every later declaration of the block, for the cascade to
// set again once the element's custom properties are known.
bool dispatch_property(std::string_view name, std::string_view value, SpecifiedStyle& s);

// The setter of a lower-cased property name applied to a value whose var() were substituted:
// nothing is held. False for an unknown name and for a value the property refuses.
bool dispatch_substituted_property(std::string_view lowered_name, std::string_view value, SpecifiedStyle& s);

// Whether the name (already lower-cased) is a property of the table.
bool is_known_property(std::string_view lowered_name);

// Every name of the table, ordered by length and then by bytes.
std::span<const std::string_view> property_names();

}  // namespace qm::style
