#pragma once
// The reference-counted DOM: shared nodes owned downwards by their parent's child list, with a
// weak link back up, so a tree holds no cycle. A tree belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "html/dom_arena.h"
#include "html/tags.h"

namespace qm::html {

inline constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kMathmlNamespace = "http://www.w3.org/1998/Math/MathML";

// The three namespaces the parser assigns, and any other one an element was made with.
enum class NamespaceId : std::uint8_t { Xhtml = 0, Svg = 1, Mathml = 2, Other = 3 };

// Attribute name to value, iterated in byte order of the names (std::string compares bytes as
// unsigned char, so a prefix sorts first). The parser's maps live in its pool.
using AttributeMap = std::map<std::string, std::string, std::less<>,
                              ArenaAllocator<std::pair<const std::string, std::string>>>;

// Text whose heap blocks come from the parse's pool when it has one.
using DomString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

// Room made in a child list when its second child comes.
inline constexpr std::size_t kFewChildrenCapacity = 4;

enum class NodeKind : std::uint8_t { DocumentNode = 0, Doctype = 1, Text = 2, Comment = 3, Element = 4 };


class Node;
class HtmlTreeBuilder;
class NodeRef;
using ChildList = std::vector<NodeRef, ArenaAllocator<NodeRef>>;

// A strong handle to one node. Equality is identity: two handles are equal when they point at
// the same node.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(std::shared_ptr<Node> node) : node_(std::move(node)) {}

    static NodeRef new_document();
    static NodeRef new_doctype(std::string name);
    static NodeRef new_text(std::string text);
    static NodeRef new_comment(std::string text);
    static NodeRef new_element(std::string_view namespace_uri, std::string local_name, AttributeMap attributes);
    static NodeRef new_element(NamespaceId namespace_id, std::string local_name, AttributeMap attributes);
    // The same with the tag id of the name already known (the parser's hot path).
    static NodeRef new_element(NamespaceId namespace_id, TagId tag, std::string local_name, AttributeMap attributes);
    // The same, with the node, its child list and its text taken from `arena` (the parser's
    // pool; null means the global heap).
    static NodeRef new_document(NodeArena* arena);
    static NodeRef new_text(NodeArena* arena, std::string_view text);
    static NodeRef new_element(NodeArena* arena, NamespaceId namespace_id, TagId tag, std::string local_name,
                               AttributeMap attributes);

    Node* get() const noexcept { return node_.get(); }
    Node* operator->() const noexcept { return node_.get(); }
    Node& operator*() const noexcept { return *node_; }
    explicit operator bool() const noexcept { return node_ != nullptr; }
    long strong_count() const noexcept { return node_.use_count(); }

    friend bool operator==(const NodeRef& a, const NodeRef& b) noexcept { return a.node_ == b.node_; }

private:
    friend class Node;
    std::shared_ptr<Node> node_;
};

struct DocumentData {};
struct DoctypeData {
    std::string name;
};
struct TextData {
    DomString text;
};
struct CommentData {
    std::string text;
};
// What many elements lack: their attributes, and the namespace URI when namespace_id is Other.
struct ElementExtras {
    AttributeMap attributes;
    std::string other_namespace;
    // For a formatting element that the parser closed before a block and opened again inside
    // it: the element first opened, which this one continues.
    const Node* reopened_from = nullptr;
};
struct ElementData {
    NamespaceId namespace_id = NamespaceId::Xhtml;
    TagId tag = 0;  // of the ASCII-lower-cased local name
    std::string local_name;
    // Held only with attributes or another namespace: every node is as big as an element, and
    // a long document holds hundreds of thousands of elements and text nodes without either.
    std::unique_ptr<ElementExtras> extras;

    const AttributeMap& attributes() const;
    // The attributes to change, made empty first when there are none.
    AttributeMap& attributes_mut();
    // The extras to change, made first when there are none.
    ElementExtras& extras_mut();
};

// Alternatives in NodeKind order.
using NodeData = std::variant<DocumentData, DoctypeData, TextData, CommentData, ElementData>;

class Node {
public:
    explicit Node(NodeData data) : data_(std::move(data)) {}
    template <typename Payload, typename... Args>
    explicit Node(std::in_place_type_t<Payload> type, Args&&... args) : data_(type, std::forward<Args>(args)...) {}
    template <typename Payload, typename... Args>
    Node(NodeArena* arena, std::in_place_type_t<Payload> type, Args&&... args)
        : data_(type, std::forward<Args>(args)...), children_(ArenaAllocator<NodeRef>(arena)) {}
    // Tears the subtree down with an explicit stack, so a deep tree cannot overflow the stack.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind kind() const noexcept { return static_cast<NodeKind>(data_.index()); }
    bool is_element() const noexcept { return kind() == NodeKind::Element; }
    bool is_text() const noexcept { return kind() == NodeKind::Text; }

