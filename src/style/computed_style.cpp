#include "style/computed_style.h"

#include <utility>

#include "base/keyword_text.h"
#include "style/custom_maps.h"
#include "style/value_stores.h"

namespace qm::style {

void ComputedStyle::reset_font_face_cache() {
    font_face_cache.set(FontFaceCache::empty_for(font_families.value_or_default().size()));
}

void ComputedStyle::replace_font_families(SharedStringList families) {
    if (families.empty()) return;
    font_name = families.front();
    font_families.set(std::move(families));
    reset_font_face_cache();
    // The new list matches its own @font-face faces, not the ones chosen for the parent's.
    font_face_selection = FontFaceSelection{};
}

void ComputedStyle::keep_font_family_text(std::string text) {
    font_family_text.set(std::move(text));
    reset_font_face_cache();
}

void ComputedStyle::set_custom_property(std::string_view name, std::string_view value) {
    file_custom_property(custom_maps_of(*this), name, value);
}

void ComputedStyle::remove_custom_property(std::string_view name) {
    custom_maps_of(*this).erase(ascii_lowercase(name));
}

}  // namespace qm::style
