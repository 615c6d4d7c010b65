#pragma once
// Font-face selection: an element's first font family matched against the faces the document
// declared with @font-face. The faces whose width, style and weight ranges fit the element
// best go to the head of its family list (and their loaded faces and unicode ranges to the
// matching slots of the face cache), so layout finds them first, each for the characters its
// rule's unicode-range covers.

#include <optional>
#include <vector>

#include "css/font_face_rule.h"
#include "fonts/registry.h"
#include "style/computed_style.h"

namespace qm::style {

struct FontFaceCandidate {
    FontFaceHandle source;        // the face loaded for the rule, or null
    const css::FontFaceRule* face = nullptr;
    SharedString name;            // the registered face name
    bool weight_matched = false;  // the face's weight range holds the requested weight
    bool style_matched = false;   // normal was requested exactly when the face is normal
};

struct FontRequest {
    std::uint16_t weight = 400;
    std::uint16_t stretch = 1000;
    FontStyle::Kind style = FontStyle::Kind::Normal;
};

// The best faces declared for the family key, in declaration order: nearest width first, then
// style, then weight. Nothing when the key has no faces or none of them resolves to a face.
// `registry` may be null: each rule's first source name then stands as it is.
[[nodiscard]] std::optional<std::vector<FontFaceCandidate>> match_font_faces(const css::FontFaceTable& table,
                                                                             const fonts::FontRegistry* registry,
                                                                             const FontRequest& request,
                                                                             const std::string& key);

// Matches the style's selection key (inherited) or its first family, and replaces the head of
// its family list and face cache with the chosen faces.
void select_font_faces(const css::FontFaceTable& table, const fonts::FontRegistry* registry, ComputedStyle& style);

}  // namespace qm::style
