// Table rules of the tree builder: implied tbody, tr and colgroup, which open elements a table
// tag closes, and foster parenting of content that may not stand directly in a table. Every
// decision is read from the stack of open elements.
#include "html/tree_builder.h"

#include <algorithm>
#include <iterator>

#include "html/tree_builder_tags.h"

namespace qm::html {

namespace {

using namespace builder_tags;

bool is_section(const Node& node) noexcept {
    const TagId tag = node.tag();
    return tag == kThead || tag == kTbody || tag == kTfoot;
}

bool is_cell(const Node& node) noexcept { return node.tag() == kTd || node.tag() == kTh; }

}  // namespace

std::optional<std::size_t> HtmlTreeBuilder::nearest_table_index() const {
    if (!has_open_tag(kTable)) return std::nullopt;
    for (std::size_t k = open_elements_.size(); k-- > 0;)
        if (open_elements_[k]->is_tag(kTable)) return k;
    return std::nullopt;
}

bool HtmlTreeBuilder::in_table_context() const {
    if (!has_open_tag(kTable)) return false;
    // From the top down, only rows and sections may stand above the nearest table.
    for (std::size_t k = open_elements_.size(); k-- > 0;) {
        const Node& node = *open_elements_[k];
        if (node.is_tag(kTable)) return true;
        if (!node.is_tag(kTr) && !is_section(node)) return false;
    }
    return false;
}

std::optional<std::pair<std::optional<NodeRef>, NodeRef>> HtmlTreeBuilder::find_foster_table() const {
    std::optional<std::size_t> table = nearest_table_index();
    if (!table) return std::nullopt;
    const NodeRef& node = open_elements_[*table];
    return std::make_pair(Node::parent(node), node);
}

void HtmlTreeBuilder::foster_parent_element(NodeRef element) {
    auto found = find_foster_table();
    if (found && found->first) {
        Node::insert_before(*found->first, found->second, std::move(element));
        return;
    }
    Node::append_child(current_node(), std::move(element));
}

void HtmlTreeBuilder::foster_parent_text(std::string_view text) {
    auto found = find_foster_table();
    if (!found || !found->first) {
        append_text_merging(current_node(), text);
        return;
    }
    const NodeRef& parent = *found->first;
    const NodeRef& table = found->second;
    const ChildList& siblings = parent->children_;
    // An open table is its parent's last child or near it: search from the end, so that
    // content fostered before it does not make each search longer.
    const auto at = std::find(siblings.rbegin(), siblings.rend(), table);
    if (at != siblings.rend() && std::next(at) != siblings.rend() && (*std::next(at))->is_text()) {
        (*std::next(at))->append_text(text);
        return;
    }
    Node::insert_before(parent, table, NodeRef::new_text(arena_, text));
}

void HtmlTreeBuilder::ensure_table_body() {
    std::optional<std::size_t> table = nearest_table_index();
    if (!table) return;
    for (std::size_t k = *table + 1; k < open_elements_.size(); ++k)
        if (is_section(*open_elements_[k])) return;
    truncate_open(*table + 1);
    NodeRef body = NodeRef::new_element(arena_, NamespaceId::Xhtml, kTbody, "tbody", {});
    Node::append_child(open_elements_[*table], body);
    push_open(std::move(body));
}

void HtmlTreeBuilder::close_to_table_section() {
    std::optional<std::size_t> table = nearest_table_index();
    if (!table) return;
    for (std::size_t k = open_elements_.size(); k-- > *table + 1;) {
        if (is_section(*open_elements_[k])) {
            truncate_open(k + 1);
            return;
        }
    }
    truncate_open(*table + 1);
    ensure_table_body();
}

void HtmlTreeBuilder::ensure_table_row() {
    std::optional<std::size_t> table = nearest_table_index();
    if (!table) return;
    for (std::size_t k = open_elements_.size(); k-- > *table + 1;) {
        if (is_cell(*open_elements_[k])) {
            truncate_open(k);
            break;
        }
    }
    table = nearest_table_index();
    if (!table) return;
    for (std::size_t k = *table + 1; k < open_elements_.size(); ++k)
        if (open_elements_[k]->is_tag(kTr)) return;
    ensure_table_body();
    NodeRef row = NodeRef::new_element(arena_, NamespaceId::Xhtml, kTr, "tr", {});
    Node::append_child(current_node(), row);
    push_open(std::move(row));
}

void HtmlTreeBuilder::apply_table_start_rules(const StartTagToken& token) {
    const TagId tag = token.tag;
    if (tag == kTable) {
        if (in_table_context()) close_tag(kTable);
    } else if (tag == kCaption || tag == kColgroup || tag == kTbody || tag == kThead || tag == kTfoot) {
        if (std::optional<std::size_t> table = nearest_table_index()) truncate_open(*table + 1);
    } else if (tag == kCol) {
        if (current_node()->is_tag(kColgroup)) return;
        std::optional<std::size_t> table = nearest_table_index();
        if (!table) return;
        truncate_open(*table + 1);
        NodeRef group = NodeRef::new_element(arena_, NamespaceId::Xhtml, kColgroup, "colgroup", {});
        Node::append_child(open_elements_[*table], group);
        push_open(std::move(group));
    } else if (tag == kTr) {
        close_to_table_section();
    } else if (tag == kTd || tag == kTh) {
        ensure_table_row();
    }
}

}  // namespace qm::html
