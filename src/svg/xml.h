#pragma once
// The XML parser's document as the SVG readers use it, and the same-document references they
// all follow.

#include <cstddef>
#include <optional>
#include <string>

#include "html/xml_parser.h"

namespace qm::svg {

using html::is_xml_name;
using html::parse_xml_document;
using html::xml_attribute;
using html::xml_attribute_either;
using html::xml_local_name;
using html::xml_text_content;
using html::XmlDocument;
using html::XmlElement;
using html::XmlError;
using html::XmlNode;

// The id a same-document reference ("href", else "xlink:href") points to: the value trimmed
// of white space, then of double quotes, then of apostrophes, must be "#" and an id.
[[nodiscard]] std::optional<std::string> svg_href_fragment(const XmlDocument& doc, std::size_t element);

}  // namespace qm::svg
