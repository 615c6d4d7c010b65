#pragma once
// SVG that reaches the story from the HTML document: inline svg elements turned back into XML
// text for the SVG compile, and the sizes of SVG content from its width, height and viewBox
// attributes. Attribute numbers are CSS pixels; sizes come out in points (0.75 pt a pixel).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "canvas/pt.h"
#include "html/dom.h"

namespace qm::svg {

// The declarations that the HTML document's style sheets give elements of an inline svg, by
// element, as a declaration block.
using DocumentSvgStyles = std::unordered_map<const html::Node*, std::string>;

// Appends the XML text of the node and its subtree: texts with &, < and > escaped; elements
// with their attributes in name order, values escaped, every element with an end tag; an svg
// element without an xmlns attribute gets the SVG namespace. Attributes whose names are not
// XML names are left out (one would make the whole text unreadable). Comments and other
// nodes write nothing. An element with document styles carries them in
// kDocumentStyleAttribute (svg/cascade.h), and the root carries the declarations it inherits
// from the HTML around it in kInheritedStyleAttribute; the document itself can set neither.
// With `root_is_a_box`, the root is an HTML box, which composites its own opacity: the
// opacity declarations of its style attribute are left out of the drawing, which would apply
// them a second time.
void serialize_inline_svg(const html::NodeRef& node, std::string& out,
                          const DocumentSvgStyles* document_styles = nullptr,
                          std::string_view inherited_declarations = {}, bool root_is_a_box = false);

// Appends an attribute value escaped for a double-quoted XML attribute (&quot; &amp; &apos;
// &lt; &gt;): every value pasted into generated SVG text goes through it.
void append_escaped_attribute(std::string& out, std::string_view value);

// A number of CSS pixels with every trailing "px" removed, in points; none when absent or
// unreadable (percentages and other units included).
[[nodiscard]] std::optional<canvas::Pt> parse_html_length_attr(std::optional<std::string_view> text);

struct SvgSize {
    canvas::Pt width;
    canvas::Pt height;
    friend bool operator==(const SvgSize&, const SvgSize&) = default;
};

// The width and height of a viewBox (the first four numbers among the words), in points;
// none unless both are positive and finite.
[[nodiscard]] std::optional<SvgSize> parse_viewbox_size(std::optional<std::string_view> text);

// The natural size of SVG text from its root's width, height and viewBox: both sizes, one
// size and the viewBox's ratio, or the viewBox alone; none otherwise or when the text is not
// well-formed XML with an svg element.
[[nodiscard]] std::optional<SvgSize> svg_intrinsic_size(std::string_view text);

}  // namespace qm::svg
