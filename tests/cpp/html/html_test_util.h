#pragma once
// Parsing helpers shared by the HTML tests: the dump of a parsed document or of its body, and
// checks of body dumps.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "html/dom.h"
#include "html/tokenizer.h"

namespace qm::html::testing {

inline NodeRef find_first_element(const NodeRef& root, std::string_view name) {
    std::vector<NodeRef> stack{root};
    while (std::optional<NodeRef> node = dom_descendants_next(stack))
        if ((*node)->is_element() && (*node)->local_name() == name) return *node;
    return NodeRef();
}

inline std::string dump_document(std::string_view html) { return dump(parse_html_document(html)); }

// The dump of the body element of the parsed document ("<body>" and its subtree).
inline std::string dump_body(std::string_view html) {
    NodeRef document = parse_html_document(html);
    NodeRef body = find_first_element(document, "body");
    return body ? dump(body) : std::string("(no body)\n");
}

// An HTML input and the dump of the body it parses to.
struct ShapeCase {
    const char* name;
    std::string_view input;
    const char* expected;
};

// Checks each case's body dump.
void check_body_shapes(const ShapeCase* begin, const ShapeCase* end) {
    for (const ShapeCase* c = begin; c != end; ++c) EXPECT_EQ(dump_body(c->input), c->expected) << c->name;
}

}  // namespace qm::html::testing
