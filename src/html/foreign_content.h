#pragma once
// Inline SVG and MathML: the standard's case fix-ups for SVG names and the MathML text
// integration points (HTML Living Standard, "parsing main inforeign").

#include <string>
#include <string_view>

#include "html/dom.h"

namespace qm::html {

inline constexpr std::size_t kSvgTagAdjustmentCount = 37;
inline constexpr std::size_t kSvgAttributeAdjustmentCount = 58;

// The mixed-case SVG name for a lower-cased one; other names come back unchanged.
std::string adjust_svg_tag_name(std::string_view name);
std::string adjust_svg_attribute_name(std::string_view name);
// A current node named mi, mo, mn, ms or mtext, unless the tag is mglyph or malignmark.
bool is_mathml_text_integration_point(const NodeRef& current, std::string_view tag_name);
// An SVG current node named foreignObject, desc or title.
bool is_html_integration_point(const NodeRef& current);

}  // namespace qm::html
