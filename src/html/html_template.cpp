#include "html/html_template.h"

#include <utility>

#include "base/keyword_text.h"
#include "base/panic.h"
#include "base/slot_placeholders.h"

namespace qm::html {

namespace {

std::size_t slot_index(const SlotIndexMap& slots, std::string_view name) {
    auto it = slots.find(name);
    QM_VERIFY(it != slots.end());  // the compiler collects every name before lowering
    return it->second;
}

TemplateSegmentList segment_text(std::string_view text, const SlotIndexMap& slots) {
    std::vector<SlotPlaceholder> placeholders = find_slot_placeholders(text);
    if (placeholders.empty()) return nullptr;
    std::vector<TemplateTextSegment> segments;
    segments.reserve(placeholders.size() * 2 + 1);
    std::size_t position = 0;
    for (const SlotPlaceholder& placeholder : placeholders) {
        if (placeholder.start > position)
            segments.push_back(TemplateTextSegment::literal(std::string(text.substr(position, placeholder.start - position))));
        segments.push_back(TemplateTextSegment::slot_ref(slot_index(slots, placeholder.name)));
        position = placeholder.end;
    }
    if (position < text.size()) segments.push_back(TemplateTextSegment::literal(std::string(text.substr(position))));
    return std::make_shared<const std::vector<TemplateTextSegment>>(std::move(segments));
}

// Fills `out` from one DOM node, children excluded.
void lower_one(const NodeRef& node, const SlotIndexMap& slots, HtmlTemplateNode& out) {
    switch (node->kind()) {
        case NodeKind::DocumentNode: out.kind = HtmlTemplateKind::DocumentNode; break;
        case NodeKind::Doctype:
            out.kind = HtmlTemplateKind::Doctype;
            out.text = std::string(node->text());
            break;
        case NodeKind::Text:
            out.kind = HtmlTemplateKind::Text;
            out.text = std::string(node->text());
            out.segments = segment_text(out.text, slots);
            break;
        case NodeKind::Comment:
            out.kind = HtmlTemplateKind::Comment;
            out.text = std::string(node->text());
            break;
        case NodeKind::Element: {
            out.namespace_uri = std::string(node->namespace_uri());
            out.local_name = std::string(node->local_name());
            out.attributes = node->attributes();
            auto bind = out.attributes.find(kBindHtmlAttribute);
            if (bind != out.attributes.end()) {
                out.kind = HtmlTemplateKind::SlotElement;
                out.slot = slot_index(slots, trim_white_space(bind->second));
            } else {
                out.kind = HtmlTemplateKind::Element;
            }
            break;
        }
    }
}

NodeRef make_node(std::vector<TemplateTextSlot>& text_slots, const HtmlTemplateNode& node,
                  std::vector<TemplateHtmlSlot>& html_slots) {
    switch (node.kind) {
        case HtmlTemplateKind::DocumentNode: return NodeRef::new_document();
        case HtmlTemplateKind::Doctype: return NodeRef::new_doctype(node.text);
        case HtmlTemplateKind::Comment: return NodeRef::new_comment(node.text);
        case HtmlTemplateKind::Text: {
            if (!node.segments) return NodeRef::new_text(node.text);
            NodeRef text = NodeRef::new_text(std::string());
            text->reserve_text(node.text.size());
            text_slots.push_back(TemplateTextSlot{text, node.segments, node.segments->size()});
            return text;
        }
        case HtmlTemplateKind::Element:
            return NodeRef::new_element(node.namespace_uri, node.local_name, node.attributes);
        case HtmlTemplateKind::SlotElement: {
            NodeRef element = NodeRef::new_element(node.namespace_uri, node.local_name, node.attributes);
            html_slots.push_back(TemplateHtmlSlot{node.local_name, element, node.slot});
            return element;
        }
    }
    QM_PANIC("unknown template node kind");
}

}  // namespace

HtmlTemplateNode::~HtmlTemplateNode() {
    if (children.empty()) return;
    std::vector<HtmlTemplateNode> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        HtmlTemplateNode node = std::move(pending.back());
        pending.pop_back();
        for (HtmlTemplateNode& child : node.children) pending.push_back(std::move(child));
        node.children.clear();
    }
}

HtmlTemplateNode lower_bind_html_slots(const NodeRef& node, const SlotIndexMap& slots) {
    HtmlTemplateNode root;
    // Each child vector is sized once before its slots are pushed, so the pointers stay valid.
    std::vector<std::pair<NodeRef, HtmlTemplateNode*>> stack{{node, &root}};
    while (!stack.empty()) {
        auto [dom, target] = std::move(stack.back());
        stack.pop_back();
        lower_one(dom, slots, *target);
        if (target->kind != HtmlTemplateKind::DocumentNode && target->kind != HtmlTemplateKind::Element &&
            target->kind != HtmlTemplateKind::SlotElement)
            continue;
        std::vector<NodeRef> children = Node::children(dom);
        target->children.resize(children.size());
        for (std::size_t i = children.size(); i-- > 0;) stack.emplace_back(std::move(children[i]), &target->children[i]);
    }
    return root;
}

NodeRef materialize_html_template(std::vector<TemplateTextSlot>& text_slots, const HtmlTemplateNode& node,
                                  std::vector<TemplateHtmlSlot>& html_slots) {
    NodeRef root = make_node(text_slots, node, html_slots);
    if (node.kind == HtmlTemplateKind::SlotElement) return root;
    // Pre-order with the first child on top: nodes are made, and slots recorded, in document order.
    std::vector<std::pair<const HtmlTemplateNode*, NodeRef>> stack;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.emplace_back(&*it, root);
    while (!stack.empty()) {
        auto [template_node, parent] = std::move(stack.back());
        stack.pop_back();
        NodeRef made = make_node(text_slots, *template_node, html_slots);
        Node::append_child(parent, made);
        if (template_node->kind == HtmlTemplateKind::SlotElement) continue;
        for (auto it = template_node->children.rbegin(); it != template_node->children.rend(); ++it)
            stack.emplace_back(&*it, made);
    }
    return root;
}

HtmlTemplateInstance instantiate_html_template(const HtmlTemplateNode& root, std::size_t text_binding_count,
                                               std::size_t html_binding_count) {
    HtmlTemplateInstance instance;
    instance.text_slots.reserve(text_binding_count);
    instance.html_slots.reserve(html_binding_count);
    instance.root = materialize_html_template(instance.text_slots, root, instance.html_slots);
    return instance;
}

}  // namespace qm::html
