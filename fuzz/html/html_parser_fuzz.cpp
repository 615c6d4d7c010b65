// Any byte string must parse into a document, and the parsed tree must survive a dump, a
// text-content walk, a few queries and teardown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "html/dom.h"
#include "html/dom_query.h"
#include "html/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    qm::html::NodeRef document = qm::html::parse_html_document(html);
    std::string text;
    qm::html::Node::text_content(document, text);
    // A dump indents by depth, so it grows with size times depth: keep it to small inputs.
    if (size < 1024) (void)qm::html::dump(document);
    (void)qm::html::query_selector_all(document, "body > div p, table td + td, [class~=a]");
    // Short inputs double as a query, to exercise the selector parser with arbitrary text.
    if (size < 128) (void)qm::html::query_selector_all(document, html);
    return 0;
}