    // Element fields; calling them on another kind is an internal fault.
    std::string_view namespace_uri() const;
    NamespaceId namespace_id() const { return element().namespace_id; }
    // The tag id of an element's local name in any case; 0 for other kinds and other names.
    TagId tag() const noexcept {
        const ElementData* data = std::get_if<ElementData>(&data_);
        return data == nullptr ? TagId{0} : data->tag;
    }
    bool is_tag(TagId id) const noexcept { return tag() == id; }
    bool is_html_tag(TagId id) const noexcept {
        const ElementData* data = std::get_if<ElementData>(&data_);
        return data != nullptr && data->tag == id && data->namespace_id == NamespaceId::Xhtml;
    }
    std::string_view local_name() const { return element().local_name; }
    const AttributeMap& attributes() const { return element().attributes(); }
    // The value of the attribute of exactly that name, or nothing (also for non-elements).
    std::optional<std::string_view> attribute(std::string_view name) const;
    bool has_attribute(std::string_view name) const { return attribute(name).has_value(); }
    // Adds the attribute unless the element already has one of that name (the first value wins).
    bool add_attribute_if_absent(std::string_view name, std::string_view value);
    // True for an element of that local name (ASCII case-insensitive), any namespace.
    bool is_element_named(std::string_view name) const noexcept;
    bool is_html_element_named(std::string_view name) const noexcept;
    // The element this one continues when the parser re-opened a formatting element with its
    // attributes (ElementExtras::reopened_from); null for any other node.
    const Node* reopened_from() const noexcept;

    // The text of a Text or Comment node, or the name of a Doctype.
    std::string_view text() const;
    // Text node payload, the only one that changes after construction.
    void append_text(std::string_view text);
    void set_text(std::string_view text);
    void reserve_text(std::size_t bytes);

    std::size_t child_count() const noexcept { return children_.size(); }
    // The child handles in place, valid until the child list changes.
    std::span<const NodeRef> child_handles() const noexcept { return {children_.data(), children_.size()}; }
    // Copies of the edge handles, or a null handle when there are no children.
    NodeRef first_child() const;
    NodeRef last_child() const;

    // Tree primitives. `child` must not already be in a child list.
    static void append_child(const NodeRef& parent, NodeRef child);
    // Inserts before the first child identical to `reference`; appends when there is none.
    static void insert_before(const NodeRef& parent, const NodeRef& reference, NodeRef child);
    // Takes `child` out of the parent's list and clears its parent link; false when absent.
    static bool remove_child(const NodeRef& parent, const NodeRef& child);
    // Takes every child out (each loses its parent link) and returns them in order.
    static std::vector<NodeRef> take_children(const NodeRef& parent);
    // A snapshot of the child handles: later changes to the list do not affect it.
    static std::vector<NodeRef> children(const NodeRef& node);
    static std::optional<NodeRef> parent(const NodeRef& node);
    // Appends the text of every Text node of the subtree to `out`, in document order.
    static void text_content(const NodeRef& node, std::string& out);

private:
    friend class HtmlTreeBuilder;
    friend std::optional<NodeRef> dom_descendants_next(std::vector<NodeRef>& stack);
    friend void dom_seed_with_children(std::vector<NodeRef>& stack, const NodeRef& node);

    const ElementData& element() const;
    ElementData& element();

    NodeData data_;
    std::weak_ptr<Node> parent_;
    ChildList children_;
    // Scratch counters of the tree builder while it parses: how often the node is on the stack
    // of open elements and in the list of active formatting elements. Zero otherwise.
    std::uint32_t open_marks_ = 0;
    std::uint32_t formatting_marks_ = 0;
};

// One step of a pre-order walk driven by the caller's stack: pops a node, pushes its children
// (snapshot, first child on top) and returns the popped node; nothing when the stack is empty.
std::optional<NodeRef> dom_descendants_next(std::vector<NodeRef>& stack);
// Seeds a walk stack with the children of `node` so the walk yields its descendants only.
void dom_seed_with_children(std::vector<NodeRef>& stack, const NodeRef& node);

// Pre-order walk of the descendants of `node` for a visitor that leaves the tree as it is: the
// stack points into the child lists instead of holding handles, so the walk takes no reference
// counts. `visit(const NodeRef&)` returns false to end the walk.
template <typename Visit>
void dom_walk_descendants(const NodeRef& node, Visit&& visit) {
    std::vector<const NodeRef*> stack;
    auto push_children = [&stack](const Node& parent) {
        const std::span<const NodeRef> children = parent.child_handles();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&*it);
    };
    push_children(*node);
    while (!stack.empty()) {
        const NodeRef& next = *stack.back();
        stack.pop_back();
        if (!visit(next)) return;
        push_children(*next);
    }
}

// Adds an attribute to an element unless one of that name exists; the first value wins.
void dom_add_attribute_if_absent(const NodeRef& element, std::string_view name, std::string_view value);

// An indented text form of the subtree, one node per line, for golden tests and debugging:
// elements as <name attr="value">, foreign ones as <svg:name> / <math:name>, text quoted with
// C-style escapes, comments as <!-- text -->, doctypes as <!DOCTYPE name>.
std::string dump(const NodeRef& node);

}  // namespace qm::html
