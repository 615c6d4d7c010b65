#pragma once
// XMP metadata packets (ISO 16684-1) of existing PDF files, read for single-valued properties.
// The packet is untrusted XML: the parser expands no entities, fetches nothing, and is held to
// the size, depth and node bounds below.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "html/xml_parser.h"

namespace qm::pdfread {

inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view kXmpBasicNamespace = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kXmpMediaManagementNamespace = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr std::string_view kPdfSchemaNamespace = "http://ns.adobe.com/pdf/1.3/";
inline constexpr std::string_view kPdfxIdNamespace = "http://www.npes.org/pdfx/ns/id/";
inline constexpr std::string_view kPdfvtIdNamespace = "http://www.npes.org/pdfvt/ns/id/";
inline constexpr std::string_view kPdfaIdNamespace = "http://www.aiim.org/pdfa/ns/id/";
inline constexpr std::string_view kPdfuaIdNamespace = "http://www.aiim.org/pdfua/ns/id/";
inline constexpr std::string_view kPdfDeclarationsNamespace = "http://pdfa.org/declarations/";

// Real packets are a few kilobytes; these keep a compressed hostile one from becoming gigabytes
// of elements.
inline constexpr html::XmlLimits kXmpLimits{.max_bytes = 16u << 20, .max_depth = 256, .max_nodes = 1u << 20};

// A parsed packet with the namespace of every element and attribute name resolved once.
// Prefixes are bound only by "xmlns:prefix" on the element or its nearest ancestor; names
// without a prefix (and default namespaces) belong to no namespace.
class XmpPacket {
public:
    // None when the bytes are not UTF-8 or not an XML document within kXmpLimits.
    [[nodiscard]] static std::optional<XmpPacket> parse(std::span<const std::uint8_t> bytes);

    [[nodiscard]] const html::XmlDocument& document() const { return document_; }
    // Whether the element's name, or the name of its attribute at `attribute`, is `local` in
    // namespace `ns`.
    [[nodiscard]] bool element_is(std::size_t element, std::string_view ns, std::string_view local) const;
    [[nodiscard]] bool attribute_is(std::size_t element, std::size_t attribute, std::string_view ns,
                                    std::string_view local) const;

private:
    // A declaration: the element and attribute index of an "xmlns:" attribute.
    struct Binding {
        std::size_t element = kUnbound;
        std::size_t attribute = 0;
    };
    static constexpr std::size_t kUnbound = static_cast<std::size_t>(-1);

    explicit XmpPacket(html::XmlDocument document);
    void resolve_namespaces();
    [[nodiscard]] bool name_is(std::string_view qualified, Binding binding, std::string_view ns,
                               std::string_view local) const;

    html::XmlDocument document_;
    std::vector<Binding> element_bindings_;
    std::vector<std::size_t> first_attribute_;  // per element, into attribute_bindings_
    std::vector<Binding> attribute_bindings_;
};

// The one value of the property: every matching attribute's value and every matching element's
// text (for dc:title, the text of each rdf:Alt/rdf:li whose xml:lang is "x-default", empty when
// it has none). None without a packet, or unless exactly one value was found.
[[nodiscard]] std::optional<std::string> xmp_property_value(const XmpPacket* packet, std::string_view ns,
                                                            std::string_view local);
// Every value of the property in document order, attribute and element forms alike.
[[nodiscard]] std::vector<std::string> xmp_property_values(const XmpPacket& packet, std::string_view ns,
                                                           std::string_view local);

}  // namespace qm::pdfread
