#include "style/element_identity.h"

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <span>
#include <utility>

#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::style {
namespace {

using html::NodeRef;

bool is_html_root_candidate(const NodeRef& element) {
    return ascii_equal_ignore_case(element->local_name(), "html");
}

bool has_element_ancestor(const NodeRef& node) {
    std::optional<NodeRef> up = html::Node::parent(node);
    while (up) {
        if ((*up)->is_element()) return true;
        up = html::Node::parent(*up);
    }
    return false;
}

bool is_root_element(const NodeRef& element) {
    return is_html_root_candidate(element) && !has_element_ancestor(element);
}

// Splits at Unicode white space, dropping empty pieces, each piece lowered.
std::vector<std::string> class_list(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) out.push_back(ascii_lowercase(text.substr(start, end - start)));
    };
    while (i < text.size()) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        if (is_unicode_white_space(cp.code_point)) {
            flush(i);
            start = i + cp.length;
        }
        i += cp.length;
    }
    flush(text.size());
    return out;
}

bool has_element_child(const html::Node& node) {
    const std::span<const NodeRef> children = node.child_handles();
    return std::any_of(children.begin(), children.end(), [](const NodeRef& child) { return child->is_element(); });
}

// Whether the lookups of a node's descendants pass it often: it has two element children or
// more, or one with element children of its own. A node whose only element child is a leaf is
// passed by that child's lookup alone.
bool passed_by_descendants(const html::Node& node) {
    std::size_t elements = 0;
    for (const NodeRef& child : node.child_handles()) {
        if (!child->is_element()) continue;
        if (++elements == 2 || has_element_child(*child)) return true;
    }
    return false;
}

bool element_is_empty(const NodeRef& element) {
    for (const NodeRef& child : element->child_handles()) {
        if (child->is_element()) return false;
        if (child->is_text() && !child->text().empty()) return false;
    }
    return true;
}

// Parents with at most this many child nodes are scanned for a position instead of kept:
// a long table has one such parent per row, and an entry for each would outweigh the scan.
constexpr std::size_t kScannedChildNodes = 16;

// The position of element among the element children of a small parent, as read_children
// gives it.
SiblingPosition scanned_position(const html::Node& parent, const html::Node* element) {
    if (!element->is_element()) return {};
    SiblingPosition p;
    std::uint32_t children = 0;
    std::uint32_t same_tag = 0;
    const std::string_view tag = element->local_name();
    for (const NodeRef& child : parent.child_handles()) {
        if (!child->is_element()) continue;
        ++children;
        const bool alike = ascii_equal_ignore_case(child->local_name(), tag);
        if (alike) ++same_tag;
        if (child.get() == element) {
            p.child_position = children;
            p.type_position = same_tag;
        }
    }
    p.child_count = children;
    p.type_count = same_tag;
    return p;
}

// The value of the first of `names` that the element has.
std::optional<std::string_view> first_attribute(const html::Node& element, std::span<const std::string_view> names) {
    for (std::string_view name : names)
        if (std::optional<std::string_view> value = element.attribute(name)) return value;
    return std::nullopt;
}

}  // namespace

ElementIdentityBuilder::Children& ElementIdentityBuilder::children_of(const NodeRef& parent) {
    if (parent.get() == last_parent_) return *last_children_;
    auto found = by_parent_.find(parent.get());
    if (found == by_parent_.end()) found = by_parent_.emplace(parent.get(), read_children(parent)).first;
    last_parent_ = parent.get();
    last_children_ = &found->second;
    return found->second;
}

