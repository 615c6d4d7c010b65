#pragma once
// A small, strict, non-validating XML reader (XML 1.0, without DTD processing or namespaces):
// UTF-8 text to a flat list of elements in start-tag order. It reads elements, attributes,
// character data, CDATA sections, the five predefined entities and character references; it
// skips comments, processing instructions and a document type declaration (whose internal
// subset is not read, so entities declared there are unknown). Attribute values and line ends
// are not normalised. The first fault ends the parse with a fixed message and a byte offset.
// Its readers: SVG drawings and the XMP metadata of existing PDF files. Nothing it reads can
// make it fetch anything or expand text beyond the input, and it keeps its own stack (no
// recursion), so any nesting depth is safe.
//
// Also the element accessors those readers share: attribute lookup, local names and the text
// of an element.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace qm::html {

// One item of an element's content: a text chunk (character data or one CDATA section, never
// merged with its neighbours) or a child element's index.
using XmlNode = std::variant<std::string, std::size_t>;

struct XmlElement {
    std::optional<std::size_t> parent;  // absent for the root
    std::string name;                   // qualified, as written
    // In document order; names unique; values reference-decoded.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::size_t> children;
    std::vector<XmlNode> content;
    // A copy of the first text chunk of content, wherever it stands.
    std::optional<std::string> text;
};

struct XmlDocument {
    // In start-tag order: a parent precedes its descendants and the root comes first.
    std::vector<XmlElement> elements;
    std::size_t root = 0;
};

struct XmlError {
    std::string_view message;  // one of the fixed texts of the reader
    std::size_t offset = 0;    // bytes from the first input byte, a byte-order mark included
    friend bool operator==(const XmlError&, const XmlError&) = default;
};

// Bounds for documents from untrusted places, where a small compressed input could otherwise
// become gigabytes of elements; the defaults bound nothing.
struct XmlLimits {
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
    std::size_t max_depth = std::numeric_limits<std::size_t>::max();  // open elements at once
    std::size_t max_nodes = std::numeric_limits<std::size_t>::max();  // elements and attributes
};

[[nodiscard]] Result<XmlDocument, XmlError> parse_xml_document(std::string_view utf8, const XmlLimits& limits = {});

// The first attribute whose full name is `name`; failing that, when `name` has no colon, the
// first whose local name is `name` ("href" finds "xlink:href", not the other way round).
[[nodiscard]] std::optional<std::string_view> xml_attribute(const XmlDocument& doc, std::size_t element,
                                                            std::string_view name);
// The first of two spellings of an attribute that is present (`name`, then `alternative`).
[[nodiscard]] std::optional<std::string_view> xml_attribute_either(const XmlDocument& doc, std::size_t element,
                                                                   std::string_view name,
                                                                   std::string_view alternative);
// The part of a qualified name after its last colon.
[[nodiscard]] std::string_view xml_local_name(std::string_view qualified_name);
[[nodiscard]] std::string_view xml_local_name(const XmlDocument& doc, std::size_t element);
// Every direct text chunk of the element, character data and CDATA alike, in order.
[[nodiscard]] std::string xml_text_content(const XmlDocument& doc, std::size_t element);
// Whether `text` is one XML name (used to keep serialised attribute names well formed).
[[nodiscard]] bool is_xml_name(std::string_view text);

}  // namespace qm::html
