#include "style/computed_style.h"

#include "base/keyword_text.h"
#include "style/custom_maps.h"

namespace qm::style {

void ComputedStyle::remove_custom_property(std::string_view name) {
    custom_maps_of(*this).erase(ascii_lowercase(name));
}

}  // namespace qm::style