ElementIdentityBuilder::Children ElementIdentityBuilder::read_children(const NodeRef& parent) {
    Children out;
    out.elements.reserve(parent->child_count());
    for (const NodeRef& child : parent->child_handles())
        if (child->is_element()) out.elements.push_back(child);
    const std::size_t n = out.elements.size();
    std::vector<std::string> tags;
    tags.reserve(n);
    for (const NodeRef& e : out.elements) tags.push_back(ascii_lowercase(e->local_name()));
    // The children in runs of one tag, each run in document order: a child's place in its run
    // is its type position and the run's length its type count.
    std::vector<std::uint32_t> by_tag(n);
    std::iota(by_tag.begin(), by_tag.end(), 0U);
    std::sort(by_tag.begin(), by_tag.end(),
              [&tags](std::uint32_t a, std::uint32_t b) { return tags[a] != tags[b] ? tags[a] < tags[b] : a < b; });
    out.positions.reserve(n);
    const auto count = static_cast<std::uint32_t>(n);
    for (std::size_t run = 0; run < n;) {
        std::size_t end = run + 1;
        while (end < n && tags[by_tag[end]] == tags[by_tag[run]]) ++end;
        for (std::size_t k = run; k < end; ++k) {
            const std::uint32_t i = by_tag[k];
            SiblingPosition p;
            p.child_position = i + 1;
            p.child_count = count;
            p.type_position = static_cast<std::uint32_t>(k - run + 1);
            p.type_count = static_cast<std::uint32_t>(end - run);
            out.positions.emplace_back(out.elements[i].get(), p);
        }
        run = end;
    }
    std::sort(out.positions.begin(), out.positions.end(),
              [](const auto& a, const auto& b) { return std::less<const html::Node*>()(a.first, b.first); });
    return out;
}

css::ElementInfo ElementIdentityBuilder::read(const NodeRef& element, bool is_root, css::ElementInfoList preceding) {
    ++records_read_;
    css::ElementInfo info = read_element_info_attributes(element, position_of(element), is_root, std::move(preceding));
    // xml:lang wins over lang on the same element.
    static constexpr std::array<std::string_view, 2> kLanguageAttributes{"xml:lang", "lang"};
    info.lang = inherited_attribute(element, kLanguageAttributes);
    info.dir = inherited_attribute(element, "dir");
    if (info.dir) info.dir = ascii_lowercase(*info.dir);
    return info;
}

std::optional<std::string> ElementIdentityBuilder::inherited_attribute(const NodeRef& node, std::string_view name) {
    return inherited_attribute(node, std::span<const std::string_view>(&name, 1));
}

std::optional<std::string> ElementIdentityBuilder::inherited_attribute(const NodeRef& node,
                                                                       std::span<const std::string_view> names) {
    const html::Node* source = attribute_source(node, names);
    if (source == nullptr) return std::nullopt;
    return std::string(*first_attribute(*source, names));
}

const html::Node* ElementIdentityBuilder::attribute_source(const NodeRef& node, std::string_view name) {
    return attribute_source(node, std::span<const std::string_view>(&name, 1));
}

const html::Node* ElementIdentityBuilder::attribute_source(const NodeRef& node, std::span<const std::string_view> names) {
    const std::string_view name = names.front();
    auto named = std::find_if(attribute_sources_.begin(), attribute_sources_.end(),
                              [name](const auto& entry) { return entry.first == name; });
    if (named == attribute_sources_.end()) named = attribute_sources_.insert(named, {std::string(name), {}});
    AttributeSources& known = named->second;
    std::vector<const html::Node*>& unknown = unknown_scratch_;  // from the node up, each inheriting from `source`
    unknown.clear();
    const html::Node* source = nullptr;
    for (std::optional<NodeRef> cursor = node; cursor; cursor = html::Node::parent(*cursor)) {
        if (auto found = known.find(cursor->get()); found != known.end()) {
            source = found->second;
            break;
        }
        ++inherited_steps_;
        unknown.push_back(cursor->get());
        if ((*cursor)->is_element() && first_attribute(**cursor, names)) {
            source = cursor->get();
            break;
        }
    }
    // Only a node that later lookups pass often keeps an entry: a leaf asked again, or a leaf
    // below a parent of no other element child, takes a step or two more, cheaper than keeping
    // an entry for every row of a long table.
    for (const html::Node* below : unknown)
        if (passed_by_descendants(*below)) known.emplace(below, source);
    return source;
}

