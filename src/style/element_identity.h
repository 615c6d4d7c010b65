#pragma once
// The identity record (css::ElementInfo) of a DOM element: what selectors, container conditions
// and owner metadata read of it, taken once before the element is styled so that matching never
// looks at the DOM again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/element_info.h"
#include "html/dom.h"

namespace qm::style {

// Where an element stands among its parent's element children, 1-based; an element without a
// parent is first of one.
struct SiblingPosition {
    std::uint32_t child_position = 1;
    std::uint32_t child_count = 1;
    std::uint32_t type_position = 1;  // among the siblings of the same tag (ASCII case folded)
    std::uint32_t type_count = 1;
    friend bool operator==(const SiblingPosition&, const SiblingPosition&) = default;
};

// Builds identity records. Per parent it keeps the sibling positions of the element children
// and, once relatives are asked for, each child's record with its subtree. Every record with
// relatives views slices of these (its sibling lists and its children), so a document of n
// elements costs O(n) records whatever its shape. The DOM must not change while a builder is in
// use.
class ElementIdentityBuilder {
public:
    // The record of an element node. With relatives it also holds the subtrees of its preceding
    // siblings, its following siblings and its children.
    [[nodiscard]] css::ElementInfo build(const html::NodeRef& element, bool with_relatives);
    // The record without relatives, its children list filled with the subtrees of its element
    // children (iteratively, whatever the depth).
    [[nodiscard]] css::ElementInfo build_subtree(const html::NodeRef& element);
    [[nodiscard]] SiblingPosition position_of(const html::NodeRef& element);
    // How many records have been read from the DOM so far.
    [[nodiscard]] std::size_t records_read() const { return records_read_; }
    // The value of the attribute of exactly that name on the node or its nearest element
    // ancestor that has one. Each node keeps the answer for the nodes below it, so the records
    // of a deep tree take one step per node, not a walk to the root each.
    [[nodiscard]] std::optional<std::string> inherited_attribute(const html::NodeRef& node, std::string_view name);
    // The same for the first of `names` (by precedence) on the nearest element that has any;
    // answers are kept under the first name.
    [[nodiscard]] std::optional<std::string> inherited_attribute(const html::NodeRef& node,
                                                                 std::span<const std::string_view> names);
    // The element whose attribute inherited_attribute reads: the node or its nearest element
    // ancestor with the attribute; null when none has it.
    [[nodiscard]] const html::Node* attribute_source(const html::NodeRef& node, std::string_view name);
    // How many nodes the inherited attribute lookups have stepped over so far.
    [[nodiscard]] std::size_t inherited_steps() const { return inherited_steps_; }

private:
    const html::Node* attribute_source(const html::NodeRef& node, std::span<const std::string_view> names);

    struct Children {
        std::vector<html::NodeRef> elements;
        // By node address, for a binary search: one allocation per parent, not one per child.
        std::vector<std::pair<const html::Node*, SiblingPosition>> positions;
        std::optional<css::ElementInfoList> subtrees;  // each child's record with its subtree
    };

    Children& children_of(const html::NodeRef& parent);
    static Children read_children(const html::NodeRef& parent);
    const css::ElementInfoList& subtree_records(const html::NodeRef& parent);
    css::ElementInfo read(const html::NodeRef& element, bool is_root, css::ElementInfoList preceding);

    // Per attribute name, the node each node inherits that attribute from (nullptr for none).
    using AttributeSources = std::unordered_map<const html::Node*, const html::Node*>;

    std::unordered_map<const html::Node*, Children> by_parent_;
    // The parent asked for last: siblings are asked for one after another.
    const html::Node* last_parent_ = nullptr;
    Children* last_children_ = nullptr;
    // By name: only lang and dir are asked for, so a list is searched faster than a hash.
    std::vector<std::pair<std::string, AttributeSources>> attribute_sources_;
    // The nodes one lookup passes before it finds the source, kept from lookup to lookup.
    std::vector<const html::Node*> unknown_scratch_;
    std::size_t records_read_ = 0;
    std::size_t inherited_steps_ = 0;
};

// One record with a throwaway builder.
[[nodiscard]] css::ElementInfo build_element_info(const html::NodeRef& element, bool with_relatives);

// The record of one element from its own node and its position: tag, id, classes, attributes,
// and the empty and defined flags; the builder adds the inherited lang and dir. No relatives
// but `preceding`.
[[nodiscard]] css::ElementInfo read_element_info_attributes(const html::NodeRef& element, const SiblingPosition& position,
                                                            bool is_root, css::ElementInfoList preceding);

// The value of the attribute of exactly that name on the node or its nearest element ancestor
// that has one, copied unchanged, with a throwaway builder.
[[nodiscard]] std::optional<std::string> inherited_attribute(const html::NodeRef& node, std::string_view name);

// The element's selector step: tag, "#id", up to three ".class", then ":nth-of-type(n)", as
// in "p#intro.lead.note.x:nth-of-type(2)".
[[nodiscard]] std::string element_selector_text(const css::ElementInfo& info);

}  // namespace qm::style
