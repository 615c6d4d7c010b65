#include "html/dom.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/keyword_text.h"
#include "base/panic.h"

namespace qm::html {

NodeRef NodeRef::new_document() { return new_document(nullptr); }

NodeRef NodeRef::new_doctype(std::string name) {
    return NodeRef(std::make_shared<Node>(NodeData(DoctypeData{std::move(name)})));
}

NodeRef NodeRef::new_text(std::string text) { return new_text(nullptr, text); }

NodeRef NodeRef::new_comment(std::string text) {
    return NodeRef(std::make_shared<Node>(NodeData(CommentData{std::move(text)})));
}

NodeRef NodeRef::new_element(std::string_view namespace_uri, std::string local_name, AttributeMap attributes) {
    ElementData data;
    if (namespace_uri == kXhtmlNamespace) {
        data.namespace_id = NamespaceId::Xhtml;
    } else if (namespace_uri == kSvgNamespace) {
        data.namespace_id = NamespaceId::Svg;
    } else if (namespace_uri == kMathmlNamespace) {
        data.namespace_id = NamespaceId::Mathml;
    } else {
        data.namespace_id = NamespaceId::Other;
        data.extras = std::make_unique<ElementExtras>();
        data.extras->other_namespace = namespace_uri;
    }
    data.tag = lookup_tag(local_name);
    data.local_name = std::move(local_name);
    if (!attributes.empty()) data.attributes_mut() = std::move(attributes);
    return NodeRef(std::make_shared<Node>(std::in_place_type<ElementData>, std::move(data)));
}

NodeRef NodeRef::new_element(NamespaceId namespace_id, std::string local_name, AttributeMap attributes) {
    const TagId tag = lookup_tag(local_name);
    return new_element(namespace_id, tag, std::move(local_name), std::move(attributes));
}

NodeRef NodeRef::new_element(NamespaceId namespace_id, TagId tag, std::string local_name, AttributeMap attributes) {
    return new_element(nullptr, namespace_id, tag, std::move(local_name), std::move(attributes));
}

NodeRef NodeRef::new_document(NodeArena* arena) {
    return NodeRef(std::allocate_shared<Node>(ArenaAllocator<Node>(arena), arena, std::in_place_type<DocumentData>));
}

NodeRef NodeRef::new_text(NodeArena* arena, std::string_view text) {
    return NodeRef(std::allocate_shared<Node>(ArenaAllocator<Node>(arena), arena, std::in_place_type<TextData>,
                                              TextData{DomString(text, ArenaAllocator<char>(arena))}));
}

NodeRef NodeRef::new_element(NodeArena* arena, NamespaceId namespace_id, TagId tag, std::string local_name,
                             AttributeMap attributes) {
    QM_VERIFY(namespace_id != NamespaceId::Other);
    ElementData data{namespace_id, tag, std::move(local_name), nullptr};
    if (!attributes.empty()) data.extras = std::make_unique<ElementExtras>(ElementExtras{std::move(attributes), {}});
    return NodeRef(std::allocate_shared<Node>(ArenaAllocator<Node>(arena), arena, std::in_place_type<ElementData>,
                                              std::move(data)));
}

std::string_view Node::namespace_uri() const {
    const ElementData& data = element();
    switch (data.namespace_id) {
        case NamespaceId::Xhtml: return kXhtmlNamespace;
        case NamespaceId::Svg: return kSvgNamespace;
        case NamespaceId::Mathml: return kMathmlNamespace;
        case NamespaceId::Other: break;
    }
    return data.extras->other_namespace;
}

const AttributeMap& ElementData::attributes() const {
    static const AttributeMap none;
    return extras == nullptr ? none : extras->attributes;
}

AttributeMap& ElementData::attributes_mut() { return extras_mut().attributes; }

ElementExtras& ElementData::extras_mut() {
    if (extras == nullptr) extras = std::make_unique<ElementExtras>();
    return *extras;
}

namespace {
constexpr std::size_t kTeardownPrefetchCount = 8;
// The reference counts sit just before the node in its shared block.
constexpr std::ptrdiff_t kControlBlockBytes = 16;
}  // namespace

Node::~Node() {
    if (children_.empty()) return;
    // Children that nobody else holds give up their own children to this stack before they
    // die, so each destructor below runs with an empty list. The first child goes on top: the
    // walk then frees nodes in document order, which is the order the parser allocated them.
    ChildList pending(children_.get_allocator());
    pending.reserve(children_.size());
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) pending.push_back(std::move(*it));
    children_.clear();
    while (!pending.empty()) {
        NodeRef node = std::move(pending.back());
        pending.pop_back();
        if (node.strong_count() == 1 && !node->children_.empty()) {
            ChildList& children = node->children_;
            // A large tree is torn down from memory the caches no longer hold: ask for the
            // next nodes now.
            const std::size_t prefetch = std::min(children.size(), kTeardownPrefetchCount);
            for (std::size_t i = 0; i < prefetch; ++i)
                __builtin_prefetch(reinterpret_cast<const char*>(children[i].get()) - kControlBlockBytes);
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
            children.clear();
        }
    }
}

