#include "svg/xml.h"

#include "svg/words.h"

namespace qm::svg {

std::optional<std::string> svg_href_fragment(const XmlDocument& doc, std::size_t element) {
    auto value = xml_attribute(doc, element, "href");
    if (!value) value = xml_attribute(doc, element, "xlink:href");
    if (!value) return std::nullopt;
    std::string_view rest = trim_space_and_quotes(*value);
    if (rest.size() < 2 || rest.front() != '#') return std::nullopt;
    return std::string(rest.substr(1));
}

}  // namespace qm::svg
