#include "pdfread/xmp.h"

#include <unordered_map>
#include <utility>

#include "base/utf8.h"

namespace qm::pdfread {

namespace {

constexpr std::string_view kDeclarationPrefix = "xmlns:";

// The part before the first colon, or none for a name without one.
std::optional<std::string_view> name_prefix(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return qualified.substr(0, colon);
}

}  // namespace

XmpPacket::XmpPacket(html::XmlDocument document) : document_(std::move(document)) {}

std::optional<XmpPacket> XmpPacket::parse(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return std::nullopt;
    auto document = html::parse_xml_document(text, kXmpLimits);
    if (document.is_err()) return std::nullopt;
    XmpPacket packet(std::move(document).value());
    packet.resolve_namespaces();
    return packet;
}

// One pass in document order with a stack of declarations per prefix, so that each name is
// resolved once however deep the tree is.
void XmpPacket::resolve_namespaces() {
    const auto& elements = document_.elements;
    element_bindings_.assign(elements.size(), Binding{});
    first_attribute_.assign(elements.size() + 1, 0);
    for (std::size_t i = 0; i < elements.size(); ++i)
        first_attribute_[i + 1] = first_attribute_[i] + elements[i].attributes.size();
    attribute_bindings_.assign(first_attribute_.back(), Binding{});

    std::unordered_map<std::string_view, std::vector<Binding>> in_scope;
    // The open elements from the root down, each with the prefixes it declared.
    std::vector<std::pair<std::size_t, std::vector<std::string_view>>> open;
    const auto lookup = [&](std::string_view qualified) {
        const auto prefix = name_prefix(qualified);
        if (!prefix) return Binding{};
        const auto found = in_scope.find(*prefix);
        return found == in_scope.end() || found->second.empty() ? Binding{} : found->second.back();
    };
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Elements come in start-tag order, so the parent is on the open path.
        while (!open.empty() && (!elements[i].parent || open.back().first != *elements[i].parent)) {
            for (std::string_view prefix : open.back().second) in_scope[prefix].pop_back();
            open.pop_back();
        }
        std::vector<std::string_view> declared;
        const auto& attributes = elements[i].attributes;
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            const std::string_view name = attributes[a].first;
            if (!name.starts_with(kDeclarationPrefix)) continue;
            const std::string_view prefix = name.substr(kDeclarationPrefix.size());
            in_scope[prefix].push_back(Binding{i, a});
            declared.push_back(prefix);
        }
        open.emplace_back(i, std::move(declared));
        element_bindings_[i] = lookup(elements[i].name);
        for (std::size_t a = 0; a < attributes.size(); ++a)
            attribute_bindings_[first_attribute_[i] + a] = lookup(attributes[a].first);
    }
}

bool XmpPacket::name_is(std::string_view qualified, Binding binding, std::string_view ns,
                        std::string_view local) const {
    if (binding.element == kUnbound) return false;
    if (qualified.substr(qualified.find(':') + 1) != local) return false;
    return document_.elements[binding.element].attributes[binding.attribute].second == ns;
}

bool XmpPacket::element_is(std::size_t element, std::string_view ns, std::string_view local) const {
    return name_is(document_.elements[element].name, element_bindings_[element], ns, local);
}

bool XmpPacket::attribute_is(std::size_t element, std::size_t attribute, std::string_view ns,
                             std::string_view local) const {
    return name_is(document_.elements[element].attributes[attribute].first,
                   attribute_bindings_[first_attribute_[element] + attribute], ns, local);
}

namespace {

// Calls `visit` with each value of the property in document order (see xmp_property_value) until
// it returns true.
template <typename Visit>
void visit_property_values(const XmpPacket& packet, std::string_view ns, std::string_view local, Visit visit) {
    const auto& elements = packet.document().elements;
    const bool title = ns == kDublinCoreNamespace && local == "title";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& element = elements[i];
        for (std::size_t a = 0; a < element.attributes.size(); ++a) {
            if (packet.attribute_is(i, a, ns, local) && visit(std::string_view(element.attributes[a].second))) return;
        }
        if (!packet.element_is(i, ns, local)) continue;
        if (!title) {
            if (element.text && visit(std::string_view(*element.text))) return;
            continue;
        }
        for (std::size_t alt : element.children) {
            if (!packet.element_is(alt, kRdfNamespace, "Alt")) continue;
            for (std::size_t li : elements[alt].children) {
                if (!packet.element_is(li, kRdfNamespace, "li")) continue;
                const auto& entry = elements[li];
                for (const auto& [name, value] : entry.attributes) {
                    if (name != "xml:lang") continue;
                    if (value == "x-default" && visit(entry.text ? std::string_view(*entry.text) : std::string_view()))
                        return;
                    break;
                }
            }
        }
    }
}

}  // namespace

std::optional<std::string> xmp_property_value(const XmpPacket* packet, std::string_view ns, std::string_view local) {
    if (packet == nullptr) return std::nullopt;
    std::vector<std::string_view> found;
    // A second value already decides the answer.
    visit_property_values(*packet, ns, local, [&](std::string_view value) {
        found.push_back(value);
        return found.size() > 1;
    });
    if (found.size() != 1) return std::nullopt;
    return std::string(found.front());
}

std::vector<std::string> xmp_property_values(const XmpPacket& packet, std::string_view ns, std::string_view local) {
    std::vector<std::string> values;
    visit_property_values(packet, ns, local, [&](std::string_view value) {
        values.emplace_back(value);
        return false;
    });
    return values;
}

}  // namespace qm::pdfread