const css::ElementInfoList& ElementIdentityBuilder::subtree_records(const NodeRef& parent) {
    // Post-order with an explicit stack: a parent's list is made once every child has its own.
    struct Frame {
        NodeRef node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack{{parent, 0}};
    while (!stack.empty()) {
        Children& kids = children_of(stack.back().node);
        if (kids.subtrees) {
            stack.pop_back();
            continue;
        }
        if (stack.back().next < kids.elements.size()) {
            const NodeRef child = kids.elements[stack.back().next++];
            stack.push_back({child, 0});
            continue;
        }
        std::vector<css::ElementInfo> records;
        records.reserve(kids.elements.size());
        for (const NodeRef& child : kids.elements) {
            records.push_back(read(child, is_root_element(child), {}));
            records.back().children = *children_of(child).subtrees;
        }
        kids.subtrees = css::ElementInfoList(std::move(records));
        stack.pop_back();
    }
    return *children_of(parent).subtrees;
}

SiblingPosition ElementIdentityBuilder::position_of(const NodeRef& element) {
    std::optional<NodeRef> parent = html::Node::parent(element);
    if (!parent) return {};
    if ((*parent).get() != last_parent_ && (*parent)->child_count() <= kScannedChildNodes)
        return scanned_position(**parent, element.get());
    const auto& positions = children_of(*parent).positions;
    const auto found =
        std::lower_bound(positions.begin(), positions.end(), element.get(), [](const auto& entry, const html::Node* node) {
            return std::less<const html::Node*>()(entry.first, node);
        });
    return found == positions.end() || found->first != element.get() ? SiblingPosition{} : found->second;
}

css::ElementInfo ElementIdentityBuilder::build(const NodeRef& element, bool with_relatives) {
    const bool root = is_root_element(element);
    std::optional<NodeRef> parent = html::Node::parent(element);
    css::ElementInfoList preceding;
    css::ElementInfoList following;
    if (with_relatives && parent) {
        // Both lists hold subtrees: a sibling reached through a chain answers tests of its
        // children too.
        const std::size_t index = position_of(element).child_position - 1;
        const css::ElementInfoList& subtrees = subtree_records(*parent);
        preceding = subtrees.slice(0, index);
        following = subtrees.slice(index + 1, subtrees.size());
    }
    css::ElementInfo info = read(element, root, std::move(preceding));
    if (with_relatives) {
        info.following_siblings = std::move(following);
        info.children = subtree_records(element);
    }
    return info;
}

css::ElementInfo ElementIdentityBuilder::build_subtree(const NodeRef& element) {
    css::ElementInfo info = read(element, is_root_element(element), {});
    info.children = subtree_records(element);
    return info;
}

css::ElementInfo build_element_info(const NodeRef& element, bool with_relatives) {
    ElementIdentityBuilder builder;
    return builder.build(element, with_relatives);
}

css::ElementInfo read_element_info_attributes(const NodeRef& element, const SiblingPosition& position, bool is_root,
                                              css::ElementInfoList preceding) {
    css::ElementInfo info;
    info.tag = ascii_lowercase(element->local_name());
    if (std::optional<std::string_view> id = element->attribute("id")) info.id = ascii_lowercase(*id);
    if (std::optional<std::string_view> classes = element->attribute("class")) info.classes = class_list(*classes);
    for (const auto& [name, value] : element->attributes()) info.attributes[ascii_lowercase(name)] = value;
    info.child_position = position.child_position;
    info.child_count = position.child_count;
    info.type_position = position.type_position;
    info.type_count = position.type_count;
    info.is_root = is_root ? 1 : 0;
    info.is_empty = element_is_empty(element) ? 1 : 0;
    info.is_defined = info.tag.find('-') == std::string::npos ? 1 : 0;
    info.preceding_siblings = std::move(preceding);
    return info;
}

std::optional<std::string> inherited_attribute(const NodeRef& node, std::string_view name) {
    ElementIdentityBuilder builder;
    return builder.inherited_attribute(node, name);
}

std::string element_selector_text(const css::ElementInfo& info) {
    std::string out = info.tag;
    if (info.id) {
        out += '#';
        out += *info.id;
    }
    for (std::size_t i = 0; i < info.classes.size() && i < 3; ++i) {
        out += '.';
        out += info.classes[i];
    }
    out += ":nth-of-type(";
    out += std::to_string(info.type_position);
    out += ')';
    return out;
}

}  // namespace qm::style