const ElementData& Node::element() const {
    const ElementData* data = std::get_if<ElementData>(&data_);
    QM_VERIFY(data != nullptr);
    return *data;
}

ElementData& Node::element() {
    ElementData* data = std::get_if<ElementData>(&data_);
    QM_VERIFY(data != nullptr);
    return *data;
}

std::optional<std::string_view> Node::attribute(std::string_view name) const {
    const ElementData* data = std::get_if<ElementData>(&data_);
    if (data == nullptr) return std::nullopt;
    const AttributeMap& attributes = data->attributes();
    auto it = attributes.find(name);
    if (it == attributes.end()) return std::nullopt;
    return std::string_view(it->second);
}

bool Node::add_attribute_if_absent(std::string_view name, std::string_view value) {
    AttributeMap& attributes = element().attributes_mut();
    auto it = attributes.lower_bound(name);
    if (it != attributes.end() && it->first == name) return false;
    attributes.emplace_hint(it, std::string(name), std::string(value));
    return true;
}

const Node* Node::reopened_from() const noexcept {
    const ElementData* data = std::get_if<ElementData>(&data_);
    return data == nullptr || data->extras == nullptr ? nullptr : data->extras->reopened_from;
}

bool Node::is_element_named(std::string_view name) const noexcept {
    const ElementData* data = std::get_if<ElementData>(&data_);
    return data != nullptr && ascii_equal_ignore_case(data->local_name, name);
}

bool Node::is_html_element_named(std::string_view name) const noexcept {
    const ElementData* data = std::get_if<ElementData>(&data_);
    return data != nullptr && data->namespace_id == NamespaceId::Xhtml && ascii_equal_ignore_case(data->local_name, name);
}

std::string_view Node::text() const {
    switch (kind()) {
        case NodeKind::Text: return std::get<TextData>(data_).text;
        case NodeKind::Comment: return std::get<CommentData>(data_).text;
        case NodeKind::Doctype: return std::get<DoctypeData>(data_).name;
        default: QM_PANIC("text() on a node without text");
    }
}

void Node::append_text(std::string_view text) {
    TextData* data = std::get_if<TextData>(&data_);
    QM_VERIFY(data != nullptr);
    data->text.append(text);
}

void Node::set_text(std::string_view text) {
    TextData* data = std::get_if<TextData>(&data_);
    QM_VERIFY(data != nullptr);
    data->text.assign(text);
}

void Node::reserve_text(std::size_t bytes) {
    TextData* data = std::get_if<TextData>(&data_);
    QM_VERIFY(data != nullptr);
    data->text.reserve(bytes);
}

NodeRef Node::first_child() const { return children_.empty() ? NodeRef() : children_.front(); }
NodeRef Node::last_child() const { return children_.empty() ? NodeRef() : children_.back(); }

void Node::append_child(const NodeRef& parent, NodeRef child) {
    QM_VERIFY(parent && child && parent != child);
    child->parent_ = std::weak_ptr<Node>(parent.node_);
    ChildList& list = parent->children_;
    // Most parents get one child (an item's text, a row's cell), many get a few: room for one,
    // then for a few in one step instead of two, then the list doubles.
    if (list.size() == list.capacity() && list.size() < kFewChildrenCapacity)
        list.reserve(list.empty() ? 1 : kFewChildrenCapacity);
    list.push_back(std::move(child));
}

