#include "audit/accessible_names.h"

#include <vector>

#include "audit/a11y_text.h"
#include "base/keyword_text.h"

namespace qm::audit {

namespace {

using html::Node;
using html::NodeRef;

std::string lowered_attribute(const Node& element, std::string_view name) {
    return ascii_lowercase(trim_white_space(element.attribute(name).value_or("")));
}

std::string_view non_blank(std::optional<std::string_view> value) {
    return is_blank(value) ? std::string_view{} : *value;
}

// The text alternative an image element contributes, or nothing.
std::string image_alternative(const NodeRef& element, std::string_view tag) {
    if (std::string_view label = non_blank(element->attribute("aria-label")); !label.empty()) return std::string(label);
    if (tag == "svg") {
        if (std::string title = svg_title(element); !is_blank(title)) return title;
    } else if (std::string_view alt = non_blank(element->attribute("alt")); !alt.empty()) {
        return std::string(alt);
    }
    return std::string(non_blank(element->attribute("title")));
}

bool is_image(std::string_view tag, const Node& element) {
    return tag == "img" || tag == "area" || tag == "svg" || (tag == "input" && lowered_attribute(element, "type") == "image");
}

bool has_aria_naming(const Node& element) {
    return !is_blank(element.attribute("aria-label")) || !white_space_tokens(element.attribute("aria-labelledby").value_or("")).empty();
}

}  // namespace

std::string svg_title(const NodeRef& svg) {
    for (const NodeRef& child : Node::children(svg)) {
        if (!child->is_element() || ascii_lowercase(child->local_name()) != "title") continue;
        std::string text;
        Node::text_content(child, text);
        return text;
    }
    return {};
}

std::string name_from_content(const NodeRef& element) {
    std::string name;
    std::vector<NodeRef> pending;
    const std::vector<NodeRef> children = Node::children(element);
    pending.assign(children.rbegin(), children.rend());
    while (!pending.empty()) {
        const NodeRef node = std::move(pending.back());
        pending.pop_back();
        if (node->is_text()) {
            name += node->text();
            continue;
        }
        if (!node->is_element()) continue;
        const std::string tag = ascii_lowercase(node->local_name());
        if (tag == "script" || tag == "style" || tag == "template") continue;
        if (lowered_attribute(*node, "aria-hidden") == "true") continue;
        if (is_image(tag, *node)) {
            name += ' ' + image_alternative(node, tag) + ' ';
            continue;
        }
        if (std::string_view label = non_blank(node->attribute("aria-label")); !label.empty()) {
            name += ' ' + std::string(label) + ' ';
            continue;
        }
        const std::vector<NodeRef> inner = Node::children(node);
        pending.insert(pending.end(), inner.rbegin(), inner.rend());
    }
    return normalize_whitespace(name);
}

bool named_by_attributes(const NodeRef& named) {
    const Node& element = *named;
    if (has_aria_naming(element) || !is_blank(element.attribute("title"))) return true;
    if (ascii_lowercase(element.local_name()) != "input") return false;
    const std::string type = lowered_attribute(element, "type");
    if (type == "submit" || type == "reset") return true;
    if (type == "button") return !is_blank(element.attribute("value"));
    if (type == "image") return !is_blank(element.attribute("alt"));
    return false;
}

}  // namespace qm::audit
