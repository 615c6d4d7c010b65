#pragma once
// The style of one SVG element: a copy of its parent's style onto which the element's
// presentation attributes, the matching style-sheet rules and its style attribute are applied,
// lowest first: attributes, normal declarations of the HTML document's style sheets (for svg
// written inline), normal rule declarations (less specific first, then source order), important
// declarations of the document's sheets, important rule declarations, normal then important
// style-attribute declarations (SVG 2 §6.4). Every property is inherited this way, opacities
// multiply down the tree, and currentColor paints take the element's color last.

#include <cstddef>
#include <string_view>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

// The attribute in which an inline svg element carries the declarations that the HTML
// document's style sheets give it, in cascade order (important ones marked so).
inline constexpr std::string_view kDocumentStyleAttribute = "data-qm-document-style";
// The attribute in which an inline svg element carries what it inherits from the HTML around
// it, one winning declaration a property; they apply before everything the element sets.
inline constexpr std::string_view kInheritedStyleAttribute = "data-qm-inherited-style";

// Style texts past this size are not read (the CSS parser refuses them too).
inline constexpr std::size_t kMaxStyleText = 67'108'864;

// Applies the element's contributions to `style` in place. False when the element's display
// is none: it and its subtree draw nothing.
bool cascade_svg_style(SvgCompileContext& ctx, std::size_t element, SvgStyle& style);

// The work units one cascade of the element spends: its attribute text and one unit per
// attribute for every lookup that scans them. A `use` fan-out that revisits a small element many
// times pays for every visit.
[[nodiscard]] std::uint64_t svg_style_work(const XmlElement& element);
// An upper bound of the style work of visiting every element of a text of that size once.
[[nodiscard]] std::uint64_t svg_single_pass_work(std::size_t text_bytes);

}  // namespace qm::svg
