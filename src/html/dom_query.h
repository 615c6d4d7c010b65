#pragma once
// Element lookup by a small CSS-like selector language: type, #id, .class and [attribute]
// tests joined by descendant, child and sibling combinators. No pseudo-classes, no
// namespaces, no specificity; errors are plain messages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "html/dom.h"

namespace qm::html {

enum class DomQueryCombinator : std::uint8_t { Descendant = 0, Child = 1, NextSibling = 2, SubsequentSibling = 3 };

enum class DomAttributeOperator : std::uint8_t {
    Exists = 0,
    Equals = 1,
    Includes = 2,
    DashMatch = 3,
    Prefix = 4,
    Suffix = 5,
    Substring = 6,
};

struct DomAttributeTest {
    std::string name;
    std::string value;
    DomAttributeOperator op = DomAttributeOperator::Exists;
};

struct DomQueryCompound {
    std::vector<std::string> classes;
    std::vector<DomAttributeTest> attributes;
    std::optional<std::string> tag;  // lower case; "*" matches any element
    std::optional<std::string> id;
};

struct DomQuerySelector {
    std::vector<DomQueryCompound> compounds;
    std::vector<DomQueryCombinator> combinators;  // one fewer than compounds
};

// The elements among root and its descendants that match any comma-separated group, in
// document order, each once.
[[nodiscard]] Result<std::vector<NodeRef>, std::string> query_selector_all(const NodeRef& root,
                                                                           std::string_view selectors);
// The first of them, or "selector matched no elements".
[[nodiscard]] Result<NodeRef, std::string> query_selector_first(const NodeRef& root, std::string_view selectors);
// Parses one trimmed group.
[[nodiscard]] Result<DomQuerySelector, std::string> parse_dom_query_selector(std::string_view group);
// Whether the element matches compound `index` and, through the combinators, those before it.
bool match_dom_query_compound(const NodeRef& element, const DomQuerySelector& selector, std::size_t index);
// The first element among root and its descendants, in document order, whose id attribute is
// exactly `id`. The id is compared as written: no selector is built from it, so "a.b" finds
// id="a.b".
[[nodiscard]] std::optional<NodeRef> find_element_by_id(const NodeRef& root, std::string_view id);
// The topmost node reached through the parent links.
[[nodiscard]] NodeRef document_root_of(const NodeRef& node);
// The element children of the node's parent before the node, in document order.
std::vector<NodeRef> preceding_element_siblings(const NodeRef& node);

}  // namespace qm::html
