#pragma once
// Filing a custom property into the six custom-property maps of a style record: the declared
// text always, plus the one typed reading that applies (colour, length, font-family list) or
// the lower-cased text for later substitution.

#include <cstdint>
#include <optional>
#include <string_view>

#include "style/custom_maps.h"
#include "style/record_aliases.h"

namespace qm::css {

// Files `value` under the lower-cased `name`, replacing what the name held. A translucent
// colour keeps its channels as declared and its alpha: it is flattened over white once, where
// a colour field is resolved.
void file_custom_property(style::CustomMapRefs maps, std::string_view name, std::string_view value);

}  // namespace qm::css