void Node::insert_before(const NodeRef& parent, const NodeRef& reference, NodeRef child) {
    QM_VERIFY(parent && child && parent != child);
    ChildList& list = parent->children_;
    // Searched from the end: the tree builder inserts before its open table, the last child.
    const auto found = std::find(list.rbegin(), list.rend(), reference);
    const auto position = found == list.rend() ? list.end() : std::prev(found.base());
    child->parent_ = std::weak_ptr<Node>(parent.node_);
    list.insert(position, std::move(child));
}

bool Node::remove_child(const NodeRef& parent, const NodeRef& child) {
    ChildList& list = parent->children_;
    auto position = std::find(list.begin(), list.end(), child);
    if (position == list.end()) return false;
    NodeRef taken = std::move(*position);
    list.erase(position);
    taken->parent_.reset();
    return true;
}

std::vector<NodeRef> Node::take_children(const NodeRef& parent) {
    ChildList& list = parent->children_;
    std::vector<NodeRef> taken(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.clear();
    list.shrink_to_fit();
    for (NodeRef& child : taken) child->parent_.reset();
    return taken;
}

std::vector<NodeRef> Node::children(const NodeRef& node) {
    return std::vector<NodeRef>(node->children_.begin(), node->children_.end());
}

std::optional<NodeRef> Node::parent(const NodeRef& node) {
    std::shared_ptr<Node> strong = node->parent_.lock();
    if (!strong) return std::nullopt;
    return NodeRef(std::move(strong));
}

void Node::text_content(const NodeRef& node, std::string& out) {
    if (node->is_text()) out.append(node->text());
    dom_walk_descendants(node, [&out](const NodeRef& next) {
        if (next->is_text()) out.append(next->text());
        return true;
    });
}

std::optional<NodeRef> dom_descendants_next(std::vector<NodeRef>& stack) {
    if (stack.empty()) return std::nullopt;
    NodeRef node = std::move(stack.back());
    stack.pop_back();
    const ChildList& children = node->children_;
    stack.insert(stack.end(), children.rbegin(), children.rend());
    return node;
}

void dom_seed_with_children(std::vector<NodeRef>& stack, const NodeRef& node) {
    const ChildList& children = node->children_;
    stack.insert(stack.end(), children.rbegin(), children.rend());
}

void dom_add_attribute_if_absent(const NodeRef& element, std::string_view name, std::string_view value) {
    element->add_attribute_if_absent(name, value);
}

namespace {

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\f': out += "\\f"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
}

void append_line(std::string& out, const Node& node, std::size_t depth) {
    out.append(depth * 2, ' ');
    switch (node.kind()) {
        case NodeKind::DocumentNode: out += "#document"; break;
        case NodeKind::Doctype:
            out += "<!DOCTYPE ";
            out += node.text();
            out += '>';
            break;
        case NodeKind::Text: append_quoted(out, node.text()); break;
        case NodeKind::Comment:
            out += "<!-- ";
            out += node.text();
            out += " -->";
            break;
        case NodeKind::Element: {
            out += '<';
            if (node.namespace_id() == NamespaceId::Svg) {
                out += "svg:";
            } else if (node.namespace_id() == NamespaceId::Mathml) {
                out += "math:";
            } else if (node.namespace_id() == NamespaceId::Other) {
                out += '{';
                out += node.namespace_uri();
                out += '}';
            }
            out += node.local_name();
            for (const auto& [name, value] : node.attributes()) {
                out += ' ';
                out += name;
                out += '=';
                append_quoted(out, value);
            }
            out += '>';
            break;
        }
    }
    out += '\n';
}

}  // namespace

std::string dump(const NodeRef& node) {
    std::string out;
    std::vector<std::pair<NodeRef, std::size_t>> stack;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto [current, depth] = std::move(stack.back());
        stack.pop_back();
        append_line(out, *current, depth);
        std::vector<NodeRef> children = Node::children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(std::move(*it), depth + 1);
    }
    return out;
}

}  // namespace qm::html
