// Any bytes through the XML reader: a document or an error, never a crash or a hang. The
// element list can hold at most one element per "<" of the input, and an error's offset lies
// within the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "html/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = qm::html::parse_xml_document(text);
    if (result.is_err()) {
        if (result.error().offset > size || result.error().message.empty()) std::abort();
        return 0;
    }
    const auto& doc = result.value();
    if (doc.elements.empty() || doc.root != 0) std::abort();
    if (doc.elements.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'))) std::abort();
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        const auto& parent = doc.elements[i].parent;
        if (parent && *parent >= i) std::abort();
    }
    return 0;
}
